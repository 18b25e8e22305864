/*
 * Sends pointer and keyboard input through the X server and checks what arrives at the frame or at
 * the handler that sees keys first. The fixture opens one window whose content starts at screen
 * 100,100, so an event's point is the screen position minus 100 both ways. RecordingFrame keeps
 * the events in m_events, which tests clear between steps, and KeyRecorder keeps the keys. Input
 * arrives asynchronously, so tests wait for the expected events before looking at their details.
 */
#include "NativeGuiFixture.h"

#include "UI/HostWindow.h"
#include "UI/Native/FrameView.h"
#include "UI/PlatformSupport.h"

#include <X11/keysym.h>
#include <gtk/gtk.h>

namespace hc::test {

namespace {

struct KeyRecord
{
  int type;
  unsigned key;
  int character;
  unsigned flags;
  bool repeat;
  bool operator==(const KeyRecord& o) const
  {
    return type == o.type && key == o.key && character == o.character && flags == o.flags && repeat == o.repeat;
  }
};

std::ostream& operator<<(std::ostream& out, const KeyRecord& r)
{
  // The base goes back to decimal after each hexadecimal value, as the stream keeps it and the
  // character would otherwise print in hexadecimal.
  return out << "{" << r.type << ", 0x" << std::hex << r.key << std::dec << ", " << r.character << ", 0x" << std::hex
             << r.flags << std::dec << ", " << r.repeat << "}";
}

// Sees every key before the frame and lets it go on.
class KeyRecorder : public UI::Native::KeyboardMessageHandler
{
public:
  bool HandleKeyMessage(int phase, int type, unsigned int key, int character, unsigned int flags, bool repeat,
                        bool*) override
  {
    // Recording one phase only keeps a key that is offered in several phases from being counted
    // more than once.
    if (phase == 0)
      m_keys.push_back({type, key, character, flags, repeat});
    return false;
  }
  std::vector<KeyRecord> m_keys;
};

class InputGuiTest : public NativeGuiTest
{
protected:
  void SetUp() override
  {
    NativeGuiTest::SetUp();
    // A skip or failure in the base set-up only returns from that function, so it has to be
    // checked before a window is made.
    if (IsSkipped() || HasFatalFailure())
      return;
    m_pFrame = new RecordingFrame(m_pCanvas.get());
    m_pHost = MakeHost("Input", UI::Rect(100, 399, 100, 299), UI::Native::HostWindowStyle(), m_pFrame);
    m_x.Settle(5);
  }

  // Waits for the recorded clicks (moves and cursor updates left out) to be exactly these.
  bool WaitForClicks(const std::vector<int>& expected)
  {
    // The whole list is compared, so events left from an earlier step would make the wait fail.
    return XHarness::PumpUntil([&] { return m_pFrame->Clicks() == expected; }, 3000);
  }

  RecordingFrame* m_pFrame = nullptr;
  UI::Native::HostWindowCocoa* m_pHost = nullptr;
};

} // namespace

TEST_F(InputGuiTest, ClicksAreCountedByTheViewWithoutACeiling)
{
  m_x.MovePointer(150, 170);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return !m_pFrame->m_events.empty(); }));
  m_x.Click(1);
  m_x.Click(1);
  m_x.Click(1);
  // Codes 0, 2, 0 are the three presses, with the second as the double, and 1 is the release after
  // each.
  ASSERT_TRUE(WaitForClicks({0, 1, 2, 1, 0, 1})) << ::testing::PrintToString(m_pFrame->Clicks());
  for (const RecordingFrame::Event& event : m_pFrame->m_events)
    if (event.type != UI::kMouseCursorUpdate)
    {
      // Screen 150,170 minus the window's corner 100,100.
      EXPECT_EQ(UI::Point(50, 70), event.point);
    }

  // Away from the last press: a new series. The right button, then Super with the left one.
  m_pFrame->m_events.clear();
  m_x.MovePointer(250, 200);
  m_x.Click(3);
  m_x.Click(3);
  ASSERT_TRUE(WaitForClicks({3, 4, 5, 4}));
  for (const RecordingFrame::Event& event : m_pFrame->m_events)
    if (event.type >= 3 && event.type <= 5)
    {
      EXPECT_EQ(0x04u, event.flags);
    }

  m_pFrame->m_events.clear();
  m_x.MovePointer(300, 250);
  // Super goes down before the click and up after it, so the release still sees it held.
  m_x.Key(XK_Super_L, true);
  m_x.Click(1);
  m_x.Key(XK_Super_L, false);
  ASSERT_TRUE(WaitForClicks({3, 4}));
  std::vector<unsigned> flags;
  for (const RecordingFrame::Event& event : m_pFrame->m_events)
    if (event.type == 3 || event.type == 4)
      flags.push_back(event.flags);
  // Both carry the right button (0x04) and Super (0x08).
  EXPECT_EQ((std::vector<unsigned>{0x0C, 0x0C}), flags);
}

TEST_F(InputGuiTest, MovesWheelsAndCrossingsReachTheFrame)
{
  // The view appeared with the pointer elsewhere: it knows the pointer is outside.
  EXPECT_FALSE(m_pHost->IsMouseInside());
  m_x.MovePointer(120, 130);
  ASSERT_TRUE(XHarness::PumpUntil([&] {
    for (const RecordingFrame::Event& event : m_pFrame->m_events)
      if (event.type == UI::kMouseMove && event.point == UI::Point(20, 30))
        return true;
    return false;
  }));
  EXPECT_TRUE(m_pHost->IsMouseInside());
  // An enter hands the frame a cursor update.
  bool bCursorUpdate = false;
  for (const RecordingFrame::Event& event : m_pFrame->m_events)
    bCursorUpdate |= event.type == UI::kMouseCursorUpdate;
  EXPECT_TRUE(bCursorUpdate);

  m_pFrame->m_events.clear();
  // X sends wheel steps as button clicks: 4 is up, 5 down and 6 left. Their releases give the
  // frame nothing, so three clicks make three events.
  m_x.Click(4);
  m_x.Click(5);
  m_x.Click(6);
  ASSERT_TRUE(WaitForClicks({7, 7, 7}));
  std::vector<int> deltas;
  for (const RecordingFrame::Event& event : m_pFrame->m_events)
    if (event.type == UI::kMouseWheel)
      deltas.push_back(event.delta);
  EXPECT_EQ((std::vector<int>{120, -120, 120}), deltas);

  // A drag with the right button carries the button in its moves.
  m_pFrame->m_events.clear();
  m_x.Button(3, true);
  // The move falls between press and release, so it must carry flag 0x04.
  m_x.MovePointer(140, 150);
  m_x.Button(3, false);
  ASSERT_TRUE(WaitForClicks({3, 4}));
  bool bRightDrag = false;
  for (const RecordingFrame::Event& event : m_pFrame->m_events)
    bRightDrag |= event.type == UI::kMouseMove && event.flags == 0x04;
  EXPECT_TRUE(bRightDrag);

  m_x.MovePointer(900, 900);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return !m_pHost->IsMouseInside(); }));
}

TEST_F(InputGuiTest, KeysArriveAsFrameKeyCodesWithFlagsAndRepeats)
{
  KeyRecorder recorder;
  m_pHost->m_pPreKeyHandler = &recorder;
  // Keys go to the active window, so the test waits for that before it types.
  gtk_window_present(GTK_WINDOW(m_pHost->GetGtkWindow()));
  ASSERT_TRUE(XHarness::PumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(m_pHost->GetGtkWindow())); }));
  m_x.MovePointer(150, 150);

  m_x.TapKey(XK_a);
  m_x.Key(XK_Shift_L, true);
  m_x.TapKey(XK_a);
  m_x.Key(XK_Shift_L, false);
  m_x.Key(XK_Control_L, true);
  m_x.TapKey(XK_a);
  m_x.Key(XK_Control_L, false);
  m_x.Key(XK_semicolon, true);
  // The server drops a second XTest press of a key that is down, so the key's auto-repeat arrives as
  // the toolkit would get it: another press of the same hardware key.
  ASSERT_TRUE(XHarness::PumpUntil([&] { return recorder.m_keys.size() >= 7; }));
  // Seven records are six from the three taps of a plus the semicolon's press, so the key is known
  // to be down and this press counts as a repeat.
  GdkEvent* pRepeat = gdk_event_new(GDK_KEY_PRESS);
  // Freeing the event drops a reference to its window, so it needs one of its own.
  pRepeat->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(m_pHost->GetGtkWindow())));
  pRepeat->key.keyval = GDK_KEY_semicolon;
  GdkKeymapKey* pKeys = nullptr;
  gint count = 0;
  // The hardware code depends on the keyboard layout, so it is looked up; the returned array must
  // be freed.
  ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_semicolon, &pKeys, &count));
  pRepeat->key.hardware_keycode = static_cast<guint16>(pKeys[0].keycode);
  g_free(pKeys);
  gdk_event_set_device(pRepeat, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(pRepeat);
  gdk_event_free(pRepeat);
  m_x.Key(XK_semicolon, false);
  // Type 0 is a press and 1 a release. The key code is the same with or without Shift, and 0xBA as
  // a signed byte is -70.
  const std::vector<KeyRecord> expected = {
    {0, 0x41, 0x41, 0x00, false}, {1, 0x41, 0x41, 0x00, false}, // a
    {0, 0x41, 0x41, 0x10, false}, {1, 0x41, 0x41, 0x10, false}, // Shift+a; Shift itself sends nothing
    {0, 0x41, 0x41, 0x20, false}, {1, 0x41, 0x41, 0x20, false}, // Ctrl+a: the Command flag
    {0, 0xBA, -70, 0x00, false},  {0, 0xBA, -70, 0x00, true},   // a held key repeats
    {1, 0xBA, -70, 0x00, false},
  };
  ASSERT_TRUE(XHarness::PumpUntil([&] { return recorder.m_keys.size() >= expected.size(); }))
    << ::testing::PrintToString(recorder.m_keys);
  EXPECT_EQ(expected, recorder.m_keys);
  // The recorder is local, so the host must let go of it before the test returns.
  m_pHost->m_pPreKeyHandler = nullptr;
}

} // namespace hc::test

namespace hc::test {

TEST_F(InputGuiTest, ModifierQueriesOutsideAnEventReadTheKeyboardState)
{
  struct Case
  {
    unsigned long keysym;
    bool (*query)();
  };
  // Control answers the Command query, Alt the Option query and Super the Control query.
  const std::vector<Case> cases = {
    {XK_Shift_L, &UI::Native::IsShiftKeyDown},     {XK_Shift_L, &UI::Native::IsShiftKeyDownNow},
    {XK_Control_L, &UI::Native::IsCommandKeyDown}, {XK_Alt_L, &UI::Native::IsOptionKeyDown},
    {XK_Super_L, &UI::Native::IsControlKeyDown},
  };
  for (const Case& c : cases)
  {
    EXPECT_FALSE(c.query()) << c.keysym;
    m_x.Key(c.keysym, true);
    EXPECT_TRUE(XHarness::PumpUntil([&] { return c.query(); })) << c.keysym;
    // Released before the next row, which begins by expecting its own key to be up.
    m_x.Key(c.keysym, false);
    EXPECT_TRUE(XHarness::PumpUntil([&] { return !c.query(); })) << c.keysym;
  }
  EXPECT_FALSE(UI::Native::IsExtraModifierDown());
  EXPECT_FALSE(UI::Native::IsCapsLockOn());
  m_x.TapKey(XK_Caps_Lock);
  EXPECT_TRUE(XHarness::PumpUntil([] { return UI::Native::IsCapsLockOn(); }));
  // Caps Lock toggles, so the second tap puts the keyboard back as it was.
  m_x.TapKey(XK_Caps_Lock);
  EXPECT_TRUE(XHarness::PumpUntil([] { return !UI::Native::IsCapsLockOn(); }));
}

} // namespace hc::test
