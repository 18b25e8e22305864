/*
 * Opens real GTK windows and compares what the hosts believe with what the X server reports.
 * MakeHost creates a shown or hidden host, and m_x looks at the same window from the server's
 * side: its properties, geometry, pixels and stacking. Changes reach the server, and come back
 * from it, only as events are handled, so tests pump the loop until a condition holds before they
 * check the rest. The last part listens to accessibility events instead of the server.
 */
#include "NativeGuiFixture.h"

#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/PlatformSupport.h"
#include "Util/ConfigFile.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using UI::Rect;
using UI::Native::DecorationInsets;
using UI::Native::HostWindowCocoa;
using UI::Native::HostWindowStyle;
using UI::Native::WindowKind;

namespace hc::test {

namespace {

bool Has(const std::vector<std::string>& names, const std::string& name)
{
  // The window type and state properties are lists of atoms, so a test asks for membership and not
  // for equality.
  return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST_F(NativeGuiTest, WindowsCarryTheXPropertiesOfTheirStyle)
{
  struct Case
  {
    const char* name;
    HostWindowStyle style;
    // Motif function bits: 2 resize, 4 move, 8 minimize, 16 maximize, 32 close.
    long functions;
    // Motif decoration bits: 1 stands for all of them, 0 for none, and 10 is border (2) plus title
    // (8).
    long decorations;
    const char* type;
    bool bAbove;
    // A window that can't be resized has its minimum and maximum size both pinned to its current
    // size.
    bool bFixed;
  };
  const std::vector<Case> cases = {
    {"Main Window", HostWindowStyle(false, false, false, true, true, true, false, false), 4 | 8 | 32, 1,
     "_NET_WM_WINDOW_TYPE_NORMAL", false, true},
    {"Resizable Window", HostWindowStyle(), 4 | 2 | 8 | 16 | 32, 1, "_NET_WM_WINDOW_TYPE_NORMAL", false, false},
    {"Utility Window", HostWindowStyle(false, true, true, false, false, true, false, false), 4 | 2 | 32, 1,
     "_NET_WM_WINDOW_TYPE_UTILITY", false, false},
    {"Bare Window", HostWindowStyle(false, false, false, false, false, false, false, true), 4, 10,
     "_NET_WM_WINDOW_TYPE_NORMAL", false, true},
    {"Tooltip Window", HostWindowStyle(true, false, true, true, true, true, false, false), 4 | 2 | 8 | 16 | 32, 0,
     "_NET_WM_WINDOW_TYPE_POPUP_MENU", true, false},
  };
  int top = 40;
  for (const Case& c : cases)
  {
    HostWindowCocoa* pHost = MakeHost(c.name, Rect(50, 249, top, top + 99), c.style);
    // Windows are 100 high and placed 120 apart, so they don't cover one another.
    top += 120;
    const XHarness::XID xid = pHost->GetWindowNumber();
    ASSERT_NE(0u, xid) << c.name;
    const std::vector<long> motif = m_x.GetLongs(xid, "_MOTIF_WM_HINTS");
    // Must stop the test here, as the elements are indexed below.
    ASSERT_GE(motif.size(), 3u) << c.name;
    EXPECT_EQ(3, motif[0] & 3) << c.name; // functions and decorations both given
    EXPECT_EQ(c.functions, motif[1]) << c.name;
    EXPECT_EQ(c.decorations, motif[2]) << c.name;
    EXPECT_TRUE(Has(m_x.GetAtomNames(xid, "_NET_WM_WINDOW_TYPE"), c.type)) << c.name;
    EXPECT_EQ(c.bAbove, Has(m_x.GetAtomNames(xid, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE")) << c.name;
    EXPECT_EQ(std::string(c.name), m_x.GetText(xid, "_NET_WM_NAME"));
    XHarness::SizeHints hints;
    ASSERT_TRUE(m_x.GetNormalHints(xid, hints)) << c.name;
    if (c.bFixed)
    {
      ASSERT_TRUE(hints.bMinSize && hints.bMaxSize) << c.name;
      EXPECT_EQ(200, hints.minWidth) << c.name;
      EXPECT_EQ(200, hints.maxWidth) << c.name;
      EXPECT_EQ(100, hints.minHeight) << c.name;
      EXPECT_EQ(100, hints.maxHeight) << c.name;
    }
    else
    {
      // A resizable window may still carry a maximum, just not its own width of 200.
      EXPECT_FALSE(hints.bMaxSize && hints.maxWidth == 200) << c.name;
    }
    // With this gravity a requested position is that of the content, so decorations added around
    // it don't shift it.
    EXPECT_EQ(10, hints.gravity) << c.name; // StaticGravity
  }
}

TEST_F(NativeGuiTest, ResizabilityAndVisibilityFollowTheHost)
{
  HostWindowCocoa* pHost = MakeHost("Toggles", Rect(100, 299, 100, 199));
  const XHarness::XID xid = pHost->GetWindowNumber();
  XHarness::SizeHints hints;
  pHost->SetResizable(false, false);
  // The lambda fills hints on each try, so the checks that follow read the values of the try that
  // succeeded.
  ASSERT_TRUE(XHarness::PumpUntil([&] { return m_x.GetNormalHints(xid, hints) && hints.bMaxSize; }));
  EXPECT_EQ(200, hints.maxWidth);
  EXPECT_EQ(100, hints.minHeight);
  EXPECT_EQ(4 | 8 | 32, m_x.GetLongs(xid, "_MOTIF_WM_HINTS")[1]); // neither resize nor maximize
  pHost->SetResizable(true, false);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return m_x.GetNormalHints(xid, hints) && !hints.bMaxSize; }));
  EXPECT_EQ(4 | 2 | 8 | 16 | 32, m_x.GetLongs(xid, "_MOTIF_WM_HINTS")[1]);

  pHost->Hide();
  // The host's own answer changes at once, while the unmapping has to be waited for on the server.
  EXPECT_FALSE(pHost->IsShown());
  ASSERT_TRUE(XHarness::PumpUntil([&] { return !m_x.IsMapped(xid); }));
  pHost->Show(false);
  EXPECT_TRUE(pHost->IsShown());
  ASSERT_TRUE(XHarness::PumpUntil([&] { return m_x.IsMapped(xid); }));
}

TEST_F(NativeGuiTest, ChildrenAreTransientForTheirParentAndLimitsReachTheNormalHints)
{
  HostWindowCocoa* pParent = MakeHost("Parent", Rect(100, 499, 100, 399));
  auto* pChild = new HostWindowCocoa(m_pCanvas.get(), String("Child"));
  // Handed over before Create, so the child stays with the fixture even if an assertion ends the
  // test early.
  m_hosts.emplace_back(pChild);
  // Limits are set before Create, which passes them on to the window manager hints. The child
  // opens at 200x100, within all three.
  pChild->m_minWidth = 150;
  pChild->m_minHeight = 80;
  pChild->m_maxWidth = 400;
  // The parent is given as a view, and the child becomes transient for the window that holds that
  // view.
  pChild->Create(pParent->m_pView, nullptr, String("Child"), Rect(150, 349, 150, 249), false, true,
                 HostWindowStyle(false, true, true, false, false, true, false, false), false);
  ASSERT_TRUE(WaitViewable(pChild));
  EXPECT_EQ(pParent->GetWindowNumber(), m_x.GetTransientFor(pChild->GetWindowNumber()));
  XHarness::SizeHints hints;
  ASSERT_TRUE(m_x.GetNormalHints(pChild->GetWindowNumber(), hints));
  ASSERT_TRUE(hints.bMinSize);
  EXPECT_EQ(150, hints.minWidth);
  EXPECT_EQ(80, hints.minHeight);
  ASSERT_TRUE(hints.bMaxSize);
  EXPECT_EQ(400, hints.maxWidth);
}

TEST_F(NativeGuiTest, GeometryFollowsTheWindowAndTheInsetsAWindowManagerAnnounces)
{
  HostWindowCocoa* pHost = MakeHost("Geometry", Rect(100, 545, 200, 756));
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(XHarness::PumpUntil([&] {
    return m_x.GetGeometry(pHost->GetWindowNumber(), x, y, width, height) && x == 100 && y == 200;
  }));
  EXPECT_EQ(446, width);
  EXPECT_EQ(557, height);
  // No decorations have been announced yet, so the window rectangle and the content rectangle are
  // the same.
  EXPECT_EQ(Rect(100, 545, 200, 756), pHost->GetWindowRect());
  EXPECT_EQ(Rect(100, 545, 200, 756), pHost->GetNativeWindowRect());
  // The frame's client rectangle starts at 0,0: 446 by 557 pixels end at 445 and 556.
  EXPECT_EQ(Rect(0, 445, 0, 556), pHost->GetFrame()->GetClientRect());
  EXPECT_EQ(Rect(100, 545, 200, 756), UI::Native::GetViewScreenRect(pHost->m_pView));
  EXPECT_EQ(UI::Point(100, 200), UI::Native::GetFrameScreenPosition(pHost->GetFrame()));

  // A window manager announcing its decorations: the window rectangle grows around the content.
  m_x.SetFrameExtents(pHost->GetWindowNumber(), 4, 5, 30, 6);
  ASSERT_TRUE(XHarness::PumpUntil([] { return DecorationInsets::Get(WindowKind::Normal).top == 30; }));
  // The insets are 4 left, 5 right, 30 top and 6 bottom: 100 - 4 = 96, 545 + 5 = 550, 200 - 30 =
  // 170 and 756 + 6 = 762.
  EXPECT_EQ(Rect(96, 550, 170, 762), pHost->GetWindowRect());
  // The insets are kept per kind of window, so this call gets the same result from a style alone,
  // with no window given.
  EXPECT_EQ(Rect(96, 550, 170, 762),
            UI::Native::GetFrameRectForContentRect(Rect(100, 545, 200, 756), false, HostWindowStyle(), String()));
  // The style with its first flag set is the pop-up one used for the tooltip above; it gets no
  // insets, so the rectangle comes back unchanged.
  EXPECT_EQ(Rect(100, 545, 200, 756),
            UI::Native::GetFrameRectForContentRect(Rect(100, 545, 200, 756), false,
                                                   HostWindowStyle(true, false, true, true, true, true, false, false),
                                                   String()));

  // Moving the window places its content inside the insets.
  pHost->SetWindowRect(300, 250, 300, 200);
  // The requested rectangle includes the decorations: content starts at 300 + 4 and 250 + 30, is
  // 300 - 4 - 5 = 291 wide and 200 - 30 - 6 = 164 high.
  ASSERT_TRUE(XHarness::PumpUntil([&] {
    return m_x.GetGeometry(pHost->GetWindowNumber(), x, y, width, height) && x == 304 && y == 280 && width == 291;
  }));
  EXPECT_EQ(164, height);
  EXPECT_EQ(Rect(300, 599, 250, 449), pHost->GetWindowRect());
}

TEST_F(NativeGuiTest, AWindowThatAnotherClientMovedIsSavedAndRestoredAtItsNewPlace)
{
  Util::ConfigFile config(String("com.halcyra.nativemove"));
  // The hosts save into the preferences when they go, so they go first.
  std::vector<std::unique_ptr<HostWindowCocoa>> hosts;
  const Rect created(100, 399, 200, 449);
  // Every host made here has the same name and preferences, so the second restores what the first
  // saved.
  auto make = [&]() {
    auto* pHost = new HostWindowCocoa(m_pCanvas.get(), String("Moved"), nullptr, &config);
    hosts.emplace_back(pHost);
    pHost->CreateWithSavedGeometry(nullptr, nullptr, String("Moved"), created, false, true, HostWindowStyle(), false,
                                   false);
    // An ASSERT can't be used in a lambda that returns a value, so a failure here is only
    // recorded.
    EXPECT_TRUE(WaitViewable(pHost));
    return pHost;
  };

  // A move that keeps the size, as a window manager's drag gives.
  HostWindowCocoa* pHost = make();
  // The move doesn't go through the host, which has to learn its new place from the event the
  // server sends.
  ASSERT_TRUE(m_x.MoveWindow(pHost->GetWindowNumber(), 130, 240));
  const Rect moved(130, 429, 240, 489);
  // Closing before the host has noticed the move would save the old place.
  ASSERT_TRUE(XHarness::PumpUntil([&] { return pHost->GetWindowRect() == moved; }))
    << pHost->GetWindowRect().ToString().c_str();
  pHost->Close();
  EXPECT_EQ(String("[(130,240)-(429,489) 300x250]"),
            config.GetString(String("HostWindowGeometry/Moved.Geometry"), String("none")));

  HostWindowCocoa* pAgain = make();
  // The second host was also given the created rectangle, so 130,240 can only come from the
  // preferences.
  EXPECT_EQ(moved, pAgain->GetWindowRect());
  int x = 0, y = 0, width = 0, height = 0;
  EXPECT_TRUE(XHarness::PumpUntil([&] {
    return m_x.GetGeometry(pAgain->GetWindowNumber(), x, y, width, height) && x == 130 && y == 240;
  })) << x << "," << y;
  EXPECT_EQ(300, width);
  EXPECT_EQ(250, height);
}

TEST_F(NativeGuiTest, AWindowLargerThanTheScreenIsCutToItsVisibleFrameAtTheOrigin)
{
  HostWindowCocoa* pHost = MakeHost("Huge", Rect(10, 209, 10, 109));
  pHost->SetWindowRect(40, 50, 4000, 3000);
  GdkRectangle workarea;
  // A display may have no primary monitor; the first monitor is used then.
  gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default())
                             ? gdk_display_get_primary_monitor(gdk_display_get_default())
                             : gdk_display_get_monitor(gdk_display_get_default(), 0),
                           &workarea);
  // The requested corner 40,50 is dropped along with the excess size.
  EXPECT_EQ(Rect(0, workarea.width - 1, 0, workarea.height - 1), pHost->GetWindowRect());
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(XHarness::PumpUntil([&] {
    return m_x.GetGeometry(pHost->GetWindowNumber(), x, y, width, height) && width == workarea.width;
  }));
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
  EXPECT_EQ(workarea.height, height);
}

TEST_F(NativeGuiTest, TheViewPaintsTheBackBufferAndRepaintsWhatIsInvalidated)
{
  auto* pFrame = new RecordingFrame(m_pCanvas.get());
  pFrame->SetBackgroundColor(0xFF3366CCu);
  pFrame->SetDrawingEnabled(true);
  HostWindowCocoa* pHost = MakeHost("Pixels", Rect(60, 259, 60, 159), HostWindowStyle(), pFrame);
  // The view starts at 60,60, so screen pixel 70,70 is its pixel 10,10. Screen pixels are compared
  // without the alpha byte of the background colour.
  ASSERT_TRUE(XHarness::PumpUntil([&] { return m_x.GetScreenPixel(70, 70) == 0x3366CCu; }));
  // The last pixel of the view, as the edges of the rectangle are inclusive.
  EXPECT_EQ(0x3366CCu, m_x.GetScreenPixel(259, 159));

  // The view shows the back buffer itself: pixels written into it appear where the frame repaints.
  auto* pContext = dynamic_cast<UI::MemoryDrawContext*>(pHost->GetDrawContext());
  ASSERT_NE(nullptr, pContext);
  boost::shared_ptr<UI::Native::DIBSection> pSurface = pContext->GetDIBSection();
  ASSERT_NE(nullptr, pSurface);
  ASSERT_EQ(200, pSurface->GetWidth());
  // Without a background colour the repaint doesn't fill over the pixels written next.
  pFrame->SetBackgroundColor(checked_value<unsigned int>());
  for (int y = 10; y < 20; ++y)
    for (int x = 30; x < 40; ++x)
      pSurface->GetPixels()[y * pSurface->GetStride() + x] = 0xFFABCDEFu;
  pFrame->Invalidate(Rect(30, 39, 10, 19), true);
  // Screen pixel 95,75 is view pixel 35,15, inside the block that was written.
  ASSERT_TRUE(XHarness::PumpUntil([&] { return m_x.GetScreenPixel(95, 75) == 0xABCDEFu; }));
  // View column 29, one to the left of the block, keeps the earlier colour.
  EXPECT_EQ(0x3366CCu, m_x.GetScreenPixel(89, 75));

  pFrame->SetBackgroundColor(0xFF11AA22u);
  pFrame->Invalidate(Rect(0, 199, 0, 99), true);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return m_x.GetScreenPixel(200, 120) == 0x11AA22u; }));

  // While drawing is off the view shows the background colour without asking the frame.
  pFrame->SetDrawingEnabled(false);
  pFrame->SetBackgroundColor(0xFF800000u);
  // The redraw is asked of GTK directly, since the frame is no longer drawing.
  gtk_widget_queue_draw(static_cast<GtkWidget*>(pHost->m_pView));
  ASSERT_TRUE(XHarness::PumpUntil([&] { return m_x.GetScreenPixel(70, 70) == 0x800000u; }));
}

TEST_F(NativeGuiTest, TheViewUnderAPointIsOursOnlyWhereOurWindowIsOnTop)
{
  HostWindowCocoa* pLower = MakeHost("Lower", Rect(100, 399, 100, 399));
  // Made second and overlapping the lower window from 300 to 399, so the point 350,350 lies in
  // both and must give this one.
  HostWindowCocoa* pUpper = MakeHost("Upper", Rect(300, 499, 300, 499));
  m_x.Settle();
  EXPECT_EQ(pLower->m_pView, UI::Native::GetViewAtScreenPoint(UI::Point(150, 150)));
  EXPECT_EQ(pUpper->m_pView, UI::Native::GetViewAtScreenPoint(UI::Point(350, 350)));
  EXPECT_EQ(nullptr, UI::Native::GetViewAtScreenPoint(UI::Point(900, 900)));

  // A window of another client on top hides ours.
  const XHarness::XID other = m_x.MapForeignWindow(120, 120, 50, 50);
  EXPECT_EQ(nullptr, UI::Native::GetViewAtScreenPoint(UI::Point(130, 130)));
  EXPECT_EQ(pLower->m_pView, UI::Native::GetViewAtScreenPoint(UI::Point(180, 180)));
  // Removed explicitly, since it is no host of the fixture and would go on covering the screen.
  m_x.DestroyWindow(other);
}

namespace {

// What a bridge to assistive technology that starts listening late hears: per element, the activations
// and the changes of its active state to true.
struct LateListener
{
  LateListener()
  {
    // These hooks are called with no pointer to the listener, so the static functions find it
    // through g_pCurrent. Only one listener can therefore be in use at a time.
    m_ids = {atk_add_global_event_listener(&LateListener::Activated, "Atk:AtkWindow:activate"),
             atk_add_global_event_listener(&LateListener::StateChanged, "Atk:AtkObject:state-change")};
    g_pCurrent = this;
  }
  ~LateListener()
  {
    // Cleared first, so that a callback arriving during the removal counts nothing.
    g_pCurrent = nullptr;
    for (guint id : m_ids)
      atk_remove_global_event_listener(id);
  }
  // A copy would remove the same listener ids a second time.
  LateListener(const LateListener&) = delete;
  LateListener& operator=(const LateListener&) = delete;

  static gboolean Activated(GSignalInvocationHint*, guint, const GValue* values, gpointer)
  {
    if (g_pCurrent)
      ++g_pCurrent->m_activations[g_value_get_object(&values[0])];
    // Returning TRUE keeps the hook installed; FALSE would end it after one signal.
    return TRUE;
  }
  static gboolean StateChanged(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
  {
    // The values are the element, the name of the state and its new value, hence at least three.
    // Losing the active state isn't counted.
    if (g_pCurrent && count >= 3 && std::string(g_value_get_string(&values[1])) == "active" &&
        g_value_get_boolean(&values[2]))
      ++g_pCurrent->m_becameActive[g_value_get_object(&values[0])];
    return TRUE;
  }

  static inline LateListener* g_pCurrent = nullptr;
  std::vector<guint> m_ids;
  std::map<gpointer, int> m_activations;
  std::map<gpointer, int> m_becameActive;
};

} // namespace

// Without a window manager a window takes the keys as it maps, which may be before the bridge to
// assistive technology listens: it is heard becoming active once the bridge does, and only once.
TEST_F(NativeGuiTest, AWindowActiveBeforeAssistiveTechnologyListensIsHeardOnceItDoes)
{
  HostWindowCocoa* pEarly = MakeHost("Active Early", Rect(100, 299, 100, 199));
  GtkWindow* pEarlyWindow = GTK_WINDOW(pEarly->GetGtkWindow());
  gtk_window_present(pEarlyWindow);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return gtk_window_is_active(pEarlyWindow); }));
  // Lets the signals of the real activation pass before anyone listens, so what the listener hears
  // below must be a later announcement.
  m_x.Settle(5);
  AtkObject* pEarlyAtk = gtk_widget_get_accessible(GTK_WIDGET(pEarlyWindow));
  {
    // Lives in its own block, so it is gone before the second listener takes over the static
    // pointer.
    LateListener listener;
    // Looking up an element not heard yet inserts a zero, so polling the map is harmless.
    EXPECT_TRUE(XHarness::PumpUntil([&] { return listener.m_activations[pEarlyAtk] > 0; }, 2000));
    // Further time after the first announcement, so that a repeated one would show up in the
    // counts.
    m_x.Settle(5);
    EXPECT_EQ(listener.m_activations[pEarlyAtk], 1);
    EXPECT_EQ(listener.m_becameActive[pEarlyAtk], 1);
  }

  // Heard as it happens by a bridge that listened first: not told again.
  HostWindowCocoa* pLate = MakeHost("Active Late", Rect(400, 599, 100, 199), HostWindowStyle(), nullptr, false);
  GtkWindow* pLateWindow = GTK_WINDOW(pLate->GetGtkWindow());
  AtkObject* pLateAtk = gtk_widget_get_accessible(GTK_WIDGET(pLateWindow));
  LateListener listener;
  m_x.Settle(5);
  pLate->Show(true);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return gtk_window_is_active(pLateWindow); }));
  m_x.Settle(10);
  EXPECT_EQ(listener.m_activations[pLateAtk], 1);
}

} // namespace hc::test
