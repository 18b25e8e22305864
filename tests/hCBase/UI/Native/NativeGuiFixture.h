#pragma once

// The scene of the window tests under Xvfb: the toolkit started, the GTK layer installed, a canvas,
// host windows made on it, and the X harness to read back and drive them.

#include "Platform/Toolkit.h"
#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "UI/MouseEventType.h"
#include "UI/Native/DecorationInsets.h"
#include "UI/Native/HostWindowCocoa.h"
#include "UI/Native/NativeLayer.h"

#include "XHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace hc::test {

// A frame that keeps every mouse event it is given and handles it.
class RecordingFrame : public UI::Frame
{
public:
  struct Event
  {
    int type;
    UI::Point point;
    unsigned flags;
    int delta;
  };

  explicit RecordingFrame(UI::Canvas* canvas)
    : UI::Frame(canvas, nullptr, nullptr, UI::Point(0, 0), String("Recording Frame"), UI::Rect(0, 0, 0, 0))
  {
  }

  bool InterceptMouseEvent(UI::MouseEventType type, const UI::Point& point, unsigned int flags, int delta) override
  {
    m_events.push_back({static_cast<int>(type), point, flags, delta});
    return true;
  }

  // The event types, without the moves and cursor updates in between.
  std::vector<int> Clicks() const
  {
    std::vector<int> types;
    for (const Event& event : m_events)
      if (event.type != UI::kMouseMove && event.type != UI::kMouseCursorUpdate)
        types.push_back(event.type);
    return types;
  }

  std::vector<Event> m_events;
};

class NativeGuiTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!Platform::StartToolkit())
      GTEST_SKIP() << "no display";
    ASSERT_TRUE(UI::Native::NativeLayer::Install());
    ASSERT_TRUE(m_x.IsOpen());
    UI::Native::DecorationInsets::Reset();
    // The pointer waits in a corner no test window covers until a test moves it.
    m_x.MovePointer(1270, 1015);
    m_pCanvas.reset(new UI::Canvas("NativeTest", 1000, 5, "Test/resources", "UI/Layout"));
  }

  void TearDown() override
  {
    m_hosts.clear();
    m_pCanvas.reset();
    UI::Native::DecorationInsets::Reset();
    if (UI::Native::NativeLayer::IsInstalled())
    {
      m_x.Settle(2);
      UI::Native::NativeLayer::Uninstall();
    }
  }

  // A host window made and shown at a client rectangle (no window manager: window = client).
  UI::Native::HostWindowCocoa* MakeHost(const char* name, const UI::Rect& rect,
                                        const UI::Native::HostWindowStyle& style = UI::Native::HostWindowStyle(),
                                        UI::Frame* frame = nullptr, bool show = true, void* parentView = nullptr)
  {
    auto* pHost = new UI::Native::HostWindowCocoa(m_pCanvas.get(), String(name), frame);
    m_hosts.emplace_back(pHost);
    pHost->Create(parentView, nullptr, String(name), rect, false, show, style, false);
    if (show)
    {
      EXPECT_TRUE(WaitViewable(pHost)) << name;
    }
    return pHost;
  }

  bool WaitViewable(UI::Native::HostWindowCocoa* pHost)
  {
    return XHarness::PumpUntil([&] { return pHost->GetWindowNumber() && m_x.IsMapped(pHost->GetWindowNumber()); });
  }

  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::vector<std::unique_ptr<UI::Native::HostWindowCocoa>> m_hosts;
  XHarness m_x;
};

} // namespace hc::test
