#pragma once

#include "UI/AccessibilityServerRoot.h"

#include <atk/atk.h>

#include <string>
#include <vector>

namespace UI::Native {

class AccessibleNode;

// The frame's accessible tree: one node per top-level window, built on the first request and dropped
// (its nodes detached) whenever the frame's window tree changes. What the tree's changes mean to
// assistive technology is told from one idle per main-loop turn, so a relayout that makes many windows
// costs one announcement.
class AccessibilityServerRootCocoa : public AccessibilityServerRoot
{
public:
  explicit AccessibilityServerRootCocoa(Frame* frame);
  ~AccessibilityServerRootCocoa() override;

  const std::vector<AccessibleNode*>& GetChildren();
  std::vector<AccessibleNode*> GetExposedChildren();

  void OnWindowAdded(Window* window) override;
  void OnWindowRemoved(Window* window, bool leavingFrame) override;
  void OnFocusChanged(Window* window) override;
  // The view took or lost GTK's focus. While a window of the frame has the frame's focus, its element is
  // what gains or loses the focus to assistive technology; answers false when no element stands for it
  // (the view is then the focused element).
  bool OnViewFocusChanged(bool focusIn);
  void Invalidate() override;
  void Release() override;

  // A client read the exposed children of a node (of the view, for null): from now on each change of
  // them is told to assistive technology.
  void LearnChildren(AccessibleNode* node);
  // Tells assistive technology how the exposed children of every node a client has read changed since
  // it was last told: each change once, at its index then, so a client that mirrors the tree from the
  // events holds the tree that is there. Only a built tree is compared: a dropped one is told from the
  // idle that builds the next.
  void TellChanges();
  // A native widget came into the view or left it: told from the next idle, once the view lists it.
  void OnNativeChildrenChanged() { ScheduleEvents(); }

  std::string GetDotGraph();
  // Takes the caller's reference on the element of a node below the top level that its container let
  // go (already detached): it is announced defunct from the next idle, then released.
  void AnnounceReleased(AtkObject* atk);

  Frame* GetFrame() const { return m_pFrame; }
  // The frame view's widget and its accessible, the element above the top-level nodes.
  void* GetView() const;
  const void* GetViewAddress() const { return GetView(); }
  AtkObject* GetViewAccessible() const;
  bool ViewHasFocus() const;
  // The frame's client area's top-left corner on the screen. Asking the X server costs a round trip
  // per element that assistive technology measures; the answer is kept while GDK has heard of no move
  // of the top-level window and the view keeps its place in it.
  Point GetScreenOrigin();

private:
  // What assistive technology was told of one node's exposed children (references held).
  struct Told
  {
    AtkObject* container;
    AccessibleNode* node;
    std::vector<AtkObject*> children;
  };

  void DropTree();
  void ScheduleEvents();
  void PostEvents();
  // The exposed element of a window (a slider's is its group's), or null.
  AccessibleNode* FindExposedNode(Window* window);
  void AnnounceFocused(AtkObject* atk);
  std::vector<AtkObject*> CurrentChildren(AccessibleNode* node);
  void Tell(size_t index);
  void ForgetTold();

  std::vector<AccessibleNode*> m_nodes;
  bool m_bBuilt = false;
  // Exposed elements of dropped trees, announced defunct from the next idle (references held).
  std::vector<AtkObject*> m_dropped;
  // Elements of nested nodes let go by their containers, likewise announced defunct (references held).
  std::vector<AtkObject*> m_released;
  unsigned m_eventSource = 0;
  // The element last announced focused (reference held).
  AtkObject* m_pFocused = nullptr;
  std::vector<Told> m_told;
  bool m_bTelling = false;
  bool m_bTellAgain = false;
  // The kept screen origin, and the top-level window's position and the view's offset in it that it
  // was asked for.
  Point m_origin;
  Rect m_originKey;
  bool m_bOriginKnown = false;
};

} // namespace UI::Native
