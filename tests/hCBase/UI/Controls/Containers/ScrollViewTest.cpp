/*
 * Drives a scroll view and a splitter through direct calls and simulated mouse events, then
 * compares offsets, rectangles, visibility and painted pixels with values worked out by hand. A
 * scroll view test makes a view in the frame, gives it content through a content size or inserted
 * boxes, and scrolls it; view, bars and signals have to agree on the offset. Rectangles are
 * written left, right, top, bottom with both ends included, so Rect(0, 99, 25, 54) is 100 wide and
 * 30 high. The splitter tests collect the announced positions in a list, so that their order is
 * checked too.
 */
#include "ControlTest.h"

#include "UI/Controls/Box.h"
#include "UI/Controls/DefaultControlCreators.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Controls/SimpleSplitter.h"
#include "UI/Controls/Splitter.h"
#include "UI/WidgetCreatorTable.h"

#include <climits>

namespace hc::test {
namespace {

using UI::ScrollView;

class ScrollViewTest : public ControlTest
{
protected:
  // The order matters: the default creators are installed before the canvas's table copies the
  // scroll bar and splitter creators from the default table. The views get their bars through that
  // table, and the splitter drag test asks it for a splitter.
  void SetUp() override
  {
    ControlTest::SetUp();
    m_pFrame->SetClientRect(UI::Rect(0, 399, 0, 299));
    UI::InstallDefaultControlCreators();
    m_pCanvas->GetWidgetCreators()->CopyScrollBarCreator(UI::GetDefaultWidgetCreators());
    m_pCanvas->GetWidgetCreators()->CopySplitterCreator(UI::GetDefaultWidgetCreators());
  }

  // A view at (0, 0) of the given size with the default (flat, 12-pixel) bars.
  ScrollView* MakeView(int mode, int width, int height, int hPolicy = ScrollView::kBarAutomatic,
                       int vPolicy = ScrollView::kBarAutomatic)
  {
    ScrollView* view = new ScrollView(m_pFrame.get(), nullptr, String("View"), mode, hPolicy, vPolicy);
    view->SetRect(0, 0, width, height);
    return view;
  }
  // The box becomes a child of the given parent but not yet an item of a view; the tests insert it
  // separately. The counter gives each box of a test its own name, and the default colour is
  // opaque red, which the border test looks for in the pixels.
  UI::Box* MakeBox(UI::Window* parent, int width, int height, uint32_t color = 0xFFFF0000u)
  {
    UI::Box* box = new UI::Box(m_pFrame.get(), parent, String("Box %1").Arg(static_cast<int>(m_nBoxes++)), false, 0,
                               checked_value<unsigned int>(color));
    box->SetFilled(true);
    box->SetRect(0, 0, width, height);
    return box;
  }
  static bool Shown(const UI::Window* w) { return w && w->IsVisible(); }

  int m_nBoxes = 0;
};

TEST_F(ScrollViewTest, BarsAreMadeByTheCreatorTableAndNamed)
{
  ScrollView* view = MakeView(ScrollView::kFreeLayout, 100, 100);
  ASSERT_NE(view->GetHorizontalBar(), nullptr);
  ASSERT_NE(view->GetVerticalBar(), nullptr);
  EXPECT_EQ(view->GetHorizontalBar()->GetName(), String("View Horizontal ScrollBar"));
  EXPECT_EQ(view->GetVerticalBar()->GetName(), String("View Vertical ScrollBar"));
  EXPECT_EQ(view->GetVerticalBar()->GetWidth(), 12);
  EXPECT_EQ(view->m_layoutMode, 1);
}

// Which bars show for each pair of policies and content size, on a 100 x 100 view with 12-pixel bars.
TEST_F(ScrollViewTest, BarDecisionTable)
{
  const int A = ScrollView::kBarAutomatic, N = ScrollView::kBarNever, Y = ScrollView::kBarAlways;
  // h and v are the two policies, cw and ch the content size, showH and showV the expected bars.
  struct Case
  {
    int h, v, cw, ch;
    bool showH, showV;
  };
  // A bar takes 12 pixels from the other direction, which can make the second bar necessary. With
  // both automatic, 95 x 101 needs the vertical bar, that leaves 88 columns for 95, so the
  // horizontal one shows as well; 101 x 80 stops at one bar because 80 still fits in 88 rows. A
  // bar that is always shown takes its 12 pixels too: a height of 95 then needs the vertical bar,
  // 88 just fits.
  const Case cases[] = {
    { A, A, 100, 100, false, false }, { A, A, 101, 100, true, true }, // the second pass adds the vertical bar
    { A, A, 101, 80, true, false },   { A, A, 95, 101, true, true },  { A, A, 80, 101, false, true },
    { N, A, 200, 101, false, true },  { N, A, 200, 100, false, false }, { Y, A, 50, 95, true, true },
    { Y, A, 50, 88, true, false },    { A, N, 101, 500, true, false },  { A, Y, 95, 50, true, true },
    { A, Y, 88, 50, false, true },    { Y, Y, 10, 10, true, true },     { N, N, 500, 500, false, false },
    { Y, N, 10, 10, true, false },    { N, Y, 10, 10, false, true },
  };
  for (const Case& c : cases)
  {
    ScrollView* view = MakeView(ScrollView::kFreeLayout, 100, 100, c.h, c.v);
    view->SetContentSize(UI::Size(c.cw, c.ch));
    EXPECT_EQ(view->GetHorizontalBar()->IsVisible(), c.showH) << c.h << c.v << " " << c.cw << "x" << c.ch;
    EXPECT_EQ(view->GetVerticalBar()->IsVisible(), c.showV) << c.h << c.v << " " << c.cw << "x" << c.ch;
    // Each case starts from a new view, so no bar state carries over from the case before.
    delete view;
  }
}

TEST_F(ScrollViewTest, BarPlacementAndRanges)
{
  ScrollView* view = MakeView(ScrollView::kFreeLayout, 200, 150);
  // The margin counts on both sides of a bar, an end inset only once and only along the bar: 4 for
  // the horizontal bar, 6 for the vertical one. The page is the visible length less the end inset,
  // here 188 - 4 = 184 and 138 - 6 = 132, while the range uses the full visible length: 500 - 188
  // = 312.
  view->SetBarMargin(1);
  view->SetBarEndInsets(4, 6);
  view->SetContentSize(UI::Size(500, 400));
  UI::ScrollBar* h = view->GetHorizontalBar();
  UI::ScrollBar* v = view->GetVerticalBar();
  // avail = 200 - 12 = 188; bar at (1, 150 - 1 - 12) 188 - 2 - 4 wide; range 0..312, page 184.
  EXPECT_EQ(h->GetRect(), UI::Rect(1, 182, 137, 148));
  EXPECT_EQ(h->GetRange(), std::make_pair(0, 312));
  EXPECT_EQ(h->GetPage(), 184);
  // hLeft = 138; vertical bar at (200 - 12 - 1, 1), 138 - 2 - 6 high; range 0..262, page 132.
  EXPECT_EQ(v->GetRect(), UI::Rect(187, 198, 1, 130));
  EXPECT_EQ(v->GetRange(), std::make_pair(0, 262));
  EXPECT_EQ(v->GetPage(), 132);
  // The bars are in front of the items.
  MakeBox(view, 10, 10);
  // The two bars are children 0 and 1 at this point, so the new box is child 2. After the relayout
  // the vertical bar has to be the last child again, although the box was added after it.
  view->InsertItem(0, view->GetChild(2), UI::Point(0, 0), true);
  view->Relayout();
  EXPECT_EQ(view->GetChild(static_cast<unsigned int>(view->GetChildCount() - 1)), v);

  // "Always" with small content: shown, without a range.
  view->SetHorizontalBarPolicy(ScrollView::kBarAlways);
  view->SetContentSize(UI::Size(20, 20));
  EXPECT_TRUE(h->IsVisible());
  EXPECT_FALSE(h->HasRange());
}

TEST_F(ScrollViewTest, ScrollToClampsAndScrollBarsFollow)
{
  ScrollView* view = MakeView(ScrollView::kFreeLayout, 100, 100);
  // The largest offsets are therefore 300 - 88 = 212 and 500 - 88 = 412. The number of scroll
  // positions is one more in each direction, since offset 0 counts as well.
  view->SetContentSize(UI::Size(300, 500)); // both bars: viewport 88 x 88
  view->ScrollTo(UI::Point(-5, -7));
  EXPECT_EQ(view->GetOffset(), UI::Point(0, 0));
  view->ScrollTo(UI::Point(1000, 1000));
  EXPECT_EQ(view->GetOffset(), UI::Point(212, 412));
  EXPECT_EQ(view->GetScrollPositions(), UI::Size(213, 413));
  EXPECT_EQ(view->GetVerticalBar()->GetPosition(), 412);
  // From (212, 412) the plain sum 412 + INT_MAX does not fit an int, so the target has to be
  // limited without overflowing. Each direction stops at its own end: x at 0, y at 412.
  view->ScrollBy(INT_MIN, INT_MAX);
  EXPECT_EQ(view->GetOffset(), UI::Point(0, 412));
  // The bar moved by the user scrolls the view.
  view->GetVerticalBar()->SetPosition(100);
  EXPECT_EQ(view->GetOffset(), UI::Point(0, 100));
}

TEST_F(ScrollViewTest, VerticalAndHorizontalStacks)
{
  ScrollView* view = MakeView(ScrollView::kVerticalStack, 100, 100);
  // The spacing goes between items and the extra 7 after the last one: the starts are 0, 20 + 5 =
  // 25 and 25 + 30 + 5 = 60, and the content ends at 60 + 10 + 7 = 77. The width of 40 given to
  // the boxes is not kept, as a vertical stack stretches its items across the view.
  view->m_itemSpacing = 5;
  view->SetExtraContentSize(0, 7);
  UI::Window* a = MakeBox(view, 40, 20);
  UI::Window* b = MakeBox(view, 40, 30);
  UI::Window* c = MakeBox(view, 40, 10);
  view->InsertStackedItem(0, a);
  view->InsertStackedItem(1, b);
  view->InsertStackedItem(2, c);
  EXPECT_EQ(view->GetItems()[0].m_position, UI::Point(0, 0));
  EXPECT_EQ(view->GetItems()[1].m_position, UI::Point(0, 25));
  EXPECT_EQ(view->GetItems()[2].m_position, UI::Point(0, 60));
  EXPECT_EQ(view->GetContentSize(), UI::Size(100, 77));
  EXPECT_EQ(b->GetRect(), UI::Rect(0, 99, 25, 54)); // full width, no bar
  // The reserved 30 comes off the item width, 100 - 30 = 70; the second value is left unset. The
  // minimum extent set next wins over that result, so the width goes up to 90.
  view->SetReservedSpace(checked_value<int>(30), checked_value<int>());
  EXPECT_EQ(b->GetWidth(), 70);
  view->SetMinItemExtent(checked_value<int>(90));
  EXPECT_EQ(b->GetWidth(), 90);
  delete view;

  view = MakeView(ScrollView::kHorizontalStack, 100, 100);
  view->SetBorderColor(checked_value<uint32>(0xFF00FF00u));
  // The type 2 border takes 2 pixels on each side, so the items are 100 - 4 = 96 high and start at
  // y = 2. Along the stack the positions still begin at 0, followed by 40 after the first item.
  view->SetBorderType(2);
  a = MakeBox(view, 40, 20);
  b = MakeBox(view, 30, 20);
  view->InsertStackedItem(0, a);
  view->InsertStackedItem(1, b);
  view->Relayout();
  EXPECT_EQ(view->GetItems()[0].m_position, UI::Point(0, 2));
  EXPECT_EQ(view->GetItems()[1].m_position, UI::Point(40, 2));
  EXPECT_EQ(a->GetHeight(), 96);
  EXPECT_EQ(view->GetContentSize(), UI::Size(70, 96));
}

TEST_F(ScrollViewTest, FreeItemsHideAndShowWhileScrolling)
{
  ScrollView* view = MakeView(ScrollView::kFreeLayout, 100, 100, ScrollView::kBarNever, ScrollView::kBarAutomatic);
  view->SetContentSize(UI::Size(88, 1000));
  UI::Window* item = MakeBox(view, 30, 20);
  // The item covers rows 500 to 519 of the content. The view shows 100 rows, so at offset 420 the
  // item's last row is also the last visible one and its top lies at 500 - 420 = 80; at 520 it has
  // just left.
  view->InsertItem(0, item, UI::Point(10, 500), true);
  EXPECT_FALSE(Shown(item));
  view->ScrollTo(UI::Point(0, 420)); // visible rows 420..519
  EXPECT_TRUE(Shown(item));
  EXPECT_EQ(item->GetRect(), UI::Rect(10, 39, 80, 99));
  view->ScrollTo(UI::Point(0, 520));
  EXPECT_FALSE(Shown(item));
  view->ScrollTo(UI::Point(0, 519)); // one row of it shows
  EXPECT_TRUE(Shown(item));
  // The item is still within the visible rows here, so this shows that its own flag hides it
  // regardless of the scroll position.
  view->SetItemVisible(item, false);
  EXPECT_FALSE(Shown(item));
  // Deleting an item window removes its item.
  view->SetItemVisible(item, true);
  delete item;
  EXPECT_TRUE(view->GetItems().empty());
}

// Scrolling moves only the items entering or leaving; the result is what a full relayout gives.
TEST_F(ScrollViewTest, ScrollingAStackAgreesWithAFullRelayout)
{
  ScrollView* view = MakeView(ScrollView::kVerticalStack, 120, 100);
  // Layout is held back while the rows are inserted and then done once; the explicit Relayout()
  // afterwards brings the rows into place.
  view->m_bLayoutSuspended = true;
  std::vector<UI::Window*> rows;
  for (int i = 0; i < 50; ++i)
  {
    rows.push_back(MakeBox(view, 10, 10 + i % 7));
    view->InsertStackedItem(static_cast<unsigned int>(i), rows.back());
  }
  view->m_bLayoutSuspended = false;
  view->Relayout();
  // Two steps down and one up let rows enter and leave at both edges. A group of three steps gains
  // 17 + 17 - 11 = 23, so the offset stays between the ends, at most 316 of a possible 547, and
  // each step really scrolls.
  for (int step = 0; step < 40; ++step)
  {
    // Painting first clears the dirty list, so the single rectangle counted below comes from the
    // scroll alone. That count and the copy in fast must both be taken before Relayout(), which
    // the result is compared with.
    m_pFrame->Paint(true);
    view->ScrollBy(0, step % 3 == 2 ? -11 : 17);
    EXPECT_EQ(m_pFrame->GetDirtyRects().size(), 1u) << "step " << step;
    std::vector<UI::Rect> fast;
    // A hidden row is recorded as an empty rectangle, because only visible rows have to be in the
    // right place.
    for (UI::Window* row : rows)
      fast.push_back(row->IsVisible() ? row->GetRect() : UI::Rect());
    view->Relayout();
    for (size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(rows[i]->IsVisible() ? rows[i]->GetRect() : UI::Rect(), fast[i]) << "row " << i << " step " << step;
  }
}

TEST_F(ScrollViewTest, EnsureVisibleTable)
{
  ScrollView* view = MakeView(ScrollView::kFreeLayout, 100, 100, ScrollView::kBarNever, ScrollView::kBarNever);
  view->SetContentSize(UI::Size(100, 1000)); // viewport 100 high
  struct Case
  {
    int offset, lo, hi, expected;
  };
  // Each range includes both ends and the visible rows are offset to offset + 99. To put an end at
  // the bottom the offset becomes hi - 99: 250 gives 151 and 330 gives 231. Offsets stop at 1000 -
  // 100 = 900, which also catches the last case, where hi + 1 would no longer fit an int.
  const Case cases[] = {
    { 200, 250, 260, 200 }, // inside
    { 200, 150, 400, 200 }, // covers the viewport
    { 200, 150, 160, 150 }, // above, short: its start at the top
    { 200, 100, 250, 151 }, // above, taller than the viewport: its end at the bottom
    { 200, 310, 330, 231 }, // below, short: its end at the bottom
    { 200, 320, 500, 320 }, // below, tall: its start at the top
    { 200, 990, 2000, 900 }, // clamped
    { 0, INT_MAX - 1, INT_MAX, 900 },
  };
  for (const Case& c : cases)
  {
    view->ScrollTo(UI::Point(0, c.offset));
    view->EnsureVisible(std::make_pair(0, 0), std::make_pair(c.lo, c.hi));
    EXPECT_EQ(view->GetOffset().y, c.expected) << c.lo << ".." << c.hi;
  }
}

TEST_F(ScrollViewTest, SplitterDragsResizeTheItemBeforeIt)
{
  ScrollView* view = MakeView(ScrollView::kVerticalStack, 100, 200);
  UI::Window* top = MakeBox(view, 10, 50);
  UI::Splitter* splitter =
    m_pCanvas->GetWidgetCreators()->CreateSplitter(m_pFrame.get(), view, String("Split"), 1, true);
  UI::Window* bottom = MakeBox(view, 10, 50);
  // The unset-free limits 20 and 60 belong to the item above the splitter, and the drags below run
  // into both of them.
  view->InsertStackedItem(0, top, checked_value<int>(20), checked_value<int>(60));
  view->InsertStackedItem(1, splitter);
  view->InsertStackedItem(2, bottom);
  ASSERT_EQ(splitter->GetRect().top, 50);
  EXPECT_EQ(splitter->GetHeight(), 3);

  // Pressed at local y = 1, moved 15 pixels down: the item above grows by 15 (to its maximum 60).
  Mouse(UI::kMouseLeftDown, 50, 51);
  Mouse(UI::kMouseMove, 50, 58);
  EXPECT_EQ(top->GetHeight(), 57);
  EXPECT_EQ(splitter->GetRect().top, 57);
  Mouse(UI::kMouseMove, 50, 66);
  EXPECT_EQ(top->GetHeight(), 60);
  Mouse(UI::kMouseMove, 50, 0);
  EXPECT_EQ(top->GetHeight(), 20);
  Mouse(UI::kMouseLeftUp, 50, 0);
  EXPECT_EQ(bottom->GetRect().top, 23);

  // Growth limited to the free space: 200 - (20 + 3 + 50) = 127.
  view->m_bLimitSplitterGrowth = true;
  // The content is now 190 + 20 + 3 + 50 = 263 in a view of 200. The new item goes in front, so
  // the one before the splitter is still the same box.
  view->InsertStackedItem(0, MakeBox(view, 10, 190));
  // Now no room at all: the content is taller than the view, the free space counts as 0.
  const int before = top->GetHeight();
  // The request is sent through the signal itself, without a mouse drag. It asks for 10 more
  // pixels and would stay below the maximum of 60, so only the growth limit can refuse it.
  splitter->m_moveRequested.Emit(splitter, splitter->GetRect().top + 10);
  EXPECT_EQ(top->GetHeight(), before);
}

TEST_F(ScrollViewTest, WheelGoesToTheVerticalBar)
{
  ScrollView* view = MakeView(ScrollView::kFreeLayout, 100, 100, ScrollView::kBarNever, ScrollView::kBarAutomatic);
  view->SetContentSize(UI::Size(88, 1000));
  std::vector<UI::Point> scrolled;
  view->m_scrolled.Connect([&](UI::Point p) { scrolled.push_back(p); });
  // A negative wheel delta scrolls down. The whole chain is checked: the frame reports the event
  // as handled, the listener hears one change, and the view and its bar end at the same offset.
  EXPECT_TRUE(m_pFrame->OnMouseEvent(UI::kMouseWheel, UI::Point(30, 30), 0, -120));
  ASSERT_EQ(scrolled.size(), 1u);
  EXPECT_GT(view->GetOffset().y, 0);
  EXPECT_EQ(scrolled[0], view->GetOffset());
  EXPECT_EQ(view->GetVerticalBar()->GetPosition(), view->GetOffset().y);

  view->m_bIgnoreControlShiftWheel = true;
  EXPECT_FALSE(view->OnMouseWheel(UI::Point(30, 30), -120, UI::kInputControl | UI::kInputShift));
  // With the vertical bar switched off the wheel is left unhandled, even though the horizontal bar
  // is shown. The count below also proves that changing the policies announced no scrolling.
  view->SetVerticalBarPolicy(ScrollView::kBarNever);
  view->SetHorizontalBarPolicy(ScrollView::kBarAlways);
  EXPECT_FALSE(view->OnMouseWheel(UI::Point(30, 30), -120, 0));
  EXPECT_EQ(scrolled.size(), 1u);
}

TEST_F(ScrollViewTest, ChildrenAreClippedInsideATypeTwoBorder)
{
  ScrollView* view = MakeView(ScrollView::kFreeLayout, 60, 40, ScrollView::kBarNever, ScrollView::kBarNever);
  view->SetRect(10, 10, 60, 40);
  view->SetBorderColor(checked_value<uint32>(0xFF0000FFu));
  view->SetBorderType(2);
  view->SetContentSize(UI::Size(56, 36));
  UI::Window* box = MakeBox(view, 80, 80, 0xFFFF0000u);
  // The box reaches past the view on all four sides, so only clipping can keep it off the border.
  // The border is blue and the backdrop black, neither has any red, which is why the loop below
  // tests just the red channel.
  view->InsertItem(0, box, UI::Point(-10, -10), true);
  boost::shared_ptr<UI::DIBits> image = Paint(0xFF000000u);
  // Inside the border inset: the item.
  EXPECT_EQ(PixelAt(*image, 10 + 30, 10 + 20), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(*image, 10 + 4, 10 + 4), 0xFFFF0000u);
  // The border's two outer rows and columns never show the item.
  for (int i = 0; i < 2; ++i)
  {
    EXPECT_EQ(PixelAt(*image, 10 + 30, 10 + i) & 0xFF0000u, 0u) << i;
    EXPECT_EQ(PixelAt(*image, 10 + i, 10 + 20) & 0xFF0000u, 0u) << i;
    EXPECT_EQ(PixelAt(*image, 10 + 59 - i, 10 + 20) & 0xFF0000u, 0u) << i;
    EXPECT_EQ(PixelAt(*image, 10 + 30, 10 + 39 - i) & 0xFF0000u, 0u) << i;
  }
  EXPECT_EQ(PixelAt(*image, 10 + 30, 10 + 1), 0xFF0000FFu); // the border's full-alpha row
}

TEST_F(ScrollViewTest, EmptyContentAndAnEmptyView)
{
  ScrollView* view = MakeView(ScrollView::kVerticalStack, 100, 100);
  EXPECT_EQ(view->GetContentSize(), UI::Size(100, 0));
  // Without anything to scroll there is still one position in each direction, offset 0.
  EXPECT_EQ(view->GetScrollPositions(), UI::Size(1, 1));
  // With no size at all, taking off the bars must not lead to negative lengths. An item added now
  // stays hidden, and the scroll and paint calls at the end only have to get through.
  view->SetRect(0, 0, 0, 0);
  EXPECT_EQ(view->GetViewportWidth(true), 0);
  EXPECT_EQ(view->GetViewportHeight(true), 0);
  view->InsertStackedItem(0, MakeBox(view, 10, 10));
  EXPECT_FALSE(view->GetItems()[0].m_pWindow->IsVisible());
  EXPECT_GE(view->GetVerticalBar()->GetHeight(), 0);
  EXPECT_GE(view->GetHorizontalBar()->GetWidth(), 0);
  view->ScrollBy(5, 5);
  Paint();
}

// 300 rows of ten million pixels: the content stops at the largest int, rows beyond it never show.
TEST_F(ScrollViewTest, StacksPastTheLargestInt)
{
  ScrollView* view = MakeView(ScrollView::kVerticalStack, 100, 100, ScrollView::kBarNever, ScrollView::kBarAutomatic);
  view->m_bLayoutSuspended = true;
  std::vector<UI::Window*> rows;
  for (int i = 0; i < 300; ++i)
  {
    rows.push_back(MakeBox(view, 10, 10000000));
    view->InsertStackedItem(static_cast<unsigned int>(i), rows.back());
  }
  view->m_bLayoutSuspended = false;
  view->Relayout();
  // The true sum is 3,000,000,000, above the largest int 2,147,483,647. Row 214 starts at
  // 2,140,000,000 and can still be reached, row 215 would start at 2,150,000,000 and cannot.
  EXPECT_EQ(view->GetContentSize().height, INT_MAX);
  view->ScrollTo(UI::Point(0, INT_MAX));
  EXPECT_EQ(view->GetOffset().y, INT_MAX - 100);
  EXPECT_TRUE(rows[214]->IsVisible()); // 2,140,000,000 .. 2,149,999,999
  EXPECT_FALSE(rows[215]->IsVisible());
  EXPECT_FALSE(rows[299]->IsVisible());
  // The row starts 7,483,547 pixels above the view's top edge, so its top is a large negative
  // number that still fits an int.
  EXPECT_EQ(rows[214]->GetRect().top, 2140000000 - (INT_MAX - 100));
  // Asking for a row past the limit goes to the last offset and no further.
  view->ScrollToWindow(rows[299]);
  EXPECT_EQ(view->GetOffset().y, INT_MAX - 100);
  view->ScrollBy(0, INT_MIN);
  EXPECT_EQ(view->GetOffset().y, 0);
  EXPECT_TRUE(rows[0]->IsVisible());
  EXPECT_FALSE(rows[214]->IsVisible());
}

// A bar deleted by someone else is forgotten; a listener of the bar may delete the view itself.
TEST_F(ScrollViewTest, BarsAndViewsDeletedByOthers)
{
  ScrollView* view = MakeView(ScrollView::kFreeLayout, 100, 100);
  view->SetContentSize(UI::Size(300, 300));
  // The view has to carry on with one bar: new content sizes, scrolling in both directions and
  // painting all work without the horizontal one.
  delete view->GetHorizontalBar();
  EXPECT_EQ(view->GetHorizontalBar(), nullptr);
  view->SetContentSize(UI::Size(400, 400));
  view->ScrollBy(10, 10);
  EXPECT_EQ(view->GetOffset(), UI::Point(10, 10));
  Paint();

  // The wheel moves the bar, the bar's listener deletes the view, and control then returns into
  // the view's own handler. That handler must not touch the view again or emit m_scrolled, yet the
  // event still counts as handled. The pointer is captured by value because the variable is reused
  // below.
  view->GetVerticalBar()->m_positionChanged.Connect([view](int) { delete view; });
  view->m_scrolled.Connect([](UI::Point) { ADD_FAILURE() << "scrolled after the deletion"; });
  EXPECT_TRUE(m_pFrame->OnMouseEvent(UI::kMouseWheel, UI::Point(30, 30), 0, -120));

  // The same through a signal the view's handler is bound to, which keeps the view's tracking token
  // alive while the handler runs.
  view = MakeView(ScrollView::kFreeLayout, 100, 100);
  view->SetContentSize(UI::Size(400, 400));
  view->GetVerticalBar()->m_positionChanged.Connect([view](int) { delete view; });
  view->m_scrolled.Connect([](UI::Point) { ADD_FAILURE() << "scrolled after the deletion"; });
  Signal<const UI::Point&, int, unsigned int> wheel;
  wheel.Connect(view, &ScrollView::OnMouseWheel);
  wheel.Emit(UI::Point(30, 30), -120, 0);
}

// --- splitter ------------------------------------------------------------------------------------------

class SplitterTest : public ControlTest
{
protected:
  // Each request is stored as its position and each m_moved as -1, so one list shows both the
  // values and their order. The height of 10 is not kept: the splitter holds its thickness at 3.
  UI::Splitter* MakeSplitter(bool live)
  {
    UI::Splitter* splitter = new UI::Splitter(m_pFrame.get(), nullptr, String("Split"), 1, live);
    splitter->SetRect(0, 40, 100, 10);
    splitter->m_moveRequested.Connect([this](UI::Splitter*, int p) { m_requests.push_back(p); });
    splitter->m_moved.Connect([this]() { m_requests.push_back(-1); });
    return splitter;
  }
  std::vector<int> m_requests;
};

TEST_F(SplitterTest, LiveAndReleaseGesturesAndLostCapture)
{
  UI::Splitter* live = MakeSplitter(true);
  EXPECT_EQ(live->GetHeight(), 3);
  EXPECT_EQ(live->GetCursor().GetType(), UI::Cursor::kResizeUpDown);
  EXPECT_FALSE(live->OnMouseMove(UI::Point(50, 1), 0)); // no press: not handled
  // The press is one pixel below the top at 40, so the pointer at 51 requests 50. A live splitter
  // announces during the move, and the release adds nothing.
  Mouse(UI::kMouseLeftDown, 50, 41);
  Mouse(UI::kMouseMove, 50, 51);
  EXPECT_EQ(m_requests, (std::vector<int>{ 50, -1 }));
  Mouse(UI::kMouseLeftUp, 50, 51);
  EXPECT_EQ(m_requests.size(), 2u);
  EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);
  // The next splitter takes the same place, so this one has to be gone before the mouse events
  // that follow.
  delete live;

  m_requests.clear();
  // Without live mode the moves stay silent and the release announces just the last position, 70 -
  // 1 = 69.
  UI::Splitter* later = MakeSplitter(false);
  Mouse(UI::kMouseLeftDown, 50, 41);
  Mouse(UI::kMouseMove, 50, 60);
  Mouse(UI::kMouseMove, 50, 70);
  EXPECT_TRUE(m_requests.empty());
  Mouse(UI::kMouseLeftUp, 50, 70);
  EXPECT_EQ(m_requests, (std::vector<int>{ 69, -1 }));
  // A release without the capture is handled and changes nothing.
  EXPECT_TRUE(later->OnLeftUp(UI::Point(0, 0), 0));
  EXPECT_EQ(m_requests.size(), 2u);

  // Another window takes the capture mid-drag: the frame's release ends the drag, announcing nothing.
  m_requests.clear();
  Mouse(UI::kMouseLeftDown, 50, 41);
  UI::Box other(m_pFrame.get(), nullptr, String("Other"), false, 0);
  m_pFrame->SetMouseCapture(&other);
  EXPECT_FALSE(later->IsDragging());
  EXPECT_TRUE(m_requests.empty());
  m_pFrame->ReleaseMouseCapture();
}

TEST_F(SplitterTest, PaintsWhiteAndTheSkinGrey)
{
  UI::Splitter* plain = MakeSplitter(true);
  plain->SetRect(10, 10, 20, 3);
  UI::Splitter* skin =
    UI::NewSimpleSplitter(m_pFrame.get(), nullptr, String("Skin"), 0, true);
  // The value 0 makes this splitter upright, so here the width is held at 3 instead of the height.
  // It covers columns 50 to 52, and column 54 still shows the backdrop.
  skin->SetRect(50, 10, 10, 30);
  EXPECT_EQ(skin->GetWidth(), 3);
  boost::shared_ptr<UI::DIBits> image = Paint(0xFF000000u);
  EXPECT_EQ(PixelAt(*image, 15, 11), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(*image, 51, 20), 0xFFA0A0A0u);
  EXPECT_EQ(PixelAt(*image, 54, 20), 0xFF000000u);
}

} // namespace
} // namespace hc::test
