#pragma once

// The scene of the controls' display tests: the GTK layer on the virtual display, a canvas with the
// fixture fonts and the default control creators, one shown host window that has the keyboard focus,
// and a second X connection that reads maps, focus, geometry and pixels back from the X server (what a
// user would see, not what the toolkit believes). Input goes in through XTest.

#include "../Native/Dialogs/GuiDriver.h"
#include "../Native/XHarness.h"
#include "FixtureFonts.h"
#include "Platform/Toolkit.h"
#include "UI/Canvas.h"
#include "UI/Controls/DefaultControlCreators.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindowCocoa.h"
#include "UI/Native/NativeLayer.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"
#include "UI/WidgetCreatorTable.h"
#include "UI/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace hc::test {

class ControlGuiTest : public ::testing::Test
{
protected:
  // The host's client area on the 1280 x 1024 screen (no window manager: window = client).
  static constexpr int kHostLeft = 100;
  static constexpr int kHostTop = 100;
  static constexpr int kHostWidth = 300;
  static constexpr int kHostHeight = 200;

  void SetUp() override
  {
    UseFixtureFonts();
    if (!Platform::StartToolkit())
      GTEST_SKIP() << "no display";
    ASSERT_TRUE(UI::Native::NativeLayer::Install());
    ASSERT_TRUE(m_x.IsOpen());
    UI::InstallDefaultControlCreators();
    m_pCanvas.reset(new UI::Canvas(String("ControlTest"), 1000, 5, String("Test/resources"), String("UI/Layout")));
    m_pCanvas->GetWidgetCreators()->CopyScrollBarCreator(UI::GetDefaultWidgetCreators());
    m_pCanvas->GetWidgetCreators()->CopyComboBoxPopupCreator(UI::GetDefaultWidgetCreators());
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    m_pCanvas->SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(m_pCanvas.get(), description)));
    m_pHost = std::make_unique<UI::Native::HostWindowCocoa>(m_pCanvas.get(), String("Control Host"), nullptr);
    m_pHost->GetFrame()->SetDrawingEnabled(true);
    m_pHost->Create(nullptr, nullptr, String("Control Host"),
                    UI::Rect(kHostLeft, kHostLeft + kHostWidth - 1, kHostTop, kHostTop + kHostHeight - 1), false, true,
                    UI::Native::HostWindowStyle(), false);
    m_pView = static_cast<GtkWidget*>(m_pHost->GetNativeView());
    ASSERT_TRUE(gui::PumpUntil([this]() { return gui::IsShownOnServer(m_pView) && IsMappedOnServer(m_pHost.get()); }));
    gui::FocusWindow(m_pView);
    ASSERT_TRUE(gui::PumpUntil([this]() { return HasServerFocus(m_pHost.get()); }));
  }

  void TearDown() override
  {
    // Nothing of a failed test may stay pressed for the next one.
    if (m_x.IsOpen())
    {
      m_x.Button(1, false);
      for (unsigned long key : { XK_Control_L, XK_Shift_L })
        m_x.Key(key, false);
    }
    m_pHost.reset();
    m_pCanvas.reset();
    if (UI::Native::NativeLayer::IsInstalled())
    {
      gui::Flush();
      UI::Native::NativeLayer::Uninstall();
    }
  }

  UI::Frame* GetFrame() const { return m_pHost->GetFrame(); }

  // --- read from the X server ---
  static unsigned long XidOf(UI::Native::HostWindow* host)
  {
    auto* cocoa = dynamic_cast<UI::Native::HostWindowCocoa*>(host);
    return cocoa ? cocoa->GetWindowNumber() : 0;
  }
  bool IsMappedOnServer(UI::Native::HostWindow* host)
  {
    const unsigned long xid = XidOf(host);
    return xid != 0 && m_x.IsMapped(xid);
  }
  // True when the server's input focus lies on the host's toplevel or inside it.
  bool HasServerFocus(UI::Native::HostWindow* host)
  {
    const unsigned long xid = XidOf(host);
    if (!xid)
      return false;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_x.GetDisplay(), &focus, &revert);
    while (focus > PointerRoot)
    {
      if (focus == xid)
        return true;
      ::Window root = 0;
      ::Window parent = 0;
      ::Window* children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(m_x.GetDisplay(), focus, &root, &parent, &children, &count))
        return false;
      if (children)
        XFree(children);
      focus = parent;
    }
    return false;
  }
  // True while some other client (ours, not the harness) holds an active grab of the pointer: the
  // harness's own attempt is refused.
  bool PointerGrabbedByAnotherClient()
  {
    Display* display = m_x.GetDisplay();
    const int status = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, 0, 0, CurrentTime);
    if (status == GrabSuccess)
      XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    return status == AlreadyGrabbed;
  }
  // The host window's rectangle on the screen as the server has it.
  UI::Rect ServerRect(UI::Native::HostWindow* host)
  {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (!m_x.GetGeometry(XidOf(host), x, y, width, height))
      return UI::Rect(0, -1, 0, -1);
    return UI::Rect(x, x + width - 1, y, y + height - 1);
  }

  // The root position of a point of a window of the host's frame.
  void RootOf(const UI::Window* window, int x, int y, int& rootX, int& rootY) const
  {
    gui::RootPoint(m_pView, rootX, rootY, window->GetCanvasX() + x, window->GetCanvasY() + y);
  }

  // --- XTest input through the second connection ---
  void MoveTo(const UI::Window* window, int x, int y)
  {
    int rootX = 0;
    int rootY = 0;
    RootOf(window, x, y, rootX, rootY);
    m_x.MovePointer(rootX, rootY);
  }
  void ClickOn(const UI::Window* window, int x, int y, std::initializer_list<unsigned long> modifiers = {})
  {
    MoveTo(window, x, y);
    for (unsigned long key : modifiers)
      m_x.Key(key, true);
    m_x.Click(1);
    for (unsigned long key : modifiers)
      m_x.Key(key, false);
  }

  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::unique_ptr<UI::Native::HostWindowCocoa> m_pHost;
  GtkWidget* m_pView = nullptr;
  XHarness m_x;
};

} // namespace hc::test
