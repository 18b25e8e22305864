// The list box over the real window system: plain, Ctrl and Shift clicks and the navigation keys given
// through XTest in multiple selection, checked against the selection the list reports and against the
// rows the X server shows.
#include "ControlGuiFixture.h"
#include "UI/Controls/ListBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace gui = hc::test::gui;

class ListBoxGuiTest : public hc::test::ControlGuiTest
{
protected:
  static constexpr int kRows = 40;
  static constexpr int kRowHeight = 18;
  static constexpr int kListHeight = 180; // ten rows in view: Page Up and Page Down move by ten
  static constexpr uint32_t kSelected = 0x2050A0u;
  static constexpr uint32_t kPlain = 0x101010u;

  void SetUp() override
  {
    ControlGuiTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_pList = new UI::ListBox(GetFrame(), nullptr, String("List"));
    m_pList->SetRect(10, 10, 200, kListHeight);
    m_pList->SetColors(checked_value<uint32>(0xFFC0C0C0u), checked_value<uint32>(0xFFFFFFFFu), checked_value<uint32>(),
                       checked_value<uint32>(0xFF000000u | kSelected), checked_value<uint32>(0xFF000000u | kPlain),
                       checked_value<uint32>());
    for (int i = 0; i < kRows; ++i)
      m_pList->AddItem(String("Row %1").Arg(i));
    m_pList->SetMultipleSelection(true);
    m_pList->m_selectionChanged.Connect([this](const checked_value<unsigned int>&) { ++m_nSignals; });
  }

  std::vector<unsigned int> Selected() const
  {
    std::vector<unsigned int> indices;
    m_pList->GetSelectedIndices(indices);
    return indices;
  }
  static std::vector<unsigned int> Range(unsigned int first, unsigned int last)
  {
    std::vector<unsigned int> indices;
    for (unsigned int i = first; i <= last; ++i)
      indices.push_back(i);
    return indices;
  }
  // The colour the server shows at the right end of the list's pixel row y (past any text, left of the
  // scroll bar).
  uint32_t PixelAt(int y)
  {
    int x = 0;
    int rootY = 0;
    RootOf(m_pList, 150, y, x, rootY);
    return m_x.GetScreenPixel(x, rootY);
  }

  UI::ListBox* m_pList = nullptr;
  int m_nSignals = 0;
};

// Clicks with and without Ctrl (the command key) and Shift: Ctrl toggles a row and moves the anchor,
// Shift marks exactly the rows from the anchor to the clicked one, a plain click leaves only its row.
TEST_F(ListBoxGuiTest, ModifierClicksFollowTheAnchor)
{
  struct Case
  {
    std::vector<unsigned long> modifiers;
    unsigned int row;
    std::vector<unsigned int> selected;
  };
  const Case cases[] = {
    { {}, 2, { 2 } },
    { { XK_Control_L }, 5, { 2, 5 } },
    { { XK_Shift_L }, 8, { 5, 6, 7, 8 } },
    { { XK_Control_L }, 6, { 5, 7, 8 } },
    { { XK_Shift_L }, 3, { 3, 4, 5, 6 } },
    { { XK_Control_L }, 3, { 4, 5, 6 } },
    { {}, 7, { 7 } },
  };
  int signals = 0;
  for (const Case& c : cases)
  {
    const std::string where = "click on row " + std::to_string(c.row);
    MoveTo(m_pList, 40, static_cast<int>(c.row) * kRowHeight + kRowHeight / 2);
    for (unsigned long key : c.modifiers)
      m_x.Key(key, true);
    m_x.Click(1);
    for (unsigned long key : c.modifiers)
      m_x.Key(key, false);
    ++signals;
    ASSERT_TRUE(gui::PumpUntil([this, signals]() { return m_nSignals == signals; })) << where;
    EXPECT_EQ(Selected(), c.selected) << where;
    EXPECT_EQ(m_pList->GetSelection(), checked_value<unsigned int>(c.row)) << where;
  }
  EXPECT_EQ(GetFrame()->GetFocusedWindow(), m_pList);
  // The server shows the marks: row 7 selected, row 6 not.
  EXPECT_TRUE(gui::PumpUntil(
    [this]() { return PixelAt(7 * kRowHeight + 9) == kSelected && PixelAt(6 * kRowHeight + 9) == kPlain; }));
}

// The navigation keys, plain and with Shift, from row 4: a plain key selects one row and moves the
// anchor there, Shift extends from the anchor; Page keys move by the rows in view; the row reached is
// scrolled into view.
TEST_F(ListBoxGuiTest, KeysMoveAndExtendTheSelection)
{
  ClickOn(m_pList, 40, 4 * kRowHeight + 9);
  ASSERT_TRUE(gui::PumpUntil([this]() { return m_pList->GetSelection() == checked_value<unsigned int>(4); }));
  ASSERT_EQ(GetFrame()->GetFocusedWindow(), m_pList);
  struct Case
  {
    KeySym key;
    bool shift;
    unsigned int selection;
    std::vector<unsigned int> selected;
  };
  const Case cases[] = {
    { XK_Down, false, 5, { 5 } },
    { XK_Down, true, 6, { 5, 6 } },
    { XK_Down, true, 7, { 5, 6, 7 } },
    { XK_Up, true, 6, { 5, 6 } },
    { XK_Up, false, 5, { 5 } },
    { XK_Page_Down, true, 15, Range(5, 15) },
    { XK_Page_Down, false, 25, { 25 } },
    { XK_Page_Up, true, 15, Range(15, 25) },
    { XK_Page_Up, false, 5, { 5 } },
    { XK_End, false, 39, { 39 } },
    { XK_Home, true, 0, Range(0, 39) },
    { XK_Home, false, 0, { 0 } },
    { XK_End, true, 39, Range(0, 39) },
    { XK_Page_Up, false, 29, { 29 } },
  };
  for (const Case& c : cases)
  {
    const std::string where = std::string(c.shift ? "Shift+" : "") + XKeysymToString(c.key) + " to " +
                              std::to_string(c.selection);
    if (c.shift)
      gui::PressKey(c.key, { XK_Shift_L });
    else
      gui::PressKey(c.key);
    ASSERT_TRUE(gui::PumpUntil([this, &c]() {
      return m_pList->GetSelection() == checked_value<unsigned int>(c.selection) && Selected() == c.selected;
    })) << where << ": selection " << m_pList->GetSelection().GetValueOr(999);
    EXPECT_EQ(Selected(), c.selected) << where;
    if (c.key == XK_End && !c.shift)
    {
      // The last row is scrolled into view at the bottom of the list, the one above it unselected.
      EXPECT_TRUE(gui::PumpUntil([this]() {
        return PixelAt(kListHeight - 9) == kSelected && PixelAt(kListHeight - kRowHeight - 9) == kPlain;
      })) << where;
    }
  }
}

} // namespace
