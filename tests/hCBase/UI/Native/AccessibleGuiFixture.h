#pragma once

// The scene of the in-process accessibility tests: a host window under Xvfb whose frame view's ATK
// object is asked as assistive technology would, with small helpers to read the answers.

#include "NativeGuiFixture.h"

#include "UI/Controls/Box.h"
#include "UI/Controls/SimplePushButton.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace hc::test {

// An owned reference on an ATK object.
struct AtkRef
{
  explicit AtkRef(AtkObject* object = nullptr)
    : p(object)
  {
  }
  ~AtkRef()
  {
    if (p)
      g_object_unref(p);
  }
  AtkRef(AtkRef&& other) noexcept
    : p(other.p)
  {
    other.p = nullptr;
  }
  AtkRef(const AtkRef&) = delete;
  AtkObject* p;
};

inline std::string Name(AtkObject* object)
{
  const char* name = atk_object_get_name(object);
  return name ? name : "";
}

inline bool HasState(AtkObject* object, AtkStateType state)
{
  AtkStateSet* states = atk_object_ref_state_set(object);
  const bool has = atk_state_set_contains_state(states, state);
  g_object_unref(states);
  return has;
}

// "role:name" for every child of an ATK object.
inline std::vector<std::string> Children(AtkObject* object)
{
  std::vector<std::string> seen;
  for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i)
  {
    AtkRef child(atk_object_ref_accessible_child(object, i));
    if (!child.p)
      continue;
    const char* role = atk_role_get_name(atk_object_get_role(child.p));
    seen.push_back(std::string(role ? role : "?") + ":" + Name(child.p));
  }
  return seen;
}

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
