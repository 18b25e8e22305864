#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Drawing/Size.h"
#include "UI/Native/NativeOpenGLWindow.h"

#include <gtest/gtest.h>

namespace {

class CountingGLWindow : public UI::NativeOpenGLWindow
{
public:
  CountingGLWindow()
    : UI::NativeOpenGLWindow(nullptr, nullptr, "Inert GL")
  {
  }
  void OnDrawGL() override { ++m_calls; }
  void OnReshapeGL() override { ++m_calls; }
  void OnPrepareGL() override { ++m_calls; }
  void OnClearGLContext() override { ++m_calls; }
  void OnClearCurrent() override { ++m_clearCurrents; }

  int m_calls = 0;
  int m_clearCurrents = 0;
};

// Without the GTK platform the window makes no view, calls no GL operation and paints nothing.
TEST(OpenGLWindowInertTest, WithoutTheGtkPlatformTheWindowIsInert)
{
  CountingGLWindow window;
  window.SetRect(0, 0, 300, 200);
  UI::MemoryDrawContext dc(String("Inert"));
  dc.SetSize(UI::Size(4, 4));
  window.Draw(dc);
  window.SetMultisample(true);
  EXPECT_TRUE(window.m_bMultisample);
  window.CreateGLView();
  window.UpdateViewFrame();
  window.SwapBuffers();
  EXPECT_EQ(nullptr, window.m_pView);
  EXPECT_FALSE(window.MakeCurrent());
  EXPECT_TRUE(window.GetGLError().IsNull());
  // Clearing the current context still tells the subclass.
  window.ClearCurrent();
  EXPECT_EQ(1, window.m_clearCurrents);
  window.DestroyGLView();
  EXPECT_EQ(0, window.m_calls);
}

} // namespace
