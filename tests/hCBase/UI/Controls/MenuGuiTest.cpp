// The popup menu widget driven by real pointer input: a right press opens it as a context menu, the
// pointer opens a submenu, a release or a click chooses, a click elsewhere closes.
#include "ControlGuiFixture.h"
#include "TestMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace gui = hc::test::gui;

// A window that opens its context menu where it is right-pressed and counts the left presses it gets.
class ContextOwner : public UI::Window
{
public:
  using UI::Window::Window;
  bool OnRightDown(const UI::Point& local, unsigned int) override
  {
    m_pMenu->PopupAt(this, checked_value<UI::Point>(local));
    return true;
  }
  bool OnLeftDown(const UI::Point&, unsigned int) override
  {
    ++m_nPresses;
    return true;
  }
  UI::Menu* m_pMenu = nullptr;
  int m_nPresses = 0;
};

class MenuGuiTest : public hc::test::ControlGuiTest
{
protected:
  void SetUp() override
  {
    ControlGuiTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_pOwner = new ContextOwner(GetFrame(), nullptr, String("Owner"));
    m_pOwner->SetRect(0, 0, kHostWidth, kHostHeight);
    m_pSub = MakeMenu("S", { "One", "Two" }, nullptr);
    m_pMenu = MakeMenu("M", { "Plain", "More", "Last" }, m_pSub);
    m_pOwner->m_pMenu = m_pMenu;
  }
  // A menu whose items log "name/text" when chosen; the item "More" opens the submenu.
  hc::test::TestMenu* MakeMenu(const char* name, std::initializer_list<const char*> texts, UI::Menu* submenu)
  {
    auto* menu = new hc::test::TestMenu(GetFrame(), nullptr, String(name));
    for (const char* text : texts)
    {
      const std::string label = std::string(name) + "/" + text;
      menu->AddItem(String(text), std::string(text) == "More" ? submenu : nullptr)->Connect([this, label]() {
        m_log.push_back(label);
      });
    }
    menu->m_closed.Connect([this, name]() { m_log.push_back(std::string(name) + " closed"); });
    return menu;
  }
  void RightPressOnOwner(int x, int y)
  {
    MoveTo(m_pOwner, x, y);
    m_x.Button(3, true);
    ASSERT_TRUE(gui::PumpUntil([this]() { return m_pMenu->IsVisible(); }));
  }
  bool WaitForLog(const std::vector<std::string>& expected)
  {
    return gui::PumpUntil([this, &expected]() { return m_log == expected; });
  }

  ContextOwner* m_pOwner = nullptr;
  hc::test::TestMenu* m_pMenu = nullptr;
  hc::test::TestMenu* m_pSub = nullptr;
  std::vector<std::string> m_log;
};

// The release of the opening right press leaves the menu open; hovering "More" opens the submenu at the
// menu's right edge; a left click on its second item chooses it and closes the whole cascade, so that
// the next click reaches the window below.
TEST_F(MenuGuiTest, SubmenuItemChosenByClick)
{
  RightPressOnOwner(40, 40);
  m_x.Button(3, false);
  m_x.Settle();
  ASSERT_TRUE(m_pMenu->IsVisible());
  EXPECT_EQ(m_pMenu->GetRect().left, 40);
  EXPECT_EQ(m_pMenu->GetRect().top, 40);
  EXPECT_EQ(GetFrame()->GetMouseCapture(), m_pMenu);

  MoveTo(m_pMenu, 10, 30);
  ASSERT_TRUE(gui::PumpUntil([this]() { return m_pSub->IsVisible(); }));
  EXPECT_EQ(m_pMenu->GetHoveredSubmenu(), m_pSub);
  EXPECT_EQ(m_pSub->GetRect().left, 40 + m_pMenu->GetWidth());
  EXPECT_EQ(m_pSub->GetRect().top, 40 + 21);
  MoveTo(m_pSub, 10, 30);
  ASSERT_TRUE(gui::PumpUntil([this]() { return m_pSub->GetHoverItem() == checked_value<unsigned int>(1); }));
  EXPECT_TRUE(m_log.empty());
  m_x.Click(1);
  ASSERT_TRUE(WaitForLog({ "S/Two", "S closed", "M closed" }));
  EXPECT_FALSE(m_pMenu->IsVisible());
  EXPECT_FALSE(m_pSub->IsVisible());
  EXPECT_EQ(GetFrame()->GetMouseCapture(), nullptr);

  ClickOn(m_pOwner, 250, 150);
  ASSERT_TRUE(gui::PumpUntil([this]() { return m_pOwner->m_nPresses == 1; }));
}

// Pressing the right button, moving to an item and releasing chooses it; a left click outside an open
// menu closes it without a choice and goes no further.
TEST_F(MenuGuiTest, RightDragReleaseChoosesAndAClickOutsideCloses)
{
  RightPressOnOwner(40, 40);
  MoveTo(m_pMenu, 10, 50);
  ASSERT_TRUE(gui::PumpUntil([this]() { return m_pMenu->GetHoverItem() == checked_value<unsigned int>(2); }));
  m_x.Button(3, false);
  ASSERT_TRUE(WaitForLog({ "M/Last", "M closed" }));
  EXPECT_FALSE(m_pMenu->IsVisible());

  m_log.clear();
  // Elsewhere, so that the two presses make no double click.
  RightPressOnOwner(70, 60);
  m_x.Button(3, false);
  m_x.Settle();
  ClickOn(m_pOwner, 250, 150);
  ASSERT_TRUE(WaitForLog({ "M closed" }));
  EXPECT_FALSE(m_pMenu->IsVisible());
  m_x.Settle();
  EXPECT_EQ(m_pOwner->m_nPresses, 0);
}

} // namespace
