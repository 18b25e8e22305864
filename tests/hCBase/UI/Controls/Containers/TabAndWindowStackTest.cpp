/*
 * Checks a tab's caption colour and clicks, and how a window stack turns its children into pages
 * with ids. The stack tests add windows, either by making them children or through AddPage(), then
 * switch pages and compare visibility, sizes and ids. Two lists filled by the stack's signals
 * record what was announced, so a missing or extra signal shows up as well as a wrong value.
 */
#include "ControlTest.h"

#include "UI/Controls/Box.h"
#include "UI/Controls/Tab.h"
#include "UI/Controls/Text.h"
#include "UI/Controls/WindowStack.h"

#include <climits>

namespace hc::test {
namespace {

class TabTest : public ControlTest
{
};

TEST_F(TabTest, CaptionColourTable)
{
  UI::Tab tab(m_pFrame.get(), nullptr, String("Tab"), String("First"));
  tab.SetRect(0, 0, 60, 20);
  EXPECT_EQ(tab.GetText(), String("First"));
  EXPECT_EQ(tab.m_layoutMode, 1);
  struct Case
  {
    bool selected, enabled, dimmed;
    uint32_t color;
  };
  // The caption is white only when the tab is selected, enabled and not dimmed; every other mix
  // shown is grey. One tab goes through all rows, so the repeated white row at the end proves that
  // it recovers from the grey states. It also leaves the tab selected for the repaint check below.
  const Case cases[] = {
    { false, true, false, 0xffafafafu }, { true, true, false, 0xffffffffu }, { true, false, false, 0xffafafafu },
    { true, true, true, 0xffafafafu },   { false, false, true, 0xffafafafu }, { true, true, false, 0xffffffffu },
  };
  for (const Case& c : cases)
  {
    tab.SetSelected(c.selected);
    tab.SetEnabled(c.enabled);
    tab.SetDimmed(c.dimmed);
    EXPECT_EQ(tab.GetCaption()->GetColor(), c.color) << c.selected << c.enabled << c.dimmed;
    EXPECT_EQ(tab.GetCaption()->GetAlpha(), 255);
  }
  // Unchanged selection: nothing to repaint.
  m_pFrame->Paint(true);
  tab.SetSelected(true);
  EXPECT_TRUE(m_pFrame->GetDirtyRects().empty());
}

TEST_F(TabTest, ClicksOnPressActivateKeyAndPerformClick)
{
  UI::Tab tab(m_pFrame.get(), nullptr, String("Tab"), String("Caption"));
  tab.SetRect(0, 0, 60, 20);
  int clicks = 0;
  tab.m_clicked.Connect([&clicks]() { ++clicks; });
  // The click comes with the press, and the release must not add a second one.
  Mouse(UI::kMouseLeftDown, 10, 10);
  EXPECT_EQ(clicks, 1);
  Mouse(UI::kMouseLeftUp, 10, 10);
  EXPECT_EQ(clicks, 1);
  tab.PerformClick();
  EXPECT_EQ(clicks, 2);
  // Only the first of the three codes is handled and clicks; the total of 3 below shows that 13
  // and 32 did nothing.
  EXPECT_TRUE(tab.OnKeyPress(4096, 0, false));
  EXPECT_FALSE(tab.OnKeyPress(13, 0, false));
  EXPECT_FALSE(tab.OnKeyPress(32, 0, false));
  EXPECT_EQ(clicks, 3);
}

class WindowStackTest : public ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    m_pStack = new UI::WindowStack(m_pFrame.get(), nullptr, String("Stack"));
    m_pStack->SetRect(0, 0, 80, 60);
    // The listeners are connected after the stack has its size, so the lists start empty for each
    // test.
    m_pStack->m_pageShown.Connect([this](int id) { m_shown.push_back(id); });
    m_pStack->m_pageWindowShown.Connect([this](UI::Window* w) { m_windows.push_back(w); });
  }
  UI::Window* Child(const char* name)
  {
    return new UI::Window(m_pFrame.get(), m_pStack, String(name));
  }

  UI::WindowStack* m_pStack = nullptr;
  std::vector<int> m_shown;
  std::vector<UI::Window*> m_windows;
};

TEST_F(WindowStackTest, ChildrenBecomePagesAndOneShows)
{
  // Being created with the stack as parent is enough to become a page: the ids count up from 0,
  // the first page shows, and hidden pages get the full size of the stack too.
  UI::Window* a = Child("A");
  UI::Window* b = Child("B");
  UI::Window* c = Child("C");
  EXPECT_EQ(m_pStack->GetPageId(a).GetValue(), 0u);
  EXPECT_EQ(m_pStack->GetPageId(c).GetValue(), 2u);
  EXPECT_TRUE(a->IsVisible());
  EXPECT_FALSE(b->IsVisible());
  EXPECT_EQ(b->GetRect(), UI::Rect(0, 79, 0, 59));

  m_pStack->ShowPage(2);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_TRUE(c->IsVisible());
  // Only page 2 is in the list, so adding the three pages announced no id.
  EXPECT_EQ(m_shown, (std::vector<int>{ 2 }));
  EXPECT_EQ(m_windows, (std::vector<UI::Window*>{ c }));
  EXPECT_EQ(m_pStack->GetCurrentPage(), c);

  // No page has id 9. The current page is hidden and the window signal reports null, while the id
  // signal stays silent.
  m_pStack->ShowPage(9);
  EXPECT_EQ(m_pStack->GetCurrentPage(), nullptr);
  EXPECT_EQ(m_shown.size(), 1u);
  EXPECT_EQ(m_windows.back(), nullptr);

  // A window that is no page: every page hides, id 0 is reported.
  UI::Box outsider(m_pFrame.get(), nullptr, String("Outsider"), false, 0);
  m_pStack->ShowPageWindow(&outsider);
  EXPECT_EQ(m_shown.back(), 0);

  // Page A is hidden at this moment and is still resized with the stack.
  m_pStack->SetRect(0, 0, 120, 30);
  EXPECT_EQ(a->GetRect(), UI::Rect(0, 119, 0, 29));

  m_pStack->ShowPage(1);
  // Deleting the current page leaves the stack without one; no other page takes its place.
  delete b;
  EXPECT_FALSE(m_pStack->GetPageId(b).IsValid());
  EXPECT_EQ(m_pStack->GetCurrentPage(), nullptr);
}

TEST_F(WindowStackTest, IdsExplicitTakenMovedAndExhausted)
{
  UI::Box* a = new UI::Box(m_pFrame.get(), nullptr, String("A"), false, 0);
  UI::Box* b = new UI::Box(m_pFrame.get(), nullptr, String("B"), false, 0);
  m_pStack->AddPage(a);
  m_pStack->AddPage(b);
  EXPECT_TRUE(m_pStack->HasChild(a));
  EXPECT_EQ(a->GetRect(), UI::Rect(0, 79, 0, 59)); // AddPage sizes the page
  UI::Window* five = new UI::Box(m_pFrame.get(), nullptr, String("Five"), false, 0);
  m_pStack->AddPage(five, checked_value<unsigned int>(5));
  UI::Window* six = new UI::Box(m_pFrame.get(), nullptr, String("Six"), false, 0);
  // Without an explicit id a page gets one more than the largest in use, here 5 + 1 = 6, although
  // 2 to 4 are free.
  m_pStack->AddPage(six);
  EXPECT_EQ(m_pStack->GetPageId(six).GetValue(), 6u);

  // Re-adding moves a page; a taken id leaves it out (and it loses its old id).
  m_pStack->AddPage(b, checked_value<unsigned int>(9));
  EXPECT_EQ(m_pStack->GetPage(9), b);
  EXPECT_EQ(m_pStack->GetPage(1), nullptr);
  const bool visibleBefore = b->IsVisible();
  // Id 5 belongs to another page, which keeps it. The window gives up id 9 and gets none, but it
  // stays a child of the stack and its visibility does not change.
  m_pStack->AddPage(b, checked_value<unsigned int>(5));
  EXPECT_FALSE(m_pStack->GetPageId(b).IsValid());
  EXPECT_EQ(m_pStack->GetPage(5), five);
  EXPECT_EQ(b->IsVisible(), visibleBefore);
  EXPECT_TRUE(m_pStack->HasChild(b));

  // Past the largest id: the smallest free one.
  UI::Window* top = new UI::Box(m_pFrame.get(), nullptr, String("Top"), false, 0);
  m_pStack->AddPage(top, checked_value<unsigned int>(UINT_MAX));
  UI::Window* next = new UI::Box(m_pFrame.get(), nullptr, String("Next"), false, 0);
  // Nothing comes after UINT_MAX, so the search starts from the bottom: 0 is taken, and 1 has been
  // free since its page moved to 9.
  m_pStack->AddPage(next);
  EXPECT_EQ(m_pStack->GetPageId(next).GetValue(), 1u);
}

} // namespace
} // namespace hc::test
