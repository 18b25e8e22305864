#pragma once

#include "UI/Native/Accessibility/AccessibleShownText.h"
#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/String.h"

#include <atk/atk.h>

#include <memory>
#include <string>
#include <vector>

namespace UI {

class Frame;
class Window;

namespace Native {

class AccessibilityServerCocoaValueChangedNotifier;
class AccessibilityServerRootCocoa;
class AccessibleVisibilityWatch;

// The accessible element of one window. Its ATK object owns it (the node is deleted when that object is
// finalised); parents hold a reference on their children's ATK objects, and assistive technology may
// hold more. Once detached the node never reaches its window again and answers as a defunct element.
class AccessibleNode
{
public:
  // The ATK interfaces a node answers beyond AtkComponent.
  enum Interface
  {
    kAction = 1,
    kValue = 2,
    kText = 4,
    kSelection = 8,
    kEditableText = 16,
    kHypertext = 32,
    kHyperlink = 64,
    // Not even AtkComponent: the element has no place of its own on the screen.
    kNoComponent = 128
  };

  AccessibleNode(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);
  virtual ~AccessibleNode();
  AccessibleNode(const AccessibleNode&) = delete;
  AccessibleNode& operator=(const AccessibleNode&) = delete;

  // Made by the factory, once the node is complete: the ATK object that owns it, with one reference
  // for the caller.
  virtual void SetAtk(AtkObject* atk);
  AtkObject* GetAtk() const { return m_pAtk; }
  virtual unsigned GetInterfaces() const { return 0; }

  Window* GetUIWindow() const { return m_pWindow; }
  AccessibleNode* GetParentNode() const { return m_pParent; }
  AccessibilityServerRootCocoa* GetRoot() const { return m_pRoot; }
  bool IsDetached() const { return m_pWindow == nullptr; }
  Frame* GetFrame() const;

  virtual AccessibleNode* FindNodeForUIWindow(Window* window);
  virtual Rect GetScreenRect();
  virtual void Detach();
  bool IsLeafNode() const;
  // An ignored node shows itself in no list (a panel that only holds others: its elements are listed in
  // its parent's). Whether a window is shown never changes the lists: a hidden element stays where it
  // is, without the states VISIBLE and SHOWING, as toolkits keep a hidden widget among its siblings, so
  // that a client that read part of a list before a window showed reads the rest at the same places.
  virtual bool IsIgnored();
  // The element's own window is shown (VISIBLE), and so are all its ancestors (SHOWING).
  virtual bool IsShown();
  virtual bool IsShowing();
  // The child nodes (containers only), built on demand.
  virtual std::vector<AccessibleNode*> GetChildren() { return {}; }
  // The children assistive technology sees: each ignored child replaced by its own exposed children.
  std::vector<AccessibleNode*> GetExposedChildren();
  static std::vector<AccessibleNode*> Expose(const std::vector<AccessibleNode*>& children);
  // A container lets a child go: detached, so that a reference assistive technology still holds
  // reaches nothing, and its ATK object released once the root has announced it defunct.
  static void ReleaseChild(AccessibleNode* child);
  // The nearest exposed ancestor, or null when that is the frame's view.
  AccessibleNode* GetExposedParent();
  // pixel: top-down screen coordinates.
  virtual AccessibleNode* HitTest(const Point& pixel);
  virtual AccessibleNode* GetFocusedElement();

  // What assistive technology reads.
  virtual AtkRole GetRole() { return ATK_ROLE_UNKNOWN; }
  // The framework's name of the element, made from the layout's name ("Submit" for "Submit Button"):
  // what tools find it by. It reaches assistive technology only as the attribute "id", which no screen
  // reader speaks.
  virtual std::string GetName();
  std::string GetHelp();
  // What ATK reports as the name, which a screen reader speaks: the words the element shows (a button's
  // caption, a text's string); for one that shows none of its own (a field, a knob), the words of the
  // prompt that labels it; else nothing, as for a panel that only holds others.
  virtual std::string GetAtkName();
  // What ATK reports as the description: the tooltip, or nothing.
  virtual std::string GetAtkDescription() { return GetHelp(); }
  virtual std::string GetRoleDescription() { return std::string(); }
  virtual void AddStates(AtkStateSet* states);
  bool IsFocused();
  // Size of the window's own rectangle; position from the screen rectangle.
  virtual Rect GetExtents();

  // Actions: names in ATK's spelling; DoAction runs later, from an idle, and only on a live, shown and
  // enabled control.
  virtual std::vector<const char*> GetActionNames() { return {}; }
  virtual void PerformAction(const char* name);
  virtual bool CanAct();

  // Text and value, for the nodes that answer them.
  virtual std::string GetTextValue() { return std::string(); }
  // The text as it is shown, for reading it by its pieces: one line of the text value unless the node
  // knows better.
  virtual AccessibleShownText GetShownText();
  virtual bool SetTextValue(const std::string& text);
  virtual void SetFocused();

  // Selection among the exposed children, for the nodes that answer it (lists and menus). The setters
  // answer whether the request was taken.
  virtual std::vector<AccessibleNode*> GetSelectedChildren() { return {}; }
  virtual bool SetChildSelected(AccessibleNode* child, bool selected);
  virtual bool SetAllChildrenSelected(bool selected);

  // A window the node shows was shown or hidden: its element's states, and those of the elements below
  // it whose showing follows it.
  virtual void OnWindowVisibilityChanged(Window* window, bool shown);

  virtual void AppendDotData(std::string& out);
  std::string GetDescriptionText();

  // Texts for assistive technology: invalid UTF-8 becomes the empty text.
  static std::string ToUTF8(const String& text);
  static std::string EscapeDot(const std::string& text);

protected:
  // A window's rectangle on the screen (own: without a button's hit rectangle), from the frame position
  // the root keeps.
  Rect ScreenRectOf(Window* window, bool own) const;
  // Hears another window the node shows being shown or hidden, until the node is detached.
  void WatchVisibility(Window* window);
  // The child nodes built so far: those a client may have heard of.
  virtual std::vector<AccessibleNode*> GetBuiltChildren() { return {}; }
  // Tells SHOWING anew to the built elements below this node that are themselves visible: their
  // showing follows an ancestor's window that was shown or hidden.
  void TellDescendantsShowing();

  Window* m_pWindow;
  AccessibleNode* m_pParent;
  AccessibilityServerRootCocoa* m_pRoot;
  AtkObject* m_pAtk = nullptr;
  std::unique_ptr<AccessibilityServerCocoaValueChangedNotifier> m_pValueChangedNotifier;
  std::unique_ptr<AccessibleVisibilityWatch> m_pVisibilityWatch;
  // Further windows the node shows (the pieces of a sentence), watched as its own.
  std::vector<std::unique_ptr<AccessibleVisibilityWatch>> m_pieceWatches;
  // Off for the rows of lists and menus: they stand for a part of their window, whose showing and
  // hiding their container announces.
  bool m_bWatchesVisibility = true;

  friend class AccessibilityServerCocoaValueChangedNotifier;
};

} // namespace Native
} // namespace UI
