#pragma once

#include "UI/Cursor.h"
#include "Util/CheckedValue.h"
#include "Util/FolderPath.h"
#include "Util/Object.h"
#include "Util/Point.h"
#include "Util/PropertyHolder.h"
#include "Util/Rect.h"
#include "Util/Signal.h"
#include "Util/String.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace TestAutomation {
class RPCRequest;
class RPCReply;
} // namespace TestAutomation

namespace UI {

class Canvas;
class DrawContext;
class Frame;

// Base of every window and widget. A window belongs to one frame, is either a child of its parent or a
// top-level window of the frame, and owns its children (those with m_bDeleteWithParent set). The tree
// lives in the members below, never in Object's own child list.
class Window : public Object, public Util::PropertyHolder
{
public:
  typedef std::vector<Window*> ChildList;
  typedef std::map<String, Window*> NamedChildMap;

  Window(Frame* frame, Window* parent, const String& name);
  virtual ~Window();

  // --- tree ---------------------------------------------------------------------------------------
  void SetParent(Window* parent, Frame* frame);
  void AddChild(Window* child);
  void RemoveChild(Window* child);
  void RemoveChildEntry(Window* child);
  void SetFrameRecursive(Frame* frame);

  Window* GetChild(unsigned int index) const;
  Window* GetChildAt(unsigned int index) const { return GetChild(index); }
  Window* FindChild(const String& name) const;
  bool HasChild(const Window* child) const;
  checked_value<unsigned int> IndexOfChild(const Window* child) const;
  checked_value<unsigned int> GetIndexInParent() const;
  std::pair<ChildList::const_iterator, ChildList::const_iterator> GetChildren() const
  {
    return { m_children.begin(), m_children.end() };
  }
  std::pair<ChildList::iterator, ChildList::iterator> GetChildren() { return { m_children.begin(), m_children.end() }; }
  std::pair<NamedChildMap::const_iterator, NamedChildMap::const_iterator> GetNamedChildren() const
  {
    return { m_childrenByName.begin(), m_childrenByName.end() };
  }
  std::pair<NamedChildMap::iterator, NamedChildMap::iterator> GetNamedChildren()
  {
    return { m_childrenByName.begin(), m_childrenByName.end() };
  }
  size_t GetChildCount() const { return m_children.size(); }
  // Gives the window another name; its parent finds it by the new name from then on.
  void Rename(const String& name);
  // Changes after every change a walk of the window trees by name could see: a window added, removed,
  // renamed or moved among its siblings, a frame's top-level list or a canvas's list of frames. What a
  // walk found is still right while it has not changed.
  static uint64_t GetTreeGeneration();
  static void NoteTreeChanged();

  bool IsAncestorOf(const Window* other, bool orSelf) const;
  bool IsDescendantOf(const Window* other, bool orSelf = false) const;
  bool IsVisibleUpTo(const Window* ancestor) const;
  bool IsEnabledUpTo(const Window* ancestor) const;
  void ClearDeleteWithParent() { m_bDeleteWithParent = false; }

  // --- z-order ------------------------------------------------------------------------------------
  void BringToFront(Window* above = nullptr);
  void SendToBack(Window* below = nullptr);

  // --- geometry -----------------------------------------------------------------------------------
  void SetRect(int x, int y, int width, int height);
  void SetCanvasRect(int x, int y, int width, int height);
  void SetFixedWidth(int width);
  void SetFixedHeight(int height);
  void SetFixedSize(int width, int height);
  void MoveTo(int x, int y, unsigned int anchor);
  Rect GetVisibleCanvasRect() const;
  // {canvas x, canvas x + width - 1, canvas y, canvas y + height - 1}.
  Rect GetCanvasRect() const;
  const Rect& GetRect() const { return m_rect; }
  int GetWidth() const { return m_rect.right - m_rect.left + 1; }
  int GetHeight() const { return m_rect.bottom - m_rect.top + 1; }
  const Point& GetCanvasPosition() const { return m_canvasPosition; }
  int GetCanvasX() const { return m_canvasPosition.x; }
  int GetCanvasY() const { return m_canvasPosition.y; }

  // --- visibility, enabling, focus ----------------------------------------------------------------
  void Show();
  void Hide();
  void SetEnabled(bool enabled);
  void SetFocused(bool focused);
  bool IsVisible() const { return m_bVisible; }
  bool IsEnabled() const { return m_bEnabled; }
  bool IsFocused() const { return m_bFocused; }
  bool ContainsFocus() const { return m_bContainsFocus; }

  // --- appearance ---------------------------------------------------------------------------------
  void SetColor(unsigned int argb);
  void SetAlpha(uint8_t alpha);
  void SetOpacity(uint8_t opacity);
  unsigned int GetColor() const { return m_uColor; }
  uint8_t GetAlpha() const { return m_uAlpha; }
  uint8_t GetOpacity() const { return m_uOpacity; }
  uint8_t GetEffectiveOpacity() const { return m_uEffectiveOpacity; }
  uint8_t GetEffectiveAlpha() const { return m_uEffectiveAlpha; }
  checked_value<unsigned int> GetPaletteColor(const String& key) const;
  checked_value<uint8_t> GetPaletteByte(const String& key) const;
  checked_value<uint8_t> GetPaletteOptionalByte(const String& key) const;
  checked_value<int> GetPaletteInt(const String& key) const;
  void RefreshPalette(bool recursive);
  String Translate(const String& text, const String& context) const;

  // --- metrics ------------------------------------------------------------------------------------
  void SetMetric(unsigned int index, int value, bool notify);
  void RegisterMetric(unsigned int index, const String& name, checked_value<int> initialValue);
  const std::vector<int>& GetMetrics() const { return m_metrics; }
  const std::vector<String>& GetMetricNames() const { return m_metricNames; }

  // --- invalidation and painting ------------------------------------------------------------------
  void Invalidate(checked_value<Rect> rect = checked_value<Rect>(), bool rectInCanvasCoordinates = false,
                  bool evenIfHidden = false);
  void Repaint(checked_value<Rect> rect = checked_value<Rect>());
  void DrawWindow(DrawContext& dc, Window* window);
  Rect GetClippedDrawRect(DrawContext& dc) const;
  bool IsChildDrawable(const Window* child, const Rect& area) const;

  // --- cursor -------------------------------------------------------------------------------------
  Cursor GetCursor() const;
  void SetCursor(const Cursor& cursor, bool force = false);
  void ResetCursor();
  void ApplyCursor(const Cursor& cursor, bool force);
  bool HasCursor() const { return m_bHasCursor; }

  // --- layouts ------------------------------------------------------------------------------------
  bool SaveLayout(bool withRect);
  // From the folder's file when it exists, else from the layout embedded in the program.
  bool LoadLayout(const Util::FolderPath& folder = Util::FolderPath());

  // --- accessors ----------------------------------------------------------------------------------
  Frame* GetFrame() const { return m_pFrame; }
  Window* GetParent() const { return m_pParent; }
  Canvas* GetCanvas() const;
  bool IsDestroying() const { return m_bDestroying; }

  // --- virtual operations, in this order ----------------------------------------------------------
  virtual void Draw(DrawContext& dc);
  virtual void SetFocus();
  virtual Rect GetFocusRect();
  virtual int GetFocusIndicatorStyle();
  virtual Window* GetFocusTarget();
  virtual bool WantsKey(unsigned int key, unsigned int flags, bool repeat);
  virtual String GetWindowType();
  virtual String GetBoundParameterName();
  virtual bool HasAccessibleChildren();
  virtual void OnAnimatedValueChanged();
  virtual bool HandleAutomationRequest(const String& method, TestAutomation::RPCRequest& request,
                                       TestAutomation::RPCReply& reply);
  // What the automation bridge reports about this window: the class name its clients know and the
  // state they read. Answers true when the application's main window adds its own information too.
  virtual bool FillAutomationInfo(TestAutomation::RPCReply& reply);
  // Brings the entry of that text into view and answers the screen point a click on it needs (the
  // frame's screen origin given); false when the window holds no entries to show.
  virtual bool EnsureAutomationEntryVisible(const String& item, const Point& screenOrigin,
                                            TestAutomation::RPCReply& reply);
  virtual void OnChildAdded(Window* child);
  virtual void OnChildRemoved(Window* child);
  virtual void OnShow();
  virtual void OnHide();
  virtual void OnEnabledChanged(bool enabled);
  virtual void OnRectChanged();
  virtual void OnColorChanged();
  virtual void OnAlphaChanged();
  virtual void ApplyPalette();
  virtual void OnFocusGained();
  virtual void OnFocusLost();
  virtual void OnFocusIndicatorVisibilityChanged();
  virtual void OnTimer(int timerId);
  virtual void OnMetricChanged(unsigned int index);
  virtual bool OnLeftDown(const Point& local, unsigned int flags);
  virtual bool OnLeftUp(const Point& local, unsigned int flags);
  virtual bool OnLeftDblClk(const Point& local, unsigned int flags);
  virtual bool OnRightDown(const Point& local, unsigned int flags);
  virtual bool OnRightUp(const Point& local, unsigned int flags);
  virtual bool OnRightDblClk(const Point& local, unsigned int flags);
  virtual bool OnMouseMove(const Point& local, unsigned int flags);
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual bool OnMouseWheel(const Point& local, int delta, unsigned int flags);
  virtual bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat);
  virtual bool OnKeyRelease(unsigned int key, unsigned int flags);
  virtual bool OnChar(unsigned int character, unsigned int flags, bool repeat);

  // --- data (the window's own code and the frame assign these directly) ---------------------------
  Signal<bool> m_visibilityChanged;
  Signal<Window*> m_toolTipRequested;

protected:
  void UpdateEffectiveOpacity(uint8_t parentEffectiveOpacity);
  void UpdateCanvasPosition();
  bool IsShownUpToTop() const { return IsVisibleUpTo(nullptr); }

private:
  // A window changes its name only by Rename, which keeps its parent's index and the tree generation.
  using Object::SetName;

public:
  Frame* m_pFrame;
  Window* m_pParent;
  bool m_bDeleteWithParent;
  int m_layoutMode;
  std::vector<int> m_metrics;
  std::vector<String> m_metricNames;
  String m_layoutName;
  ChildList m_children;
  NamedChildMap m_childrenByName;
  bool m_bDestroying;
  bool m_bFixedWidth;
  bool m_bFixedHeight;
  Rect m_rect;
  Rect m_layoutRect;
  Point m_canvasPosition;
  bool m_bVisible;
  bool m_bEnabled;
  bool m_bFocused;
  bool m_bContainsFocus;
  bool m_bTracksHover;
  bool m_bToolTipSet;
  unsigned int m_uColor;
  uint8_t m_uAlpha;
  uint8_t m_uOpacity;
  uint8_t m_uEffectiveOpacity;
  uint8_t m_uEffectiveAlpha;
  std::unique_ptr<Cursor> m_pCursor;
  bool m_bHasCursor;
  Window* m_pToolTipSource;
  String m_toolTipText;
  checked_value<unsigned int> m_toolTipTextId;
  bool m_bBlocksToolTips;
  float m_fAnimatedValue;
};

} // namespace UI
