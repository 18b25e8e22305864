#pragma once

#include "UI/Drawing/Size.h"
#include "UI/LifeFlag.h"
#include "UI/Orientation.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"
#include "Util/Types.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace UI {

class Borders;
class ScrollBar;
class Splitter;

// A window that shows a larger content area through its rectangle, with optional scroll bars and a
// border, and positions a list of item windows: at free positions inside a content size its owner sets,
// or stacked one below the other (or side by side) with the content size computed from them. Dragging a
// splitter stacked among the items resizes the item before it.
//
// Scrolling only moves the items: a scroll relayout touches the items that enter or leave the view and
// keeps the positions the last full relayout computed. An owner that resizes item windows itself calls
// Relayout.
class ScrollView : public Window
{
public:
  typedef int LayoutMode;
  static const LayoutMode kFreeLayout = 0;
  static const LayoutMode kVerticalStack = 1;
  static const LayoutMode kHorizontalStack = 2;

  typedef int ScrollBarPolicy;
  static const ScrollBarPolicy kBarAutomatic = 0;
  static const ScrollBarPolicy kBarNever = 1;
  static const ScrollBarPolicy kBarAlways = 2;

  struct Item
  {
    Window* m_pWindow = nullptr;
    Point m_position;
    checked_value<int> m_minExtent;
    checked_value<int> m_maxExtent;
    bool m_bVisible = true;
  };

  ScrollView(Frame* frame, Window* parent, const String& name, LayoutMode mode, ScrollBarPolicy hPolicy,
             ScrollBarPolicy vPolicy, ScrollBar* hBar = nullptr, ScrollBar* vBar = nullptr,
             checked_value<uint32> borderColor = checked_value<uint32>());
  ~ScrollView() override;

  // --- border and bars ---
  void SetBorderColor(checked_value<uint32> color);
  void SetBorderType(int type);
  void SetHorizontalBarPolicy(int policy);
  void SetVerticalBarPolicy(int policy);
  void SetBarEndInsets(int horizontal, int vertical);
  void SetBarMargin(int margin);
  ScrollBar* GetHorizontalBar() const { return m_pHBar; }
  ScrollBar* GetVerticalBar() const { return m_pVBar; }
  Borders* GetBorders() const { return m_pBorders.get(); }

  // --- viewport and scrolling ---
  int GetViewportWidth(bool withVerticalBar) const;
  int GetViewportHeight(bool withHorizontalBar) const;
  // The number of distinct offsets per direction.
  Size GetScrollPositions() const;
  const Point& GetOffset() const { return m_offset; }
  const Size& GetContentSize() const { return m_contentSize; }
  void ScrollTo(const Point& point);
  void ScrollBy(int dx, int dy);
  // Ranges in content coordinates, both ends included.
  void EnsureVisible(const std::pair<int, int>& xRange, const std::pair<int, int>& yRange);
  void ScrollToWindow(Window* window);

  // --- items ---
  checked_value<unsigned int> FindItem(const Window* window) const;
  const std::vector<Item>& GetItems() const { return m_items; }
  void InsertItem(unsigned int index, Window* window, const Point& position, bool visible);
  void InsertStackedItem(unsigned int index, Window* window, checked_value<int> minExtent = checked_value<int>(),
                         checked_value<int> maxExtent = checked_value<int>());
  void SetItemPosition(Window* window, const Point& position);
  void SetItemVisible(Window* window, bool visible);
  void RemoveItemAt(unsigned int index);
  void ClearItems();
  void SetContentSize(const Size& size);
  void SetExtraContentSize(int width, int height);
  void SetMinItemExtent(checked_value<int> extent);
  void SetReservedSpace(checked_value<int> width, checked_value<int> height);
  void Relayout();

  // --- Window ---
  void Draw(DrawContext& dc) override;
  bool FillAutomationInfo(TestAutomation::RPCReply& reply) override;
  void OnChildAdded(Window* child) override;
  void OnChildRemoved(Window* child) override;
  void OnEnabledChanged(bool enabled) override;
  void OnRectChanged() override;
  bool OnMouseWheel(const Point& local, int delta, unsigned int flags) override;

  Signal<Point> m_scrolled;
  // Every change of the offset by scrolling (bars, wheel, keys, EnsureVisible), after the items moved;
  // owners that make item windows only for what is in view follow the view with it.
  Signal<const Point&> m_offsetChanged;

  LayoutMode m_itemLayout;
  ScrollBarPolicy m_hBarPolicy;
  ScrollBarPolicy m_vBarPolicy;
  ScrollBar* m_pHBar = nullptr;
  ScrollBar* m_pVBar = nullptr;
  bool m_bLimitSplitterGrowth = false;
  checked_value<uint32> m_borderColor;
  int m_hBarEndInset = 0;
  int m_vBarEndInset = 0;
  int m_barMargin = 0;
  int m_extraWidth = 0;
  int m_extraHeight = 0;
  int m_itemSpacing = 0;
  int m_borderInset = 0;
  bool m_bIgnoreControlShiftWheel = false;
  checked_value<int> m_minItemExtent;
  checked_value<int> m_reservedWidth;
  checked_value<int> m_reservedHeight;
  std::unique_ptr<Borders> m_pBorders;
  std::vector<Item> m_items;
  Size m_contentSize = Size(100, 100);
  Point m_offset;
  bool m_bLayoutSuspended = false;

private:
  // Content coordinates, both ends included, in 64 bits.
  struct Rect64
  {
    int64_t left;
    int64_t right;
    int64_t top;
    int64_t bottom;
  };
  // One stacked item's extent along the stacking direction, in content coordinates (64 bits: a stack
  // may run past the largest int).
  struct StackSpan
  {
    unsigned int m_uIndex;
    int64_t m_start;
    int64_t m_end; // exclusive
  };

  ScrollBar* AttachBar(ScrollBar* bar, Orientation orientation, const char* namePattern);
  void OnHorizontalBarMoved(int position);
  void OnVerticalBarMoved(int position);
  void OnSplitterMoveRequested(Splitter* splitter, int position);

  bool IsStacked() const { return m_itemLayout == kVerticalStack || m_itemLayout == kHorizontalStack; }
  int VerticalBarWidth() const;
  int HorizontalBarHeight() const;
  bool IsVerticalBarShown() const;
  bool IsHorizontalBarShown() const;
  int MaxOffsetX() const;
  int MaxOffsetY() const;
  void ClampOffset();
  void UpdateBorderInset();
  void ScrollToClamped(int64_t x, int64_t y);

  // The relayout's steps.
  void MeasureStack();
  void DecideBars(bool& showH, bool& showV) const;
  void LayoutBars();
  void PlaceBar(ScrollBar* bar, bool show, const Rect& rect, int64_t rangeMax, int position, int64_t page);
  void BringBarToFront(ScrollBar* bar);
  void ArrangeStack();
  void UpdateItems();
  // Only the offset changed: moves the shown items and shows or hides those entering or leaving.
  void ScrollItems();
  Rect64 VisibleContentRect() const;
  // Places and shows the item when its content rectangle meets the visible one, hides it otherwise;
  // true when shown.
  bool ShowOrHideItem(unsigned int index, int64_t left, int64_t top, const Rect64& visible);
  void ForgetItemWindow(Window* window);
  void AddItem(unsigned int index, const Item& item);
  void ForgetArrangement();

  std::vector<StackSpan> m_stackSpans;
  // The stack spans grow with their index, so the shown ones can be found by bisection.
  bool m_bStackOrdered = false;
  // The items placed and shown by the last pass, by index, ascending.
  std::vector<unsigned int> m_shownItems;
  std::unordered_set<const Window*> m_itemWindows;
  // The children that are not items (bars, decorations), in drawing order; rebuilt on change.
  std::vector<Window*> m_otherChildren;
  bool m_bOtherChildrenDirty = true;
  LifeFlag m_life;
};

} // namespace UI
