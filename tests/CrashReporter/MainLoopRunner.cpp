/*
 * Bounds every run of one GLib loop with a one-shot time-out source, which quits the loop unless
 * it is quit first. Run tells the two endings apart by a flag that Quit sets. RunUntil strings 5
 * ms runs together between checks of its condition.
 */
#include "MainLoopRunner.h"

namespace hc::test {
namespace {

struct Guard
{
  GMainLoop* m_pLoop;
  bool m_bFired;
};

gboolean QuitLoop(gpointer data)
{
  auto* guard = static_cast<Guard*>(data);
  guard->m_bFired = true;
  g_main_loop_quit(guard->m_pLoop);
  return G_SOURCE_REMOVE;
}

// Runs the loop until it is quit or the time-out passes; true when the time-out ended it.
bool RunWithGuard(GMainLoop* loop, int milliseconds)
{
  Guard guard{loop, false};
  const guint source = g_timeout_add(guint(milliseconds), &QuitLoop, &guard);
  g_main_loop_run(loop);
  // A fired source is already gone; a pending one would later write into this ended stack frame.
  if (!guard.m_bFired)
    g_source_remove(source);
  return guard.m_bFired;
}

} // namespace

MainLoopRunner::MainLoopRunner()
  : m_pLoop(g_main_loop_new(nullptr, FALSE))
{
}

MainLoopRunner::~MainLoopRunner()
{
  g_main_loop_unref(m_pLoop);
}

bool MainLoopRunner::Run(int guardMs)
{
  m_bQuitCalled = false;
  RunWithGuard(m_pLoop, guardMs);
  return m_bQuitCalled;
}

void MainLoopRunner::Quit()
{
  m_bQuitCalled = true;
  g_main_loop_quit(m_pLoop);
}

void MainLoopRunner::RunFor(int milliseconds)
{
  RunWithGuard(m_pLoop, milliseconds);
}

bool MainLoopRunner::RunUntil(const std::function<bool()>& condition, int guardMs)
{
  // Microseconds: 200 ms adds 200000.
  const gint64 deadline = g_get_monotonic_time() + gint64(guardMs) * 1000;
  while (!condition())
  {
    if (g_get_monotonic_time() > deadline)
      return false;
    RunFor(5);
  }
  return true;
}

} // namespace hc::test
