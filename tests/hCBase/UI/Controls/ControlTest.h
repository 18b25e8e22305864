#pragma once

#include "FakePlatform.h"
#include "UI/Canvas.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace UI {
class Font;
class Window;
} // namespace UI

namespace hc::test {

// A frame with a stand-in native view over a memory draw context, with the reporter's font 0 ("Arial" 12,
// antialiased, FreeType, from the fixture fonts), a fake platform (Option, mouse, inline editor) and a
// fake clock. Windows made in it belong to the frame.
class ControlTest : public ::testing::Test
{
protected:
  static const int kClientWidth = 200;
  static const int kClientHeight = 100;

  void SetUp() override;
  void TearDown() override;

  // Paints the whole client area over the background and copies the surface.
  boost::shared_ptr<UI::DIBits> Paint(uint32_t background = 0xFF000000u);
  static uint32_t PixelAt(const UI::DIBits& image, int x, int y);
  // A mouse event at a canvas point, through the frame's dispatch.
  bool Mouse(UI::MouseEventType type, int x, int y, unsigned int flags = 0);
  UI::Font& Font0() const;
  void AdvanceClock(uint32_t milliseconds) { m_now += milliseconds; }

  FakePlatform* m_pPlatform = nullptr;
  char m_nativeView = 0;
  uint32_t m_now = 100000;
  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::unique_ptr<UI::MemoryDrawContext> m_pDrawContext;
  std::unique_ptr<UI::Frame> m_pFrame;
};

// Loads the resource container packed beside the test executable (its test pictures among the tree's
// resources), once per process; false when it is missing.
bool LoadPackedResources();

// Records the order in which signals fire.
class SignalLog
{
public:
  std::function<void()> Recorder(const std::string& name)
  {
    return [this, name]() { m_events.push_back(name); };
  }
  std::string Joined() const
  {
    std::string out;
    for (const std::string& e : m_events)
      out += (out.empty() ? "" : ",") + e;
    return out;
  }
  void Clear() { m_events.clear(); }

  std::vector<std::string> m_events;
};

} // namespace hc::test
