/*
 * Checks the popup menu's layout, hit testing, opening, choosing and closing, mostly by calling
 * its handlers directly instead of sending input through the frame. Menus built by the fixture log
 * chosen items and closes into one shared list, so a single comparison proves both what happened
 * and in which order. Handlers take points relative to the menu, while window rectangles are
 * relative to the frame. An open menu takes no new items, and clearing it lifts that, so the tests
 * fill a menu before showing it.
 */
#include "ControlTest.h"

#include "UI/Controls/Menu.h"
#include "UI/Controls/Text.h"
#include "UI/Text/Font.h"

#include <string>

namespace hc::test {
namespace {

// The menu leaves its looks to a subclass; the tests need none.
class PlainMenu : public UI::Menu
{
public:
  using UI::Menu::Menu;
  void Draw(UI::DrawContext& dc) override { UI::Window::Draw(dc); }
};

class MenuTest : public ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    // Rect takes left, right, top, bottom with both ends included, so the client area is 400 by
    // 300 pixels.
    m_pFrame->SetClientRect(UI::Rect(0, 399, 0, 299));
  }
  PlainMenu* MakeMenu(const char* name, std::initializer_list<const char*> texts)
  {
    PlainMenu* menu = new PlainMenu(m_pFrame.get(), nullptr, String(name));
    for (const char* text : texts)
    {
      const std::string label = std::string(name) + "/" + text;
      menu->AddItem(String(text))->Connect([this, label]() { m_log.push_back(label); });
    }
    // Only the pointer is captured here, unlike the copied label above, so name must outlive the
    // menu; string literals do.
    menu->m_closed.Connect([this, name]() { m_log.push_back(std::string(name) + " closed"); });
    return menu;
  }
  std::vector<std::string> m_log;
};

TEST_F(MenuTest, GeometryHitTestsAndAlignment)
{
  PlainMenu* menu = MakeMenu("M", { "Copy", "Paste", "Edit Value" });
  int widest = 0;
  for (const auto& item : menu->GetItems())
    widest = std::max(widest, item.m_pText->GetWidth());
  // Rows lie 20 pixels apart below a 1 pixel border: 3 * 20 + 1 = 61. Row 1 thus starts at 21 and
  // its 18 pixels end at 38.
  EXPECT_EQ(menu->GetHeight(), 61);
  EXPECT_EQ(menu->GetWidth(), widest + 16);
  EXPECT_EQ(menu->GetItems()[1].m_pText->GetName(), String("Text Item 1"));
  EXPECT_EQ(menu->GetItems()[1].m_rect, UI::Rect(1, menu->GetWidth() - 2, 21, 38));
  EXPECT_FALSE(menu->IsVisible());

  struct Hit
  {
    int y;
    int expected; // -1: none
  };
  // The expected row is y / 20: 19 still hits row 0, 20 hits row 1, and 60, past the last row,
  // hits none. The fallback -1u becomes -1 in the cast.
  for (const Hit& h : { Hit{ 0, 0 }, Hit{ 19, 0 }, Hit{ 20, 1 }, Hit{ 59, 2 }, Hit{ 60, -1 }, Hit{ 61, -1 } })
    EXPECT_EQ(static_cast<int>(menu->HitTestItem(UI::Point(5, h.y)).GetValueOr(-1u)), h.expected) << h.y;
  EXPECT_FALSE(menu->HitTestItem(UI::Point(-1, 5)).IsValid());

  menu->SetMinWidth(200);
  EXPECT_EQ(menu->GetWidth(), 200);
  const int tw = menu->GetItems()[0].m_pText->GetWidth();
  // A new menu centres its texts; modes 0 and 2 below keep 9 pixels from the left or right edge
  // instead.
  EXPECT_EQ(menu->GetItems()[0].m_pText->GetRect().left, (200 - tw) / 2);
  menu->SetTextAlignment(0);
  EXPECT_EQ(menu->GetItems()[0].m_pText->GetRect().left, 9);
  menu->SetTextAlignment(2);
  EXPECT_EQ(menu->GetItems()[0].m_pText->GetRect().left, 200 - tw - 9);
  const int fontHeight = Font0().m_nLineHeight;
  EXPECT_EQ(menu->GetItems()[2].m_pText->GetRect().top, 1 + 40 + (18 - fontHeight) / 2);
}

TEST_F(MenuTest, PopupAtKeepsTheMenuInsideTheFrame)
{
  PlainMenu* menu = MakeMenu("M", { "A", "B", "C" });
  menu->SetMinWidth(66);
  UI::Window* owner = new UI::Window(m_pFrame.get(), nullptr, String("Owner"));
  owner->SetRect(0, 0, 400, 300);
  // At x = 380 a menu 66 wide would end at 446, so it moves left to 400 - 66 = 334. The opening
  // point is kept relative to the moved menu: 380 - 334 = 46.
  menu->PopupAt(owner, checked_value<UI::Point>(UI::Point(380, 10)));
  EXPECT_EQ(menu->GetRect().left, 334);
  EXPECT_EQ(menu->GetOpeningPoint().GetValue(), UI::Point(46, 0));
  EXPECT_TRUE(menu->IsVisible());
  EXPECT_EQ(m_pFrame->GetMouseCapture(), menu);
  EXPECT_TRUE(menu->IsFrozen());
  // Adding to an open menu still returns an item that can be used, but the menu's own list stays
  // at three.
  EXPECT_EQ(menu->AddItem(String("Late"))->GetSlotCount(), 0u);
  EXPECT_EQ(menu->GetItems().size(), 3u);
  menu->Close();
  menu->Clear();
  EXPECT_FALSE(menu->IsFrozen());
  PlainMenu* empty = MakeMenu("E", {});
  empty->PopupAt(owner, checked_value<UI::Point>(UI::Point(1, 1)));
  EXPECT_FALSE(empty->IsVisible());
}

TEST_F(MenuTest, RightReleaseChoosesOnlyAwayFromTheOpeningPoint)
{
  PlainMenu* menu = MakeMenu("M", { "A", "B", "C" });
  menu->SetOpeningPoint(UI::Point(10, 10));
  menu->SetRect(50, 50, menu->GetWidth(), menu->GetHeight());
  menu->Show();
  // Three pixels from the opening point counts as the release of the opening press: it is
  // consumed, but chooses nothing.
  EXPECT_TRUE(menu->OnRightUp(UI::Point(13, 13), 0));
  EXPECT_TRUE(menu->IsVisible());
  // Far enough from the opening point, y = 30 falls in row 30 / 20 = 1, which is B.
  EXPECT_TRUE(menu->OnRightUp(UI::Point(10, 20 + 10), 0));
  EXPECT_EQ(m_log, std::vector<std::string>({ "M/B", "M closed" }));
  EXPECT_FALSE(menu->IsVisible());
  EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);

  // A left click outside, through the frame: the capture brings it to the menu, which closes once.
  menu->Clear();
  menu->AddItem(String("X"));
  menu->Show();
  m_log.clear();
  Mouse(UI::kMouseLeftDown, 300, 250);
  EXPECT_EQ(m_log, std::vector<std::string>({ "M closed" }));
}

TEST_F(MenuTest, SubmenusCascadeAndAChoiceClosesTheParents)
{
  PlainMenu* sub = MakeMenu("S", { "One", "Two" });
  PlainMenu* menu = new PlainMenu(m_pFrame.get(), nullptr, String("M"));
  menu->AddItem(String("Plain"));
  menu->AddItem(String("More"), sub);
  menu->m_closed.Connect([this]() { m_log.push_back("M closed"); });
  // The submenu leaves the capture to its parent, which is why the parent's handlers below also
  // receive points lying over the submenu.
  EXPECT_FALSE(sub->CapturesMouse());
  menu->SetRect(20, 20, menu->GetWidth(), menu->GetHeight());
  menu->Show();
  EXPECT_EQ(menu->GetCascadeHeight(), menu->GetHeight() + sub->GetHeight());
  menu->OnMouseMove(UI::Point(5, 25), 0);
  EXPECT_EQ(menu->GetHoveredSubmenu(), sub);
  EXPECT_TRUE(sub->IsVisible());
  EXPECT_EQ(sub->GetRect().left, 20 + menu->GetWidth());
  EXPECT_EQ(sub->GetRect().top, 20 + 21);
  menu->OnMouseMove(UI::Point(5, 5), 0);
  EXPECT_FALSE(sub->IsVisible());
  menu->OnMouseMove(UI::Point(5, 25), 0);
  m_log.clear();

  // A right release over the submenu's second item: chosen, and the whole cascade closes.
  const UI::Point overTwo(menu->GetWidth() + 5, 21 + 25);
  // The point is in the parent's coordinates. The submenu starts at y = 21 there, so 46 becomes 25
  // inside it, which is row 1.
  EXPECT_TRUE(menu->OnRightUp(overTwo, 0));
  EXPECT_EQ(m_log, std::vector<std::string>({ "S/Two", "S closed", "M closed" }));
  EXPECT_FALSE(menu->IsVisible());
  EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);

  // A destroyed submenu is forgotten.
  menu->Clear();
  menu->AddItem(String("More"), sub);
  delete sub;
  menu->Show();
  // Hovering this row would open its submenu, so a pointer kept after the delete would be used
  // here.
  menu->OnMouseMove(UI::Point(5, 5), 0);
  EXPECT_EQ(menu->GetHoveredSubmenu(), nullptr);
  EXPECT_EQ(menu->GetItems()[0].m_pSubmenu, nullptr);
}

TEST_F(MenuTest, ClearAndCloseWhileOpen)
{
  PlainMenu* sub = MakeMenu("S", { "One" });
  PlainMenu* menu = new PlainMenu(m_pFrame.get(), nullptr, String("M"));
  menu->AddItem(String("More"), sub);
  menu->Show();
  menu->SetHoverItem(checked_value<unsigned int>(0));
  ASSERT_TRUE(sub->IsVisible());
  menu->Clear();
  EXPECT_FALSE(menu->GetHoverItem().IsValid());
  EXPECT_FALSE(sub->IsVisible());
  menu->AddItem(String("Again"));
  menu->SetHoverItem(checked_value<unsigned int>(0));
  // The fallback 9 is no valid row, so an empty hover cannot pass for row 0.
  EXPECT_EQ(menu->GetHoverItem().GetValueOr(9), 0u);

  // Another window took the capture: closing leaves it alone.
  menu->Show();
  UI::Window* other = new UI::Window(m_pFrame.get(), nullptr, String("Other"));
  m_pFrame->SetMouseCapture(other);
  menu->Close();
  EXPECT_EQ(m_pFrame->GetMouseCapture(), other);
}

TEST_F(MenuTest, ItemListenerDeletingTheMenuIsSafe)
{
  PlainMenu* menu = new PlainMenu(m_pFrame.get(), nullptr, String("M"));
  // The listener runs inside the press handler, which must therefore not touch the menu's members
  // after notifying it. The second menu checks the same for a right press.
  menu->AddItem(String("Delete"))->Connect([&]() { delete menu; });
  menu->Show();
  EXPECT_TRUE(menu->OnLeftDown(UI::Point(5, 5), 0));
  PlainMenu* second = new PlainMenu(m_pFrame.get(), nullptr, String("N"));
  second->AddItem(String("Delete"))->Connect([&]() { delete second; });
  second->Show();
  EXPECT_TRUE(second->OnRightDown(UI::Point(5, 5), 0));
}

} // namespace
} // namespace hc::test
