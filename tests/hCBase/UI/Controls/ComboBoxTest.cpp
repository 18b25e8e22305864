/*
 * Drives the combo box and its drop-down list without a window system: key and mouse handlers are
 * called directly, and the platform, the host windows and the single display are fakes set up by
 * the fixture. The three user signals of a box are written to one log, so a test compares a string
 * to see which were sent and in what order; an empty log means the change did not count as the
 * user's. Screen positions come from the fake platform, so a test that depends on them sets them
 * by hand before the event that reads them. The later tests delete the box, its items or its
 * window in the middle of an operation.
 */
#include "ControlTest.h"

#include "Controller/EnumParam.h"
#include "FrameworkTestSupport.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/ComboBoxPopup.h"
#include "UI/Controls/DefaultControlCreators.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Controls/Text.h"
#include "UI/DisplayGeometry.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"
#include "UI/Keyboard.h"
#include "UI/PopupMenu.h"
#include "UI/WidgetCreatorTable.h"

#include <functional>
#include <string>

namespace hc::test {
namespace {

using UI::ComboBox;

// The key code that opens the list without any setting on the box; Return does so only after
// SetReturnOpens(true).
const unsigned int kActivate = 4096;

// An enum parameter of range 2..4 named A, B, C that records its gestures and writes.
class RecordingEnum : public Controller::EnumParam
{
public:
  // Logs before it compares, so a redundant write still shows in the log, while only a real change
  // emits the signal.
  void Set(const unsigned int& value) override
  {
    m_log.push_back("Set " + std::to_string(value));
    if (value == m_value)
      return;
    // Stored before the signal goes out, so a listener that calls Get sees the new value.
    m_value = value;
    m_valueChanged.Emit(m_value);
  }
  unsigned int Get() const override { return m_value; }
  // Item indices start at 0 and values at 2, so the item is the value minus 2: value 3 is item 1.
  std::pair<unsigned int, unsigned int> GetRange() const override { return { 2, 4 }; }
  unsigned int GetDefault() const override { return 2; }
  // 2 gives "A", 3 gives "B", 4 gives "C"; the value is not checked against the range.
  String GetValueName(unsigned int value) const override { return String(std::string(1, char('A' + value - 2)).c_str()); }
  // Records whether the parameter was already grabbed when the edit began, so a wrong order of
  // grab and begin shows up as a different log entry.
  void BeginEdit() override { m_log.push_back(IsGrabbed() ? "Begin" : "Begin ungrabbed"); }
  void EndEdit() override { m_log.push_back("End"); }

  // Starts in the middle of the range and off the default, so an initial selection of item 1 can
  // only come from reading the value.
  unsigned int m_value = 3;
  std::vector<std::string> m_log;
};

// The fixture of all box tests: a 400 by 300 frame on a display of 1280 by 1024 pixels. Rectangles
// are given as left, right, top, bottom with inclusive edges, hence 399 and 1023.
class ComboBoxTest : public ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    m_pFrame->SetClientRect(UI::Rect(0, 399, 0, 299));
    // Every host window made through the platform is a FakeHostWindow; the cast in Host() depends
    // on it.
    m_pPlatform->m_hostWindowFactory = [](UI::Canvas* canvas, const String& name, UI::Frame* frame,
                                          Util::ConfigFile* config) -> UI::Native::HostWindow* {
      return new FakeHostWindow(canvas, name, frame, config);
    };
    // The default table is filled first, because the canvas's own table then takes its scroll bar
    // and list creators from it.
    UI::InstallDefaultControlCreators();
    m_pCanvas->GetWidgetCreators()->CopyScrollBarCreator(UI::GetDefaultWidgetCreators());
    m_pCanvas->GetWidgetCreators()->CopyComboBoxPopupCreator(UI::GetDefaultWidgetCreators());
    UI::Native::SetDisplayLister([](std::vector<UI::Rect>& displays) {
      displays.push_back(UI::Rect(0, 1279, 0, 1023));
      return true;
    });
  }
  void TearDown() override
  {
    // The display lister is set globally and not per fixture, so it is put back to an empty one
    // here; otherwise later tests would still see this display.
    UI::Native::SetDisplayLister(UI::Native::DisplayLister());
    ControlTest::TearDown();
  }

  // Makes a box at (50, 40), 100 by 20, with the items "Item 0", "Item 1" and so on. Tests that
  // compute screen positions rely on these numbers. The signals are connected after the items are
  // added, so the log covers only what the test does.
  ComboBox* MakeBox(int items, const char* label = "")
  {
    ComboBox* box = new ComboBox(m_pFrame.get(), nullptr, String("Box"), String(label));
    box->SetRect(50, 40, 100, 20);
    for (int i = 0; i < items; ++i)
      box->AddItem(String("Item %1").Arg(i));
    Record(box);
    return box;
  }
  // All three signals share one log, which makes their order part of what is compared.
  void Record(ComboBox* box)
  {
    box->m_userChanged.Connect([this]() { m_log.push_back("changed"); });
    box->m_userSelected.Connect([this](unsigned int i) { m_log.push_back("selected " + std::to_string(i)); });
    box->m_userChangeDone.Connect([this]() { m_log.push_back("done"); });
  }
  FakeHostWindow* Host(ComboBox* box) { return static_cast<FakeHostWindow*>(box->GetPopupHostWindow()); }
  std::string Log() const
  {
    std::string out;
    for (const std::string& s : m_log)
      out += (out.empty() ? "" : ",") + s;
    return out;
  }

  std::vector<std::string> m_log;
};

// The box's own keys: wrapping steps as user choices, opening keys, keys it leaves alone.
TEST_F(ComboBoxTest, KeyTable)
{
  // Each row starts from a new box; -1 stands for no selection in both selected and expected, and
  // an empty log for no signals.
  struct Case
  {
    int items;
    int selected; // -1: none
    unsigned int key;
    bool handled;
    int expected;
    const char* log;
  };
  // Down from item 2 of 3 wraps to 0 and Up from 0 wraps to 2, but Up without a selection gives 0,
  // not the last item. With one item the step lands where it started: the key is handled, yet
  // nothing is signalled.
  const Case cases[] = {
    { 3, 2, UI::Keyboard::kKeyDown, true, 0, "changed,selected 0,done" },
    { 3, 0, UI::Keyboard::kKeyUp, true, 2, "changed,selected 2,done" },
    { 3, -1, UI::Keyboard::kKeyUp, true, 0, "changed,selected 0,done" },
    { 3, 1, UI::Keyboard::kKeyRight, true, 2, "changed,selected 2,done" },
    { 1, 0, UI::Keyboard::kKeyDown, true, 0, "" },
    { 0, -1, UI::Keyboard::kKeyDown, true, -1, "" },
    { 3, 1, UI::Keyboard::kKeyEscape, false, 1, "" },
    { 3, 1, UI::Keyboard::kKeyReturn, false, 1, "" },
    { 3, 1, UI::Keyboard::kKeyTab, false, 1, "" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.items << " items from " << c.selected << ", key " << c.key);
    ComboBox* box = MakeBox(c.items);
    if (c.selected >= 0)
      box->SetSelection(checked_value<unsigned int>(static_cast<unsigned int>(c.selected)));
    // The log belongs to the fixture and still holds the entries of the previous row.
    m_log.clear();
    EXPECT_EQ(box->OnKeyPress(c.key, 0, false), c.handled);
    // No selection becomes -1u and, cast to int, the -1 of the table.
    EXPECT_EQ(static_cast<int>(box->GetSelection().GetValueOr(-1u)), c.expected);
    EXPECT_EQ(Log(), c.log);
    EXPECT_FALSE(box->IsPopupOpen());
    delete box;
  }
  ComboBox* box = MakeBox(3);
  EXPECT_TRUE(box->OnKeyPress(kActivate, 0, false));
  EXPECT_TRUE(box->IsPopupOpen());
  // Closed first, so that the open list seen below can only be the work of Return, a key the table
  // above shows as unhandled by default.
  box->GetPopup()->Close();
  box->SetReturnOpens(true);
  EXPECT_TRUE(box->OnKeyPress(UI::Keyboard::kKeyReturn, 0, false));
  EXPECT_TRUE(box->IsPopupOpen());
}

// Binding: items from the value names, the selection from the value, a user's choice as one gesture
// before the three signals.
TEST_F(ComboBoxTest, BoundEnumParameter)
{
  RecordingEnum param;
  ComboBox* box = new ComboBox(m_pFrame.get(), nullptr, String("Bound"), String(""), &param);
  Record(box);
  EXPECT_EQ(box->GetItemTexts(), std::vector<String>({ String("A"), String("B"), String("C") }));
  EXPECT_EQ(box->GetSelection().GetValueOr(9), 1u);
  EXPECT_EQ(box->GetText(), String("B"));
  // Also written to the parameter's log, so that one sequence shows the signal coming after the
  // end of the edit.
  box->m_userChanged.Connect([&]() { param.m_log.push_back("changed"); });
  param.m_log.clear();
  EXPECT_TRUE(box->OnKeyPress(UI::Keyboard::kKeyDown, 0, false));
  // Down goes from item 1 to item 2, written as value 2 + 2 = 4. "Begin" rather than "Begin
  // ungrabbed" shows that the grab came first.
  EXPECT_EQ(param.m_log, std::vector<std::string>({ "Begin", "Set 4", "End", "changed" }));
  EXPECT_EQ(Log(), "changed,selected 2,done");
  m_log.clear();
  // A change from the parameter's side moves the selection to item 0 but is no choice of the user,
  // so the box's log stays empty.
  param.Set(2);
  EXPECT_EQ(box->GetSelection().GetValueOr(9), 0u);
  EXPECT_EQ(Log(), "");
  // Option-click restores the default item (value 2 is item 0): already selected, nothing happens.
  m_pPlatform->m_bOptionDown = true;
  box->OnLeftDown(UI::Point(5, 5), 0);
  EXPECT_EQ(Log(), "");
  // Moves the box off the default, so the next Option-click has something to restore and sends the
  // signals.
  box->SetSelection(checked_value<unsigned int>(2));
  box->OnLeftDown(UI::Point(5, 5), 0);
  EXPECT_EQ(Log(), "changed,selected 0,done");
  // The box is bound to a local parameter and must go before it.
  delete box;
}

// SelectByValue and SetValueText set the box silently; SelectItemByText counts as a user's choice
// and sends the three signals when the selection changes.
TEST_F(ComboBoxTest, ValueAndTextSelectors)
{
  ComboBox* box = MakeBox(0);
  box->SetItems({ String("1"), String("2"), String("3") });
  // 2.5 matches no item, so the selection is dropped and the number itself becomes the text.
  box->SelectByValue(2.5f);
  EXPECT_FALSE(box->GetSelection().IsValid());
  EXPECT_EQ(box->GetText(), String("2.5"));
  box->SelectByValue(2.0f);
  EXPECT_EQ(box->GetSelection().GetValueOr(9), 1u);
  box->SelectByValue(3.0f);
  box->SetValueText(String("7"));
  EXPECT_EQ(box->GetText(), String("7"));
  EXPECT_EQ(box->GetValue().GetValueOr(0), 7.0f);
  // Text that cannot be read as a number is ignored, and the 7 stays.
  box->SetValueText(String("x"));
  EXPECT_EQ(box->GetText(), String("7"));
  // An item may carry a value its text does not show: 9.5 finds "named" through that value.
  box->AddItem(String("named"), checked_value<float>(9.5f));
  box->SelectByValue(9.5f);
  EXPECT_EQ(box->GetText(), String("named"));
  EXPECT_EQ(box->GetValue().GetValueOr(0), 9.5f);
  EXPECT_EQ(Log(), "");

  box->SetItems({ String(""), String("xaBc"), String("ab") });
  // The search ignores case and takes the first item containing the text, so "AB" finds "xaBc" at
  // 1 before "ab" at 2.
  EXPECT_TRUE(box->SelectItemByText(String("AB")));
  EXPECT_EQ(box->GetSelection().GetValueOr(9), 1u);
  EXPECT_FALSE(box->SelectItemByText(String("zz")));
  EXPECT_EQ(Log(), "changed,selected 1,done");
  // A listener that selects again from inside the signal: "ab" is first found in "xaBc", the row
  // just selected, so the call succeeds without starting a second round of signals.
  box->m_userChanged.Connect([&]() { EXPECT_TRUE(box->SelectItemByText(String("ab"))); });
  m_log.clear();
  box->SetSelection(checked_value<unsigned int>(2));
  box->SelectItemByText(String("AB"));
  EXPECT_EQ(box->GetSelection().GetValueOr(9), 1u);
  EXPECT_EQ(Log(), "changed,selected 1,done");
}

// Accepted in-place edits, with and without a numeric range.
TEST_F(ComboBoxTest, InPlaceEditTable)
{
  // Done tells whether m_userChangeDone was sent; in these rows that takes both a range and a
  // typed number.
  struct Case
  {
    bool range;
    const char* typed;
    int selected; // -1: none
    const char* text;
    bool done;
  };
  // With the range 0 to 100, "500" is clamped to 100, which is item 3, and "-4" to 0, which is no
  // item and is shown as "0.0". "25" lies in the range but matches no item, so it stays as free
  // text. "abc" is no number and leaves item 0 selected. Without a range any text is taken as it
  // is.
  const Case cases[] = {
    { false, "20", 1, "20", false },   { false, "new", -1, "new", false }, { true, "30", 2, "30", true },
    { true, "25", -1, "25", true },    { true, "500", 3, "100", true },   { true, "-4", -1, "0.0", true },
    { true, "abc", 0, "10", false },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.typed);
    // Gives the box a text area 61 pixels wide, so the press at (10, 10) starts an edit instead of
    // opening the list.
    class EditableBox : public ComboBox
    {
    public:
      using ComboBox::ComboBox;
      UI::Rect GetEditableTextRect() override { return UI::Rect(0, 60, 0, 19); }
    };
    EditableBox* box = new EditableBox(m_pFrame.get(), nullptr, String("Edit"), String(""));
    box->SetItems({ String("10"), String("20"), String("30"), String("100") });
    box->SetSelection(checked_value<unsigned int>(0));
    if (c.range)
      box->SetRange(0.0f, 100.0f);
    box->SetEditable(true);
    bool done = false;
    std::string edited;
    box->m_userChangeDone.Connect([&]() { done = true; });
    box->m_textEdited.Connect([&](const String& t) { edited = t.c_str(); });
    // The fake editor accepts the typed text during the press, so the results can be checked as
    // soon as OnLeftDown returns.
    m_pPlatform->m_bInlineEditorAccepts = true;
    m_pPlatform->m_sInlineEditorText = String(c.typed);
    EXPECT_TRUE(box->OnLeftDown(UI::Point(10, 10), 0));
    // The signal carries the text as typed, also where the box then clamps or rejects it.
    EXPECT_EQ(edited, c.typed);
    EXPECT_EQ(static_cast<int>(box->GetSelection().GetValueOr(-1u)), c.selected);
    EXPECT_EQ(box->GetText(), String(c.text));
    EXPECT_EQ(done, c.done);
    EXPECT_FALSE(box->IsPopupOpen());
    box->SetEditable(false);
    EXPECT_FALSE(box->IsCursorTimerRunning());
    box->SetEditable(true);
    // Turning editing on twice must leave the cursor timer running; the box is then deleted with
    // the timer still active.
    box->SetEditable(true);
    EXPECT_TRUE(box->IsCursorTimerRunning());
    delete box;
  }
}

// The selection follows the item, not the index, and none of these calls counts as the user's.
// Inserting at 0 moves "Item 1" from index 1 to 2, and removing index 0 brings it back to 1.
// Removing the selected item leaves no selection.
TEST_F(ComboBoxTest, ItemOperationsKeepTheSelectedItem)
{
  ComboBox* box = MakeBox(3);
  box->SetSelection(checked_value<unsigned int>(1));
  box->InsertItem(0, String("First"));
  EXPECT_EQ(box->GetText(), String("Item 1"));
  // Index 9 lies past the end of the four items, so nothing is inserted.
  box->InsertItem(9, String("Nowhere"));
  EXPECT_EQ(box->GetItemCount(), 4u);
  box->RemoveItem(0);
  EXPECT_EQ(box->GetSelection().GetValueOr(9), 1u);
  box->SetItem(1, String("Renamed"));
  EXPECT_EQ(box->GetText(), String("Renamed"));
  box->RemoveItem(1);
  EXPECT_FALSE(box->GetSelection().IsValid());
  box->SetFreeText(String("free"));
  EXPECT_EQ(box->GetText(), String("free"));
  box->SetSelection(checked_value<unsigned int>(7));
  EXPECT_FALSE(box->GetSelection().IsValid());
  // Clearing the items also clears the free text.
  box->ClearItems();
  EXPECT_EQ(box->GetText(), String());
  EXPECT_EQ(Log(), "");
}

// Twelve items in a box of height 20: a list 240 high in a 150-pixel view with its bar, already on the
// first opening, the selected last row in view.
TEST_F(ComboBoxTest, FirstOpeningFitsTheBarAndShowsTheSelection)
{
  ComboBox* box = MakeBox(12);
  box->SetSelection(checked_value<unsigned int>(11));
  box->OpenPopup(UI::Point(5, 5), false);
  UI::ComboBoxPopup* list = box->GetPopup();
  ASSERT_TRUE(list->IsOpen());
  EXPECT_EQ(list->GetHeight(), 240);
  EXPECT_EQ(box->GetPopupScrollView()->GetHeight(), 150);
  ASSERT_TRUE(box->GetPopupScrollBarWidth().IsValid());
  // The list is as wide as the widest text plus 8, the bar and 4 more pixels, but never narrower
  // than the box. The bar's width has to be known at the first opening already.
  EXPECT_EQ(list->GetWidth(), std::max(100, box->GetWidestItemWidth() + 8 + box->GetPopupScrollBarWidth().GetValue() + 4));
  EXPECT_EQ(list->GetHighlightedItem().GetValueOr(99), 11u);
  // Twelve rows of 20 make 240 pixels; with 150 in view the last row shows at offset 90, the
  // furthest the list scrolls.
  EXPECT_EQ(box->GetPopupScrollView()->GetOffset().y, 240 - 150);
  EXPECT_EQ(Host(box)->GetTitle(), String("Box Popup"));
  EXPECT_EQ(list->GetName(), String("Box Popup"));
  EXPECT_EQ(m_pPlatform->CallCount("MakePopupWindow"), 1u);
  // The list has the focus within its own frame, which is what brings key presses to it.
  EXPECT_EQ(box->GetPopupHostWindow()->GetFrame()->GetFocusedWindow(), list);

  // Keys move the highlight, wrapping, and keep it in view; the first Down wraps to row 0.
  EXPECT_TRUE(list->OnKeyPress(UI::Keyboard::kKeyDown, 0, false));
  EXPECT_EQ(list->GetHighlightedItem().GetValueOr(99), 0u);
  EXPECT_EQ(box->GetPopupScrollView()->GetOffset().y, 0);
  EXPECT_TRUE(list->OnKeyPress(UI::Keyboard::kKeyUp, 0, false));
  EXPECT_EQ(list->GetHighlightedItem().GetValueOr(99), 11u);
  EXPECT_FALSE(list->OnKeyPress(UI::Keyboard::kKeyTab, 0, false));
  EXPECT_EQ(Log(), "");
  // Row 11 was selected already, yet choosing it in the list sends all three signals, unlike a key
  // step in the box that ends on the same item.
  EXPECT_TRUE(list->OnKeyPress(UI::Keyboard::kKeyReturn, 0, false));
  EXPECT_EQ(Log(), "changed,selected 11,done");
  EXPECT_FALSE(list->IsOpen());
  // The box's window becomes key again and the focus handed back lands on the box.
  m_pPlatform->m_pKeyWindowView = &m_nativeView;
  m_pFrame->RestorePendingFocus();
  EXPECT_EQ(m_pFrame->GetFocusedWindow(), box);
}

TEST_F(ComboBoxTest, NarrowItemsGiveTheBoxWidthAndTheListOpensAboveNearTheBottom)
{
  ComboBox* box = MakeBox(3);
  box->SetRect(50, 280, 100, 20);
  // Puts the top of the box at screen row 1000. Below it the list of 60 pixels would start at 1019
  // and end at 1078, past the display's last row 1023, so it opens above and ends at 998.
  m_pPlatform->m_frameScreenPosition = UI::Point(0, 1000 - 280);
  box->OpenPopup(UI::Point(5, 5), false);
  const UI::Rect rect = Host(box)->GetWindowRect();
  EXPECT_EQ(rect.right - rect.left + 1, 100);
  EXPECT_EQ(rect.bottom - rect.top + 1, 60);
  EXPECT_EQ(rect.bottom, 1000 - 2);
  // A press on the box closes the list; a press while its window is closing does not reopen it.
  box->OnLeftDown(UI::Point(5, 5), 0);
  EXPECT_FALSE(box->IsPopupOpen());
  // Set by hand to imitate a window that is still going away; a press in that state must not bring
  // the list back.
  box->GetPopupHostWindow()->m_bClosing = true;
  box->OnLeftDown(UI::Point(5, 5), 0);
  EXPECT_FALSE(box->IsPopupOpen());
}

// The window is destroyed by closing: the next opening makes it anew instead of moving nothing.
TEST_F(ComboBoxTest, ReopeningAfterTheWindowWentMakesItAnew)
{
  ComboBox* box = MakeBox(3);
  box->OpenPopup(UI::Point(5, 5), false);
  box->GetPopup()->OnKeyPress(UI::Keyboard::kKeyEscape, 0, false);
  EXPECT_EQ(Log(), "");
  // Escape only asks for the window to be closed later; Destroy on the next line plays that later
  // moment.
  EXPECT_EQ(Host(box)->m_calls.back(), "CloseLater");
  Host(box)->Destroy(true);
  box->OpenPopup(UI::Point(5, 5), false);
  EXPECT_NE(box->GetPopupHostWindow()->GetNativeView(), nullptr);
  // The host object outlives its native window, so its call log counts both creations.
  EXPECT_EQ(std::count(Host(box)->m_calls.begin(), Host(box)->m_calls.end(), "CreateNativeWindow"), 2);
  // This time the native window is not destroyed, so the next opening reuses it: the count stays
  // at 2 and the window is placed with SetWindowRect.
  box->GetPopup()->Close();
  box->OpenPopup(UI::Point(5, 5), false);
  EXPECT_EQ(std::count(Host(box)->m_calls.begin(), Host(box)->m_calls.end(), "CreateNativeWindow"), 2);
  // Compares only the start of each entry, so whatever follows the call's name does not matter.
  EXPECT_NE(std::find_if(Host(box)->m_calls.rbegin(), Host(box)->m_calls.rend(),
                         [](const std::string& c) { return c.rfind("SetWindowRect", 0) == 0; }),
            Host(box)->m_calls.rend());
}

// Press, drag three pixels into the list and release: the row under the mouse is chosen. A press and
// release without a drag leaves the list open for a second click.
TEST_F(ComboBoxTest, PressDragRelease)
{
  ComboBox* box = MakeBox(5);
  EXPECT_TRUE(box->OnLeftDown(UI::Point(10, 10), 0));
  ASSERT_TRUE(box->IsPopupOpen());
  EXPECT_EQ(m_pFrame->GetMouseCapture(), box);
  // One pixel from the press is less than the three that make a drag, so the release chooses
  // nothing.
  EXPECT_TRUE(box->OnLeftUp(UI::Point(10, 11), 0));
  EXPECT_TRUE(box->IsPopupOpen());
  EXPECT_EQ(Log(), "");
  box->GetPopup()->Close();

  box->OnLeftDown(UI::Point(10, 10), 0);
  const UI::Rect hostRect = Host(box)->GetWindowRect();
  // The fake platform has to be told where the list's frame is on the screen, and the rectangle is
  // known only after the opening.
  m_pPlatform->m_frameScreenPositions[box->GetPopupHostWindow()->GetFrame()] = UI::Point(hostRect.left, hostRect.top);
  const UI::Point overRow2(10, 19 + 2 * 20 + 10); // the list starts on the box's last pixel row
  // The same point in screen coordinates: (50 + 10, 40 + 69) = (60, 109), which is 50 pixels down
  // the list and so in the middle of row 2.
  m_pPlatform->m_mousePosition = UI::Point(50 + overRow2.x, 40 + overRow2.y);
  // The box holds the capture, so the drag arrives at the box even while the mouse is over the
  // list.
  EXPECT_TRUE(box->OnMouseMove(overRow2, 0));
  EXPECT_EQ(box->GetPopup()->GetHighlightedItem().GetValueOr(99), 2u);
  EXPECT_TRUE(box->OnLeftUp(overRow2, 0));
  EXPECT_EQ(Log(), "changed,selected 2,done");
  EXPECT_FALSE(box->IsPopupOpen());
  EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);
  EXPECT_FALSE(box->GetPopup()->ItemAtPoint(UI::Point(5, 0)).IsValid());
}

// The mouse has moved since the list opened once it is three pixels away, however far it went.
TEST_F(ComboBoxTest, MoveSinceOpeningGoesByDistance)
{
  struct Case
  {
    int dx;
    int dy;
    bool moved;
  };
  // (2, 2) is about 2.8 pixels away and does not count, while exactly 3 does. The squares of 50000
  // and 40000, at 2.5 and 3.2 billion in sum, exceed a 32-bit int.
  const Case cases[] = { { 2, 2, false }, { 3, 0, true }, { 0, -3, true }, { 50000, 0, true }, { -40000, 40000, true } };
  ComboBox* box = MakeBox(5);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    box->OpenPopup(UI::Point(5, 5), false);
    ASSERT_TRUE(box->IsPopupOpen());
    // The box's origin plus the opening point plus the offset, in screen coordinates. Closing at
    // the end of each row makes the next one measure from a new opening.
    m_pPlatform->m_mousePosition = UI::Point(50 + 5 + c.dx, 40 + 5 + c.dy);
    EXPECT_EQ(box->HasMouseMovedSinceOpen(), c.moved);
    box->GetPopup()->Close();
  }
}

// A choice past the items (the rows went while the list was open) chooses nothing.
TEST_F(ComboBoxTest, StaleChoiceAndRemovalWhileOpen)
{
  ComboBox* box = MakeBox(5);
  box->SetSelection(checked_value<unsigned int>(4));
  box->OpenPopup(UI::Point(5, 5), false);
  // The removed row was both selected and highlighted, so both are dropped while the list stays in
  // use.
  box->RemoveItem(4);
  EXPECT_FALSE(box->GetSelection().IsValid());
  EXPECT_FALSE(box->GetPopup()->GetHighlightedItem().IsValid());
  box->GetPopup()->ChooseItem(4);
  // Emitted directly, past the checks of the list, so the box itself has to turn down an index it
  // has no item for.
  box->GetPopup()->m_itemChosen.Emit(-1);
  EXPECT_EQ(Log(), "");
  box->ClearItems();
  box->GetPopup()->ChooseItemAtPoint(UI::Point(5, 25));
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(box->IsPopupOpen());
}

// The label lives beside the box and names it as its tooltip source: it goes with the box, also while
// the list is open.
TEST_F(ComboBoxTest, LabelAndDeletionWhileOpen)
{
  UI::Window* parent = new UI::Window(m_pFrame.get(), nullptr, String("Parent"));
  parent->SetRect(0, 0, 400, 300);
  ComboBox* box = new ComboBox(m_pFrame.get(), parent, String("Box"), String("Choose"));
  box->SetRect(100, 40, 100, 20);
  UI::Text* label = box->GetLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetName(), String("Box Label Text"));
  EXPECT_EQ(label->m_pToolTipSource, box);
  // The box starts at x 100; a gap of 3 pixels and the inclusive right edge put the label's last
  // column at 96.
  EXPECT_EQ(label->GetRect().right, 100 - 3 - 1);
  EXPECT_EQ(box->GetLabelText(), String("Choose"));
  box->AddItem(String("One"));
  // Opened by a press, so the box also holds the mouse capture when it is deleted; the capture
  // must not be left pointing at it.
  box->OnLeftDown(UI::Point(5, 5), 0);
  ASSERT_TRUE(box->IsPopupOpen());
  const size_t children = parent->GetChildCount();
  delete box;
  // The box and its label are both children of the parent, hence two fewer.
  EXPECT_EQ(parent->GetChildCount(), children - 2);
  EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);
}

// Bad input: malformed UTF-8 and very long names draw, an empty box opens nothing, and a huge list
// opens, selects, paints and clears (the million-item figures are the benchmark's).
TEST_F(ComboBoxTest, BadAndHugeInput)
{
  ComboBox* empty = MakeBox(0);
  empty->OpenPopup(UI::Point(5, 5), false);
  EXPECT_FALSE(empty->IsPopupOpen());
  // The press counts as handled although there is nothing to open.
  EXPECT_TRUE(empty->OnLeftDown(UI::Point(5, 5), 0));
  EXPECT_FALSE(empty->IsPopupOpen());
  empty->RemoveItem(0);
  empty->SetItem(3, String("x"));
  empty->SetSelection(checked_value<unsigned int>(0));
  EXPECT_FALSE(empty->GetSelection().IsValid());

  ComboBox* box = MakeBox(0);
  // 0xC3 starts a two-byte sequence that 0x28 does not continue, and 0xFF never occurs in UTF-8.
  box->AddItem(String("bad \xC3\x28 \xFF bytes"));
  box->AddItem(String(std::string(5000, 'W').c_str()));
  box->SetSelection(checked_value<unsigned int>(0));
  box->OpenPopup(UI::Point(5, 5), false);
  ASSERT_TRUE(box->IsPopupOpen());
  // Too wide for the display: the window is squeezed onto it.
  const UI::Rect rect = Host(box)->GetWindowRect();
  EXPECT_LE(rect.right - rect.left + 1, 1280);
  Paint();
  box->GetPopup()->Close();
  delete box;

  ComboBox* huge = MakeBox(0);
  const int count = 100000;
  for (int i = 0; i < count; ++i)
    huge->AddItem(String("Item %1").Arg(i));
  // With the last row selected, a single Down wraps from the far end to row 0 and has to scroll
  // all the way back to the top.
  huge->SetSelection(checked_value<unsigned int>(count - 1));
  huge->OpenPopup(UI::Point(5, 5), false);
  ASSERT_TRUE(huge->IsPopupOpen());
  EXPECT_EQ(huge->GetPopup()->GetHighlightedItem().GetValueOr(0), static_cast<unsigned int>(count - 1));
  EXPECT_TRUE(huge->GetPopup()->OnKeyPress(UI::Keyboard::kKeyDown, 0, false));
  EXPECT_EQ(huge->GetPopup()->GetHighlightedItem().GetValueOr(9), 0u);
  EXPECT_EQ(huge->GetPopupScrollView()->GetOffset().y, 0);
  Paint();
  huge->GetPopup()->Close();
  huge->ClearItems();
  EXPECT_EQ(huge->GetItemCount(), 0u);
}

// The list's width follows the widest text through every change of the items.
TEST_F(ComboBoxTest, WidestTextIsKeptAsItemsChange)
{
  ComboBox* box = MakeBox(0);
  for (const char* text : { "ab", "abcdefgh", "abcd" })
    box->AddItem(String(text));
  // Measures with the font in use at the time of the call, so the expected widths follow the font
  // change further down.
  auto width = [&](const char* text) { return Font0().GetStringWidth(String(text)); };
  EXPECT_EQ(box->GetWidestItemWidth(), width("abcdefgh"));
  box->AddItem(String("WWWWWWWWWW"));
  EXPECT_EQ(box->GetWidestItemWidth(), width("WWWWWWWWWW"));
  // The widest item goes, so the width must fall back to the next widest text, "abcdefgh".
  box->RemoveItem(3);
  EXPECT_EQ(box->GetWidestItemWidth(), width("abcdefgh"));
  box->SetItem(1, String("a"));
  EXPECT_EQ(box->GetWidestItemWidth(), width("abcd"));
  box->InsertItem(0, String("abcdef"));
  EXPECT_EQ(box->GetWidestItemWidth(), width("abcdef"));
  box->SetItems({ String("x"), String("xyz") });
  EXPECT_EQ(box->GetWidestItemWidth(), width("xyz"));
  box->ClearItems();
  EXPECT_EQ(box->GetWidestItemWidth(), 0);
  box->AddItem(String("abcd"));
  // A new font 0 is measured afresh.
  UI::FontDescription description;
  description.m_sFontName = String("Arial");
  description.m_fPointSize = 20.0f;
  description.m_nAntialias = 1;
  m_pCanvas->SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(m_pCanvas.get(), description)));
  // "ab" is narrower than "abcd", so the result is right only if "abcd" too is measured again with
  // the new font.
  box->AddItem(String("ab"));
  EXPECT_EQ(box->GetWidestItemWidth(), width("abcd"));
  delete box;
}

// The native menu stands in for the list: it lists the items as they are at each opening with the
// selected one checked, and its choice is the user's. Its loop may run anything, also the box's deletion.
TEST_F(ComboBoxTest, NativeMenu)
{
  // Stands in for the system's menu: it records the texts and the checked index, and TrackPopup
  // runs a function of the test in place of the menu's loop, whose result is the user's choice.
  class RecordingMenu : public UI::Native::PopupMenu
  {
  public:
    void SetItemText(unsigned int, const String&) override {}
    void EnableItem(unsigned int, bool) override {}
    void CheckItem(unsigned int index, bool checked) override
    {
      // Unchecking is not recorded, so m_checked keeps the last index that was checked.
      if (checked)
        m_checked = index;
    }
    void SetItemShortcut(unsigned int, bool, bool, bool, bool, uint16_t, const boost::shared_ptr<void>&) override {}
    void ClearItemShortcut(unsigned int) override {}
    void Clear() override { m_texts.clear(); }
    checked_value<unsigned int> TrackPopup(void*, const UI::Point&) override
    {
      // The box owns the menu: what runs here may delete both.
      const std::function<checked_value<unsigned int>()> track = m_track;
      return track();
    }
    Signal<>* AppendItem(bool, const String& text, bool, int, int, boost::shared_ptr<UI::Native::PopupMenu>,
                         checked_value<unsigned int>, checked_value<int>) override
    {
      m_texts.push_back(text.c_str());
      return nullptr;
    }
    std::vector<std::string> m_texts;
    checked_value<unsigned int> m_checked;
    std::function<checked_value<unsigned int>()> m_track;
  };
  RecordingMenu* menu = nullptr;
  // Hands the test the menu that the box creates; it must be in place before SetUseNativeMenu,
  // which asks for one.
  m_pPlatform->m_popupMenuFactory = [&]() { return menu = new RecordingMenu(); };
  ComboBox* box = MakeBox(2);
  box->SetUseNativeMenu(true);
  ASSERT_NE(menu, nullptr);
  // The items change after the menu was made, so it shows the right texts only if it is filled
  // again at the opening.
  box->AddItem(String("Added"));
  box->RemoveItem(0);
  box->SetSelection(checked_value<unsigned int>(1));
  menu->m_track = [&]() {
    EXPECT_EQ(menu->m_texts, std::vector<std::string>({ "Item 1", "Added" }));
    EXPECT_EQ(menu->m_checked.GetValueOr(9), 1u);
    return checked_value<unsigned int>(0);
  };
  EXPECT_TRUE(box->OnKeyPress(kActivate, 0, false));
  EXPECT_EQ(Log(), "changed,selected 0,done");
  EXPECT_FALSE(box->IsPopupOpen());

  // The box is deleted inside the loop and a choice is still returned; the choice must be dropped,
  // so the log keeps only the round from before.
  menu->m_track = [&]() {
    delete box;
    return checked_value<unsigned int>(1);
  };
  EXPECT_TRUE(box->OnKeyPress(kActivate, 0, false));
  EXPECT_EQ(Log(), "changed,selected 0,done");
}

TEST_F(ComboBoxTest, ListenerDeletingTheBoxIsSafe)
{
  ComboBox* box = MakeBox(3);
  // Deletes the box from a signal that starts in the list's own key handler, so both go while that
  // handler is still running and has yet to return true.
  box->m_userSelected.Connect([&](unsigned int) { delete box; });
  box->OpenPopup(UI::Point(5, 5), false);
  // Nothing is selected, so the first Down highlights row 0 and gives Return something to choose.
  box->GetPopup()->OnKeyPress(UI::Keyboard::kKeyDown, 0, false);
  EXPECT_TRUE(box->GetPopup()->OnKeyPress(UI::Keyboard::kKeyReturn, 0, false));
  ComboBox* second = MakeBox(3);
  // The same through the box's own key, deleted at the first of the three signals, with two still
  // to come.
  second->m_userChanged.Connect([&]() { delete second; });
  EXPECT_TRUE(second->OnKeyPress(UI::Keyboard::kKeyDown, 0, false));
}

} // namespace
} // namespace hc::test
