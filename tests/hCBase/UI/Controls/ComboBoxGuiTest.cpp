// The combo box over the real window system: its list in a window of its own under the virtual display,
// opened, chosen from and dismissed with XTest input; what the user sees is read back from the X server.
#include "ControlGuiFixture.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/ComboBoxPopup.h"
#include "UI/Controls/ScrollView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace gui = hc::test::gui;

// A plain window of the host that counts the presses it gets.
class PressCounter : public UI::Window
{
public:
  using UI::Window::Window;
  bool OnLeftDown(const UI::Point&, unsigned int) override
  {
    ++m_nPresses;
    return true;
  }
  int m_nPresses = 0;
};

class ComboBoxGuiTest : public hc::test::ControlGuiTest
{
protected:
  static constexpr int kBoxX = 20;
  static constexpr int kBoxY = 30;
  static constexpr int kRow = 20; // the box's height, the list's row height

  void SetUp() override
  {
    ControlGuiTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_pBox = new UI::ComboBox(GetFrame(), nullptr, String("Box"), String(""));
    m_pBox->SetRect(kBoxX, kBoxY, 120, kRow);
    for (int i = 0; i < 12; ++i)
      m_pBox->AddItem(String("Choice %1").Arg(i));
    m_pBox->m_userSelected.Connect([this](unsigned int i) { m_chosen.push_back(static_cast<int>(i)); });
    m_pBox->SetSelection(checked_value<unsigned int>(10));
  }

  UI::Native::HostWindow* ListHost() const { return m_pBox->GetPopupHostWindow(); }
  GtkWidget* ListView() const
  {
    UI::Native::HostWindow* popupHost = ListHost();
    return popupHost ? static_cast<GtkWidget*>(popupHost->GetNativeView()) : nullptr;
  }
  bool ListShown() const { return ListView() && gui::IsShownOnServer(ListView()); }
  // Waits until the toolkit, the box and the X server agree that the list is shown (or gone).
  bool WaitForList(bool shown)
  {
    return gui::PumpUntil([this, shown]() {
      return ListShown() == shown && m_pBox->IsPopupOpen() == shown && IsMappedOnServer(ListHost()) == shown;
    });
  }
  void ClickBox()
  {
    int x = 0;
    int y = 0;
    gui::RootPoint(m_pView, x, y, kBoxX + 10, kBoxY + 10);
    gui::ClickAt(x, y);
  }
  // The root position of a point of row `row` of the open list, from the list window's place on the
  // server and the list's scroll offset.
  void RowPoint(unsigned int row, int& x, int& y)
  {
    const UI::Rect list = ServerRect(ListHost());
    x = list.left + 30;
    y = list.top + static_cast<int>(row) * kRow - m_pBox->GetPopupScrollView()->GetOffset().y + kRow / 2;
  }
  // The row band of the list's highlight: painted 0x888888 at its left edge, an unhighlighted row 0x222222.
  uint32_t RowPixel(unsigned int row)
  {
    int x = 0;
    int y = 0;
    RowPoint(row, x, y);
    return m_x.GetScreenPixel(ServerRect(ListHost()).left + 2, y);
  }
  // After the list went: the box has the frame's focus again and its host the server's.
  void ExpectFocusBackOnTheBox()
  {
    EXPECT_TRUE(gui::PumpUntil([this]() { return HasServerFocus(m_pHost.get()); }));
    EXPECT_TRUE(gui::PumpUntil([this]() { return GetFrame()->GetFocusedWindow() == m_pBox; }))
      << (GetFrame()->GetFocusedWindow() ? GetFrame()->GetFocusedWindow()->GetName().c_str() : "none");
  }

  UI::ComboBox* m_pBox = nullptr;
  std::vector<int> m_chosen;
};

// A click opens the list below the box, in a window typed as a drop-down list, with the selected row in
// view; a click on a row chooses it, the window goes and the focus comes back to the box; keypad Enter
// opens it again (a new window), Escape dismisses it without a choice.
TEST_F(ComboBoxGuiTest, ClickChoosesAndKeysOpenAndCancel)
{
  ClickBox();
  ASSERT_TRUE(WaitForList(true));
  int boxX = 0;
  int boxY = 0;
  gui::RootPoint(m_pView, boxX, boxY, kBoxX, kBoxY);
  int listX = 0;
  int listY = 0;
  gui::RootPoint(ListView(), listX, listY, 0, 0);
  EXPECT_EQ(listX, boxX);
  EXPECT_EQ(listY, boxY + 19);
  EXPECT_EQ(gtk_widget_get_allocated_height(ListView()), 150);
  const UI::Rect onServer = ServerRect(ListHost());
  EXPECT_EQ(onServer.left, boxX);
  EXPECT_EQ(onServer.top, boxY + 19);
  EXPECT_EQ(onServer.bottom - onServer.top + 1, 150);
  EXPECT_GT(m_pBox->GetPopupScrollView() ? 1 : 0, 0);
  EXPECT_EQ(m_x.GetAtomNames(XidOf(ListHost()), "_NET_WM_WINDOW_TYPE"),
            std::vector<std::string>({ "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU" }));
  // Row 10 (list pixels 201..220) is in view at the bottom: the view starts at 221 - 150 = 71, and the
  // selected row is the highlighted one.
  EXPECT_TRUE(gui::PumpUntil([this]() { return RowPixel(10) == 0x888888u && RowPixel(9) == 0x222222u; }));
  gui::ClickAt(listX + 20, listY + 10 * 20 - 71 + 10);
  ASSERT_TRUE(WaitForList(false));
  EXPECT_EQ(m_chosen, std::vector<int>({ 10 }));
  GtkWidget* toplevel = gtk_widget_get_toplevel(m_pView);
  ASSERT_TRUE(gui::PumpUntil([toplevel]() { return gtk_window_is_active(GTK_WINDOW(toplevel)); }));
  ExpectFocusBackOnTheBox();

  gui::PressKey(XK_KP_Enter);
  ASSERT_TRUE(WaitForList(true));
  gui::PressKey(XK_Down);
  gui::PressKey(XK_Escape);
  ASSERT_TRUE(WaitForList(false));
  EXPECT_EQ(m_chosen, std::vector<int>({ 10 }));
  ExpectFocusBackOnTheBox();
}

// A press on the bare desktop, outside every window of ours, dismisses the list without a choice.
TEST_F(ComboBoxGuiTest, ClickOnTheDesktopCancels)
{
  ClickBox();
  ASSERT_TRUE(WaitForList(true));
  gui::Flush();
  gui::ClickAt(1200, 1000);
  ASSERT_TRUE(WaitForList(false));
  EXPECT_TRUE(m_chosen.empty());
  ExpectFocusBackOnTheBox();
  ClickBox();
  ASSERT_TRUE(WaitForList(true));
}

// A press elsewhere in the box's own window, on another control, dismisses the list without a choice;
// the press goes to nobody, and the next click on the box opens the list again.
TEST_F(ComboBoxGuiTest, ClickInOwnWindowCancels)
{
  auto* other = new PressCounter(GetFrame(), nullptr, String("Other"));
  other->SetRect(180, 120, 100, 60);
  ClickOn(other, 50, 30);
  ASSERT_TRUE(gui::PumpUntil([other]() { return other->m_nPresses == 1; }));

  ClickBox();
  ASSERT_TRUE(WaitForList(true));
  ClickOn(other, 50, 30);
  ASSERT_TRUE(WaitForList(false));
  EXPECT_TRUE(m_chosen.empty());
  ExpectFocusBackOnTheBox();
  m_x.Settle();
  EXPECT_EQ(other->m_nPresses, 1);

  // A second press on the box closes the list and does not open it again.
  ClickBox();
  ASSERT_TRUE(WaitForList(true));
  ClickBox();
  ASSERT_TRUE(WaitForList(false));
  m_x.Settle();
  EXPECT_FALSE(ListShown());
  EXPECT_TRUE(m_chosen.empty());
}

// A press on the box, a drag into the list and a release over a row choose that row.
TEST_F(ComboBoxGuiTest, PressDragReleaseChooses)
{
  MoveTo(m_pBox, 10, 10);
  m_x.Button(1, true);
  ASSERT_TRUE(WaitForList(true));
  int x = 0;
  int y = 0;
  RowPoint(8, x, y);
  // A few moves on the way, as a hand would make them.
  int boxX = 0;
  int boxY = 0;
  RootOf(m_pBox, 10, 10, boxX, boxY);
  for (int step = 1; step <= 4; ++step)
  {
    m_x.MovePointer(boxX + (x - boxX) * step / 4, boxY + (y - boxY) * step / 4);
    m_x.Settle(2);
  }
  ASSERT_TRUE(gui::PumpUntil([this]() {
    return m_pBox->GetPopup()->GetHighlightedItem() == checked_value<unsigned int>(8);
  }));
  EXPECT_TRUE(m_chosen.empty());
  m_x.Button(1, false);
  ASSERT_TRUE(WaitForList(false));
  EXPECT_EQ(m_chosen, std::vector<int>({ 8 }));
  ExpectFocusBackOnTheBox();
  EXPECT_EQ(GetFrame()->GetMouseCapture(), nullptr);
}

// A press and a release on the box without a drag leave the list open; once the button is up the list
// holds the pointer, so a press on the desktop dismisses it.
TEST_F(ComboBoxGuiTest, PressAndReleaseWithoutDragLeavesTheListOpen)
{
  MoveTo(m_pBox, 10, 10);
  m_x.Button(1, true);
  ASSERT_TRUE(WaitForList(true));
  m_x.Button(1, false);
  ASSERT_TRUE(gui::PumpUntil([this]() { return GetFrame()->GetMouseCapture() == nullptr; }));
  ASSERT_TRUE(gui::PumpUntil([this]() { return PointerGrabbedByAnotherClient(); }));
  EXPECT_TRUE(ListShown());
  EXPECT_TRUE(m_chosen.empty());
  m_x.MovePointer(1200, 1000);
  m_x.Click(1);
  ASSERT_TRUE(WaitForList(false));
  EXPECT_TRUE(m_chosen.empty());
  ExpectFocusBackOnTheBox();
}

// Up, Down and Return in the open list move the highlight (wrapping, the row kept in view) and choose.
TEST_F(ComboBoxGuiTest, KeysChoose)
{
  GetFrame()->SetFocusedWindow(m_pBox);
  gui::PressKey(XK_KP_Enter);
  ASSERT_TRUE(WaitForList(true));
  // The list window has the keyboard.
  EXPECT_TRUE(gui::PumpUntil([this]() { return HasServerFocus(ListHost()); }));
  struct Step
  {
    KeySym key;
    unsigned int highlighted;
  };
  const Step steps[] = { { XK_Down, 11 }, { XK_Down, 0 }, { XK_Up, 11 }, { XK_Up, 10 }, { XK_Down, 11 } };
  for (const Step& step : steps)
  {
    gui::PressKey(step.key);
    ASSERT_TRUE(gui::PumpUntil([this, &step]() {
      return m_pBox->GetPopup()->GetHighlightedItem() == checked_value<unsigned int>(step.highlighted);
    })) << XKeysymToString(step.key) << " to " << step.highlighted;
    // The highlighted row is in view, painted as such.
    EXPECT_TRUE(gui::PumpUntil([this, &step]() { return RowPixel(step.highlighted) == 0x888888u; }))
      << step.highlighted;
  }
  EXPECT_TRUE(m_chosen.empty());
  gui::PressKey(XK_Return);
  ASSERT_TRUE(WaitForList(false));
  EXPECT_EQ(m_chosen, std::vector<int>({ 11 }));
  EXPECT_EQ(m_pBox->GetSelection(), checked_value<unsigned int>(11));
  ExpectFocusBackOnTheBox();
}

// Near the bottom of the display the list opens above the box, its bottom edge 2 pixels above the box's
// top, whole on the display, with the selected row in view.
TEST_F(ComboBoxGuiTest, OpensAboveNearTheDisplayBottom)
{
  const int screenHeight = DisplayHeight(m_x.GetDisplay(), DefaultScreen(m_x.GetDisplay()));
  const int hostTop = screenHeight - 70;
  m_pHost->SetWindowRect(kHostLeft, hostTop, kHostWidth, kHostHeight);
  ASSERT_TRUE(gui::PumpUntil([this, hostTop]() { return ServerRect(m_pHost.get()).top == hostTop; }));
  ASSERT_TRUE(gui::PumpUntil([this, hostTop]() { return GetFrame()->GetScreenOrigin().y == hostTop; }));
  ClickBox();
  ASSERT_TRUE(WaitForList(true));
  const UI::Rect list = ServerRect(ListHost());
  const int boxTop = hostTop + kBoxY;
  EXPECT_EQ(list.left, kHostLeft + kBoxX);
  EXPECT_EQ(list.bottom, boxTop - 2);
  EXPECT_EQ(list.bottom - list.top + 1, 150);
  EXPECT_GE(list.top, 0);
  EXPECT_GE(list.right - list.left + 1, 120);
  EXPECT_TRUE(gui::PumpUntil([this]() { return RowPixel(10) == 0x888888u && RowPixel(9) == 0x222222u; }));

  // A row of the list above chooses like one below.
  int x = 0;
  int y = 0;
  RowPoint(9, x, y);
  gui::ClickAt(x, y);
  ASSERT_TRUE(WaitForList(false));
  EXPECT_EQ(m_chosen, std::vector<int>({ 9 }));
}

} // namespace
