/*
 * Gives each designer test a fresh scene with the designer already on, a known window tree, and
 * short helpers for input and readout. SetUp stores the preferences before it builds the scene and
 * sets Caps Lock before it updates the designer; in another order the closing assertion could
 * fail. Events enter through the frame, so they take its own dispatch to the designer.
 */
#pragma once

#include "FixtureFonts.h"
#include "FrameworkTestSupport.h"

#include "UI/Controls/Text.h"
#include "UI/Designer/Design.h"
#include "UI/Keyboard.h"
#include "Util/ConfigFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace hc::test {

// A frame of 400 x 300 with an active designer (the preference on, Caps Lock down) and a small tree:
// two top-level panels, the first with three children.
class DesignerFixture : public ::testing::Test
{
protected:
  static void SetPreferences(bool enable, bool prevent)
  {
    Util::ConfigFile preferences("com.halcyra");
    preferences.SetBool("RuntimeDesignEnable", enable);
    preferences.SetBool("PreventRuntimeDesign", prevent);
    preferences.Synchronize();
  }

  void SetUp() override
  {
    UseFixtureFonts();
    SetPreferences(true, false);
    m_pScene.reset(new FrameworkScene(400, 300));
    m_pScene->m_platform->m_bCapsLockOn = true;
    m_pHost = m_pScene->m_pHost.get();
    m_pHost->Show(false);
    m_pPanel = MakeWindow(nullptr, "Panel", 10, 10, 200, 150);
    // Positions are relative to Panel at (10, 10), so Alpha lies at canvas (20, 30). Gain overlaps
    // it.
    m_pA = MakeWindow(m_pPanel, "Alpha", 10, 20, 30, 10);
    m_pB = MakeWindow(m_pPanel, "Beta", 50, 20, 30, 10);
    m_pC = MakeWindow(m_pPanel, "Gain", 12, 7, 40, 20);
    m_pOther = MakeWindow(nullptr, "Other", 250, 10, 100, 100);
    Design().Update();
    ASSERT_TRUE(Design().IsActive());
  }

  void TearDown() override { m_pScene.reset(); }

  UI::Window* MakeWindow(UI::Window* parent, const char* name, int x, int y, int w, int h)
  {
    UI::Window* window = new UI::Window(Frame(), parent, name);
    window->SetRect(x, y, w, h);
    window->Show();
    return window;
  }

  UI::Frame* Frame() const { return m_pScene->GetFrame(); }
  UI::Design& Design() const { return *Frame()->GetDesign(); }
  FakePlatform& Platform() const { return *m_pScene->m_platform; }

  // Points are in canvas coordinates, not relative to a window.
  void Mouse(UI::MouseEventType type, int x, int y, unsigned int flags = 0)
  {
    Frame()->OnMouseEvent(type, UI::Point(x, y), flags, 0);
  }
  void Key(unsigned int key, unsigned int flags = 0, bool repeat = false)
  {
    Frame()->OnKeyEvent(UI::kKeyEventPress, key, 0, flags, repeat);
  }
  std::string Readout() const
  {
    // The text control is absent while the designer is off.
    return Design().m_pReadoutText ? Design().m_pReadoutText->GetText().c_str() : "<none>";
  }

  std::unique_ptr<FrameworkScene> m_pScene;
  // Owned by the scene, so it is invalid after TearDown.
  FakeHostWindow* m_pHost = nullptr;
  UI::Window* m_pPanel = nullptr;
  UI::Window* m_pA = nullptr;
  UI::Window* m_pB = nullptr;
  UI::Window* m_pC = nullptr;
  UI::Window* m_pOther = nullptr;
};

} // namespace hc::test
