#pragma once

// The scene of the in-process accessibility tests: a host window under Xvfb whose frame view's ATK
// object is asked as assistive technology would, with small helpers to read the answers.

#include "AtkTestSupport.h"
#include "NativeGuiFixture.h"

#include "UI/Controls/Box.h"
#include "UI/Controls/SimplePushButton.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace hc::test {

// x, y, width, height of an element in screen coordinates.
inline std::vector<int> Extents(AtkObject* object)
{
  gint x = 0, y = 0, width = 0, height = 0;
  atk_component_get_extents(ATK_COMPONENT(object), &x, &y, &width, &height, ATK_XY_SCREEN);
  return {x, y, width, height};
}

class AccessibleGuiTest : public NativeGuiTest
{
protected:
  void SetUp() override
  {
    NativeGuiTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_pHost = MakeHost("Accessible", UI::Rect(100, 499, 100, 399));
    m_pFrame = m_pHost->GetFrame();
    m_pView = GTK_WIDGET(m_pFrame->GetNativeView());
  }

  AtkObject* View() { return gtk_widget_get_accessible(m_pView); }
  AtkRef Child(AtkObject* parent, int index) { return AtkRef(atk_object_ref_accessible_child(parent, index)); }
  UI::Box* MakeBox(UI::Window* parent, const char* name, int x, int y, int width, int height)
  {
    auto* box = new UI::Box(m_pFrame, parent, String(name), false, 0);
    box->SetRect(x, y, width, height);
    return box;
  }
  UI::PushButton* MakeButton(UI::Window* parent, const char* name, int x, int y)
  {
    auto* button = new UI::SimplePushButton(m_pFrame, parent, String(name), String(name), String(""));
    button->SetRect(x, y, 80, 20);
    return button;
  }
  // Turns the main loop so that deferred actions and announcements run.
  void Turn() { XHarness::PumpUntil([] { return false; }, 50); }

  UI::Native::HostWindowCocoa* m_pHost = nullptr;
  UI::Frame* m_pFrame = nullptr;
  GtkWidget* m_pView = nullptr;
};

} // namespace hc::test
