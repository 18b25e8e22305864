#pragma once

#include <glib.h>

#include <functional>

namespace hc::test {

// Runs the thread's default GLib main loop, as the reporter's main thread does, until Quit is
// called or a guard time-out passes.
class MainLoopRunner
{
public:
  MainLoopRunner();
  ~MainLoopRunner();
  MainLoopRunner(const MainLoopRunner&) = delete;
  MainLoopRunner& operator=(const MainLoopRunner&) = delete;

  // True when Quit ended the loop, false when the guard time-out did.
  bool Run(int guardMs);
  void Quit();
  // Runs the loop for this long whatever happens.
  void RunFor(int milliseconds);
  // Runs the loop until the condition holds (checked every few milliseconds); false on time-out.
  bool RunUntil(const std::function<bool()>& condition, int guardMs);

private:
  GMainLoop* m_pLoop;
  bool m_bQuitCalled = false;
};

} // namespace hc::test
