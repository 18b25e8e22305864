/*
 * Runs a ListBox inside the control fixture's frame and checks its selection, signals, row windows
 * and painted pixels. MakeList places the list at (10, 10) and records each selection change as
 * text in m_signals; the tests then act through Mouse in frame coordinates, through Key, or by
 * calling the list. With rows 18 high five fit in the view, and the expected page steps and click
 * points follow from that. Command, Shift and the inline editor are set on m_pPlatform and stay
 * set until a test resets them.
 */
#include "ControlTest.h"

#include "UI/Controls/DefaultControlCreators.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/ListBoxItem.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Keyboard.h"
#include "UI/WidgetCreatorTable.h"

#include <functional>
#include <string>

namespace hc::test {
namespace {

using UI::ListBox;

class ListBoxTest : public ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    m_pFrame->SetClientRect(UI::Rect(0, 399, 0, 299));
    UI::InstallDefaultControlCreators();
    m_pCanvas->GetWidgetCreators()->CopyScrollBarCreator(UI::GetDefaultWidgetCreators());
  }

  // A 200 x 90 list (five rows in view) at (10, 10) with the given number of rows "Row 0".."Row n-1".
  ListBox* MakeList(int rows)
  {
    ListBox* list = new ListBox(m_pFrame.get(), nullptr, String("List"));
    list->SetRect(10, 10, 200, 90);
    for (int i = 0; i < rows; ++i)
      list->AddItem(String("Row %1").Arg(i));
    // Connected after the rows are added, so the record starts with a filled list. Lists made in
    // one test write to the same m_signals.
    list->m_selectionChanged.Connect([this](const checked_value<unsigned int>& s) {
      m_signals.push_back(s.IsValid() ? std::to_string(s.GetValue()) : std::string("none"));
    });
    return list;
  }
  bool Key(ListBox* list, unsigned int key) { return list->OnKeyPress(key, 0, false); }
  static std::string Marks(const ListBox* list)
  {
    std::string out;
    for (size_t i = 0; i < list->GetItemCount(); ++i)
      out += list->IsItemSelected(static_cast<unsigned int>(i)) ? '1' : '0';
    return out;
  }
  std::string Signals() const
  {
    std::string out;
    for (const std::string& s : m_signals)
      out += (out.empty() ? "" : ",") + s;
    return out;
  }

  std::vector<std::string> m_signals;
};

TEST_F(ListBoxTest, RowsAreNamedAndStackedAtTheRowHeight)
{
  ListBox* list = MakeList(3);
  list->AddItem(String("First"), checked_value<unsigned int>(0));
  // The number in the name comes from the order of adding, not from the position: this row came
  // fourth and went to index 0, which also moves "Row 2" to index 3.
  EXPECT_EQ(list->GetItem(0)->GetName(), String("ListBoxItem 3"));
  EXPECT_EQ(list->GetItemText(0), String("First"));
  EXPECT_EQ(list->GetItem(1)->GetHeight(), 18);
  EXPECT_EQ(list->GetItem(0)->GetWindowType(), String("ListBox"));
  EXPECT_EQ(list->GetItem(9), nullptr);
  EXPECT_EQ(list->GetItemText(9), String(""));
  EXPECT_EQ(list->FindItem(String("Row 2")).GetValueOr(99), 3u);
  EXPECT_FALSE(list->FindItem(String("row 2")).IsValid());
  // Rows are 18 high, so y 19 lies in row 1; four rows end at 72, and y 74 below finds none.
  EXPECT_EQ(list->ItemAtPoint(UI::Point(5, 18 + 1)).GetValueOr(99), 1u);
  EXPECT_FALSE(list->ItemAtPoint(UI::Point(5, 4 * 18 + 2)).IsValid());
}

// Keys in single selection, from a given selection: the resulting selection and the signals.
TEST_F(ListBoxTest, KeyTable)
{
  // With five rows in view a page key moves by five and stops at the ends: 0 to 5, 7 to 2, 18 to
  // 19. With nothing selected, Up and End both go to row 0. A key that cannot move further still
  // returns true but sends no signal.
  struct Case
  {
    int rows;
    int selected; // -1: none
    unsigned int key;
    int expected;
    const char* signals;
  };
  const Case cases[] = {
    { 5, 4, UI::Keyboard::kKeyDown, 4, "" },     { 5, -1, UI::Keyboard::kKeyUp, 0, "0" },
    { 5, 1, UI::Keyboard::kKeyDown, 2, "2" },    { 5, 0, UI::Keyboard::kKeyLeft, 0, "" },
    { 20, 0, UI::Keyboard::kKeyPageDown, 5, "5" }, { 20, 18, UI::Keyboard::kKeyPageDown, 19, "19" },
    { 20, 7, UI::Keyboard::kKeyPageUp, 2, "2" }, { 20, 7, UI::Keyboard::kKeyHome, 0, "0" },
    { 20, 7, UI::Keyboard::kKeyEnd, 19, "19" },  { 20, -1, UI::Keyboard::kKeyEnd, 0, "0" },
    { 5, 2, UI::Keyboard::kKeyRight, 3, "3" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.rows << " rows, from " << c.selected << ", key " << c.key);
    ListBox* list = MakeList(c.rows);
    if (c.selected >= 0)
      list->Select(static_cast<unsigned int>(c.selected), true);
    // m_signals still holds the signals of earlier cases, so it is emptied just before the key
    // under test.
    m_signals.clear();
    EXPECT_TRUE(Key(list, c.key));
    EXPECT_EQ(list->GetSelection().GetValueOr(99), static_cast<unsigned int>(c.expected));
    EXPECT_EQ(Signals(), c.signals);
    // The selected row is in view after the key.
    EXPECT_TRUE(list->GetItem(static_cast<unsigned int>(c.expected))->IsVisible());
    delete list;
  }
  ListBox* empty = MakeList(0);
  EXPECT_FALSE(Key(empty, UI::Keyboard::kKeyDown));
  ListBox* list = MakeList(3);
  EXPECT_FALSE(Key(list, UI::Keyboard::kKeyReturn));
  list->SetScrollOnly(true);
  EXPECT_TRUE(Key(list, UI::Keyboard::kKeyDown));
  EXPECT_FALSE(list->GetSelection().IsValid());
}

// The selection stays with its row, not its index: "Row 2" goes from 2 to 3 on the insert at 0 and
// back to 2 when row 1 goes. Removing the selected row leaves none selected, and index 42 is
// ignored.
TEST_F(ListBoxTest, InsertAndRemoveKeepTheSelectedRow)
{
  ListBox* list = MakeList(5);
  list->Select(2, true);
  list->AddItem(String("New"), checked_value<unsigned int>(0));
  EXPECT_EQ(list->GetSelection().GetValueOr(99), 3u);
  list->RemoveItem(1);
  EXPECT_EQ(list->GetSelection().GetValueOr(99), 2u);
  EXPECT_EQ(list->GetItemText(2), String("Row 2"));
  list->RemoveItem(2);
  EXPECT_FALSE(list->GetSelection().IsValid());
  list->RemoveItem(42);
  EXPECT_EQ(list->GetItemCount(), 4u);
  list->Clear();
  EXPECT_EQ(list->GetItemCount(), 0u);
  EXPECT_TRUE(list->GetScrollView()->GetItems().empty());
}

// In multiple selection: Command toggles, Shift marks the range from the anchor, a plain click leaves
// only the clicked row (also when it is the current row).
TEST_F(ListBoxTest, MultipleSelectionClicks)
{
  ListBox* list = MakeList(5);
  list->SetMultipleSelection(true);
  // Aims at the middle of a row: the list starts at y 10, so row 1 is clicked at 10 + 18 + 9 = 37.
  auto click = [&](unsigned int row) { Mouse(UI::kMouseLeftDown, 20, 10 + 18 * static_cast<int>(row) + 9); };
  click(1);
  m_pPlatform->m_bCommandDown = true;
  click(3);
  EXPECT_EQ(Marks(list), "01010");
  // Toggling row 1 off still makes it the current row and the anchor, which gives the second "1"
  // among the signals and the start of the Shift range below.
  click(1);
  EXPECT_EQ(Marks(list), "00010");
  m_pPlatform->m_bCommandDown = false;
  m_pPlatform->m_bShiftDown = true;
  click(4);
  EXPECT_EQ(Marks(list), "01111");
  EXPECT_EQ(list->GetAnchor(), 1u);
  m_pPlatform->m_bShiftDown = false;
  click(4);
  EXPECT_EQ(Marks(list), "00001");
  EXPECT_EQ(Signals(), "1,3,1,4"); // the plain click on the current row marks but does not notify
  std::vector<unsigned int> indices;
  list->GetSelectedIndices(indices);
  EXPECT_EQ(indices, std::vector<unsigned int>({ 4 }));
}

// The Shift range starts at the row last clicked, wherever inserts and removals moved that row; once
// the row is gone the range starts at the top, as in a new list.
TEST_F(ListBoxTest, ShiftRangeAnchorFollowsItsRow)
{
  // marks is the state after a plain click on anchor, the change and a Shift click on shiftClick.
  // For "insert before", anchor 2 moves to 3, so the click on row 4 marks 3 and 4 of six rows. For
  // "remove the anchor's row" the anchor falls back to 0, and the click on row 1 marks 0 and 1.
  struct Case
  {
    const char* name;
    unsigned int anchor;
    std::function<void(ListBox*)> change;
    unsigned int shiftClick;
    const char* marks;
  };
  const Case cases[] = {
    { "insert before", 2, [](ListBox* l) { l->AddItem(String("New"), checked_value<unsigned int>(0)); }, 4,
      "000110" },
    { "insert after", 1, [](ListBox* l) { l->AddItem(String("New"), checked_value<unsigned int>(3)); }, 4,
      "011110" },
    { "remove before", 2, [](ListBox* l) { l->RemoveItem(0); }, 3, "0111" },
    { "remove after", 1, [](ListBox* l) { l->RemoveItem(3); }, 3, "0111" },
    { "remove the anchor's row", 2, [](ListBox* l) { l->RemoveItem(2); }, 1, "1100" },
    { "clear and refill", 3,
      [](ListBox* l) {
        l->Clear();
        for (int i = 0; i < 5; ++i)
          l->AddItem(String("Row %1").Arg(i));
      },
      1, "11000" },
  };
  auto click = [&](unsigned int row) { Mouse(UI::kMouseLeftDown, 20, 10 + 18 * static_cast<int>(row) + 9); };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ListBox* list = MakeList(5);
    list->SetMultipleSelection(true);
    click(c.anchor);
    c.change(list);
    m_pPlatform->m_bShiftDown = true;
    click(c.shiftClick);
    m_pPlatform->m_bShiftDown = false;
    EXPECT_EQ(Marks(list), c.marks);
    // The next list is put at the same spot, so this one must go first or it could take the
    // clicks.
    delete list;
  }
}

// An index past the rows selects nothing and leaves the selection as it was.
TEST_F(ListBoxTest, SelectPastTheRowsDoesNothing)
{
  ListBox* list = MakeList(5);
  list->Select(2, true);
  list->Select(99, true);
  EXPECT_EQ(list->GetSelection().GetValueOr(0), 2u);
  EXPECT_EQ(Marks(list), "00100");
}

// A press on the row already selected is silent by default; after SetReselectNotifies(true) the
// same press sends the row again. The clicks also give the list the focus.
TEST_F(ListBoxTest, ReclickNotifiesOnlyWhenAsked)
{
  ListBox* list = MakeList(3);
  Mouse(UI::kMouseLeftDown, 20, 10 + 18 + 9);
  Mouse(UI::kMouseLeftUp, 20, 10 + 18 + 9);
  Mouse(UI::kMouseLeftDown, 20, 10 + 18 + 9);
  EXPECT_EQ(Signals(), "1");
  list->SetReselectNotifies(true);
  Mouse(UI::kMouseLeftDown, 20, 10 + 18 + 9);
  EXPECT_EQ(Signals(), "1,1");
  EXPECT_EQ(m_pFrame->GetFocusedWindow(), list);
}

// A row someone still holds after its removal must neither show nor take clicks or edits meant for the
// row that took its place.
TEST_F(ListBoxTest, RemovedRowHeldElsewhereLeavesTheView)
{
  ListBox* list = MakeList(4);
  list->Select(1, true);
  std::vector<ListBox::ItemPtr> held;
  list->GetSelectedItems(held);
  ASSERT_EQ(held.size(), 1u);
  list->RemoveItem(1);
  EXPECT_FALSE(held[0]->IsVisible());
  EXPECT_FALSE(list->GetScrollView()->FindItem(held[0].get()).IsValid());
  EXPECT_EQ(list->GetScrollView()->GetItems().size(), 3u);
  // The click falls where the removed row was; "Row 2" has moved up to index 1 and must be the one
  // selected.
  Mouse(UI::kMouseLeftDown, 20, 10 + 18 + 9);
  EXPECT_EQ(list->GetSelection().GetValueOr(99), 1u);
  EXPECT_EQ(list->GetItemText(1), String("Row 2"));

  m_pPlatform->m_bInlineEditorAccepts = true;
  m_pPlatform->m_sInlineEditorText = String("Edited");
  std::vector<std::string> edits;
  list->m_itemTextEdited.Connect(
    [&](unsigned int i, const String& old) { edits.push_back(std::to_string(i) + ":" + old.c_str()); });
  list->EditItem();
  EXPECT_EQ(list->GetItemText(1), String("Edited"));
  EXPECT_EQ(held[0]->GetText(), String("Row 1"));
  list->EditItem(); // the same text again: no signal
  EXPECT_EQ(edits, std::vector<std::string>({ "1:Row 2" }));
  delete list;
  // The held row outlives the list too, so its parent pointer has to be null by now rather than
  // point at a deleted object.
  EXPECT_EQ(held[0]->m_pParent, nullptr);
}

// Heights of 0 and -3 leave 18 in place, and Page Down is still handled after them. A valid height
// reaches rows that already exist and the content size: 10 rows of 30 make 300.
TEST_F(ListBoxTest, RowHeightBelowOneIsRefused)
{
  ListBox* list = MakeList(10);
  list->SetRowHeight(0);
  list->SetRowHeight(-3);
  EXPECT_EQ(list->GetRowHeight(), 18);
  list->Select(0, true);
  EXPECT_TRUE(Key(list, UI::Keyboard::kKeyPageDown));
  list->SetRowHeight(30);
  EXPECT_EQ(list->GetItem(2)->GetHeight(), 30);
  EXPECT_EQ(list->GetScrollView()->GetContentSize().height, 300);
}

// Row 25 lies outside the five rows in view, so a click there needs the scroll first. Index 30 is
// one past the last row and adds no signal.
TEST_F(ListBoxTest, ClickItemScrollsTheRowIntoViewFirst)
{
  ListBox* list = MakeList(30);
  list->ClickItem(25);
  EXPECT_EQ(list->GetSelection().GetValueOr(99), 25u);
  EXPECT_EQ(Signals(), "25");
  list->ClickItem(30);
  EXPECT_EQ(Signals(), "25");
}

// Rows in view lie where their windows are; rows out of view at their pitch above or below the view.
TEST_F(ListBoxTest, ItemRectsFollowTheScrollingAlsoOutOfView)
{
  ListBox* list = MakeList(30);
  auto own = [list](unsigned int i) {
    const UI::Rect canvas = list->GetItem(i)->GetCanvasRect();
    const UI::Point at = list->GetCanvasPosition();
    return UI::Rect(canvas.left - at.x, canvas.right - at.x, canvas.top - at.y, canvas.bottom - at.y);
  };
  EXPECT_EQ(list->GetItemRect(1), own(1));
  const UI::Rect below = list->GetItemRect(25);
  // Rows 1 and 25 are 24 rows apart, so 24 * 18 = 432 pixels, although row 25 is out of view.
  EXPECT_EQ(below.top, own(1).top + 24 * 18);
  list->ScrollItemIntoView(checked_value<unsigned int>(25));
  EXPECT_EQ(list->GetItemRect(25), own(25));
  EXPECT_LT(list->GetItemRect(25).top, below.top);
  EXPECT_EQ(list->GetItemRect(1).top, own(25).top - 24 * 18);
  EXPECT_EQ(list->GetItemRect(30), UI::Rect(0, -1, 0, -1));
}

TEST_F(ListBoxTest, DoubleClickActivatesAndWheelSkipsTheFirstRow)
{
  ListBox* list = MakeList(3);
  std::vector<std::string> events;
  list->m_itemActivated.Connect([&](unsigned int i) { events.push_back("activate " + std::to_string(i)); });
  list->m_itemWheel.Connect([&](unsigned int i, float d) { events.push_back("wheel " + std::to_string(i) + " " + std::to_string(d)); });
  Mouse(UI::kMouseLeftDown, 20, 10 + 36 + 9);
  Mouse(UI::kMouseLeftDblClk, 20, 10 + 36 + 9);
  list->SetItemWheelEnabled(true);
  // Over row 0 the wheel is taken but reports no event. Over row 1 a delta of -240 is reported as
  // -240 / 120 = -2, and with 0x08 as the third argument the list does not take it.
  EXPECT_TRUE(list->OnMouseWheel(UI::Point(10, 5), 120, 0x18));
  EXPECT_TRUE(list->OnMouseWheel(UI::Point(10, 18 + 5), -240, 0x18));
  EXPECT_FALSE(list->OnMouseWheel(UI::Point(10, 18 + 5), 120, 0x08));
  EXPECT_EQ(events, std::vector<std::string>({ "activate 2", "wheel 1 -2.000000" }));
}

TEST_F(ListBoxTest, DimAfterSelectionAndToolTips)
{
  ListBox* list = MakeList(5);
  // Rows after the selected one get opacity 125: with row 2 selected, rows 3 and 4. Disabling row
  // 1 further down gives the same 125, though it comes before the selection.
  list->SetDimAfterSelection(true);
  list->Select(2, true);
  for (unsigned int i = 0; i < 5; ++i)
    EXPECT_EQ(list->GetItem(i)->m_uOpacity, i > 2 ? 125 : 255) << i;
  EXPECT_EQ(list->GetItem(0)->m_toolTipText, String());
  const String wide("A row text that is far too wide for a list only two hundred pixels across");
  list->SetItemText(0, wide);
  EXPECT_EQ(list->GetItem(0)->m_toolTipText, wide);
  // An override without a value makes the row's own text the tool tip even though that text fits;
  // without an override, as for row 0 at first, a fitting text has none.
  list->GetItem(1)->SetToolTipOverride(checked_value<String>());
  EXPECT_EQ(list->GetItem(1)->m_toolTipText, String("Row 1"));
  list->GetItem(1)->SetEnabled(false);
  EXPECT_EQ(list->GetItem(1)->m_uOpacity, 125);
}

TEST_F(ListBoxTest, ShownTextAndRowPixels)
{
  ListBox* list = MakeList(3);
  list->SetItemNumber(0, checked_value<int>(5));
  // The alpha is shown only for the swatch that is not opaque: 0x80 is 128, while 0xFF adds
  // nothing to the text of row 2.
  list->SetItemSwatch(1, checked_value<uint32>(0x80FF0000u));
  list->SetItemSwatch(2, checked_value<uint32>(0xFF00FF00u));
  EXPECT_EQ(list->GetItem(0)->GetShownText(), String("Row 0: 5"));
  EXPECT_EQ(list->GetItem(1)->GetShownText(), String("Row 1 [Alpha: 128]"));
  EXPECT_EQ(list->GetItem(2)->GetShownText(), String("Row 2"));
  list->Select(0, true);
  boost::shared_ptr<UI::DIBits> image = Paint(0xFF000000u);
  // Selected background: white at alpha 148 over black, inside the row at its right end.
  const uint32_t selected = PixelAt(*image, 10 + 190, 10 + 2) & 0xFFFFFFu;
  EXPECT_NEAR(static_cast<int>(selected & 0xFF), 148, 2);
  // Swatch of row 2: black outline at its left edge, solid green inside.
  EXPECT_EQ(PixelAt(*image, 10 + 4, 10 + 36 + 5) & 0xFFFFFFu, 0u);
  EXPECT_EQ(PixelAt(*image, 10 + 4 + 5, 10 + 36 + 5) & 0xFFFFFFu, 0x00FF00u);
  // Row 1 has no background.
  EXPECT_EQ(PixelAt(*image, 10 + 190, 10 + 18 + 2) & 0xFFFFFFu, 0u);
}

// Only the rows in view and the rows asked for have windows; a window asked for stays valid while its
// row exists, wherever the list scrolls, and every window carries its row's name and state.
TEST_F(ListBoxTest, RowWindowsAreMadeForRowsInViewAndRowsAskedFor)
{
  ListBox* list = MakeList(1000);
  EXPECT_EQ(list->GetScrollView()->GetItems().size(), 5u);
  UI::ListBoxItem* kept = list->GetItem(2);
  list->SetItemSwatch(700, checked_value<uint32>(0xFF00FF00u));
  list->Select(500, true);
  EXPECT_EQ(list->GetScrollView()->GetItems().size(), 7u); // five in view, row 2 and row 700
  EXPECT_FALSE(kept->IsVisible());
  EXPECT_EQ(kept->GetName(), String("ListBoxItem 2"));
  EXPECT_EQ(list->GetItem(2), kept);
  UI::ListBoxItem* shown = list->GetItem(500);
  EXPECT_TRUE(shown->m_bSelected);
  EXPECT_TRUE(shown->IsVisible());
  EXPECT_EQ(shown->GetName(), String("ListBoxItem 500"));
  EXPECT_EQ(list->GetItem(700)->m_swatchColor.GetValueOr(0), 0xFF00FF00u);
  // Texts changed while a row has no window reach the window made later.
  list->SetItemText(900, String("Changed"));
  // Selecting row 900 brings it in at the bottom of the view, so y 81, in the fifth row (72 to
  // 89), hits it.
  list->Select(900, true);
  EXPECT_EQ(list->GetItem(900)->GetText(), String("Changed"));
  EXPECT_EQ(list->ItemAtPoint(UI::Point(5, 90 - 9)).GetValueOr(0), 900u);
  EXPECT_EQ(Marks(list).find('1'), 900u);
  // Removing row 0 moves the later rows up by one, and their windows go along: row 2's window now
  // answers for index 1, and row 700's swatch for 699.
  list->RemoveItem(0);
  EXPECT_EQ(list->GetItem(1), kept);
  EXPECT_EQ(list->GetItem(699)->m_swatchColor.GetValueOr(0), 0xFF00FF00u);
  delete list;
}

// A million rows: added, selected, moved through by keys, painted and cleared with a few windows.
TEST_F(ListBoxTest, AMillionRows)
{
  const unsigned int count = 1000000;
  ListBox* list = MakeList(0);
  for (unsigned int i = 0; i < count; ++i)
    list->AddItem(String("Row number %1 of the list").Arg(i));
  // This Select records no signal; the two signals checked at the end come from the keys, End to
  // 999999 and Page Up five rows back to 999994.
  list->Select(3, true);
  EXPECT_TRUE(Key(list, UI::Keyboard::kKeyEnd));
  EXPECT_EQ(list->GetSelection().GetValueOr(0), count - 1);
  EXPECT_TRUE(Key(list, UI::Keyboard::kKeyPageUp));
  EXPECT_EQ(list->GetSelection().GetValueOr(0), count - 6);
  EXPECT_EQ(list->GetScrollView()->GetContentSize().height, static_cast<int>(count) * 18);
  Paint();
  EXPECT_LE(list->GetScrollView()->GetItems().size(), 6u);
  EXPECT_EQ(list->GetItem(count - 6)->GetName(), String("ListBoxItem %1").Arg(count - 6));
  EXPECT_EQ(list->FindItem(String("Row number 999999 of the list")).GetValueOr(0), count - 1);
  list->Clear();
  EXPECT_EQ(list->GetItemCount(), 0u);
  EXPECT_TRUE(list->GetScrollView()->GetItems().empty());
  EXPECT_EQ(Signals(), std::to_string(count - 1) + "," + std::to_string(count - 6));
}

// Listeners may delete the list from its signals.
TEST_F(ListBoxTest, ListenerDeletingTheListIsSafe)
{
  // The listener deletes the list while the click, and below the key press, is still being
  // handled. Code that runs in the list after the signal must therefore not touch its members, yet
  // OnKeyPress still has to return true.
  ListBox* list = MakeList(3);
  list->m_selectionChanged.Connect([&](const checked_value<unsigned int>&) { delete list; });
  Mouse(UI::kMouseLeftDown, 20, 10 + 9);
  ListBox* second = MakeList(3);
  second->Select(0, true);
  second->m_selectionChanged.Connect([&](const checked_value<unsigned int>&) { delete second; });
  EXPECT_TRUE(second->OnKeyPress(UI::Keyboard::kKeyDown, 0, false));
}

} // namespace
} // namespace hc::test
