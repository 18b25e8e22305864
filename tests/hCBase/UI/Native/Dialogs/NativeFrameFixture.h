#pragma once

// A canvas with real GTK host windows for the display tests of the frame-based pieces (inline editor,
// key wait, dialog shell, text box). The GTK layer is installed once per process.

#include "GuiDriver.h"

#include "FixtureFonts.h"
#include "Platform/Toolkit.h"
#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Native/NativeLayer.h"
#include "UI/PlatformSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace hc::test::gui {

class NativeFrameFixture : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    hc::test::UseFixtureFonts();
    ASSERT_TRUE(Platform::StartToolkit()) << "no display";
    ASSERT_TRUE(UI::Native::NativeLayer::Install());
  }

  void SetUp() override { m_pCanvas.reset(new UI::Canvas(String("Test"), 0, 0, String(""), String(""))); }

  void TearDown() override
  {
    for (auto it = m_hosts.rbegin(); it != m_hosts.rend(); ++it)
      delete *it;
    m_hosts.clear();
    Flush();
    m_pCanvas.reset();
  }

  // A shown host window whose client area is the rectangle (screen coordinates, no window manager).
  UI::Native::HostWindow* MakeHost(const char* name, const UI::Rect& rect)
  {
    UI::Native::HostWindow* host = UI::Native::CreateHostWindow(m_pCanvas.get(), name);
    EXPECT_NE(host, nullptr);
    if (!host)
      return nullptr;
    m_hosts.push_back(host);
    // The application turns drawing on for its frames; so do the tests.
    host->GetFrame()->SetDrawingEnabled(true);
    host->Create(nullptr, nullptr, name, rect, false, true, UI::Native::HostWindowStyle(), false);
    GtkWidget* view = View(host);
    EXPECT_TRUE(PumpUntil([view]() { return IsShownOnServer(view); }));
    return host;
  }

  static GtkWidget* View(UI::Native::HostWindow* host)
  {
    return static_cast<GtkWidget*>(host ? host->GetNativeView() : nullptr);
  }

  // The screen point of a point of the host's view.
  static void ViewPoint(UI::Native::HostWindow* host, int x, int y, int& rootX, int& rootY)
  {
    RootPoint(View(host), rootX, rootY, x, y);
  }

  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::vector<UI::Native::HostWindow*> m_hosts;
};

// Counts the presses that reach a widget through GTK.
class PressCounter
{
public:
  explicit PressCounter(GtkWidget* widget)
    : m_pWidget(widget)
  {
    gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK);
    // "event" comes before the view's own press handler, which may stop the emission.
    m_handler = g_signal_connect(widget, "event", G_CALLBACK(&PressCounter::OnEvent), this);
  }
  ~PressCounter() { g_signal_handler_disconnect(m_pWidget, m_handler); }
  int GetCount() const { return m_count; }

private:
  static gboolean OnEvent(GtkWidget*, GdkEvent* event, gpointer data)
  {
    if (event->type == GDK_BUTTON_PRESS)
      ++static_cast<PressCounter*>(data)->m_count;
    return FALSE;
  }

  GtkWidget* m_pWidget;
  gulong m_handler = 0;
  int m_count = 0;
};

} // namespace hc::test::gui
