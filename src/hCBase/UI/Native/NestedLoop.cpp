/*
 * Runs GLib main loops inside one another and keeps a stack of the running ones, so that callers
 * can ask which is innermost and how deep the nesting goes. The loops share the default main
 * context, so sources attached there are still served while an inner loop runs.
 */
#include "UI/Native/NestedLoop.h"

#include <glib.h>

#include <algorithm>
#include <vector>

namespace UI::Native {

namespace {

// The running loops, outermost first.
std::vector<NestedLoop*>& RunningLoops()
{
  static std::vector<NestedLoop*> loops;
  return loops;
}

} // namespace

struct NestedLoop::Impl
{
  GMainLoop* pLoop = nullptr;
};

NestedLoop::NestedLoop()
  : m_pImpl(new Impl)
{
  m_pImpl->pLoop = g_main_loop_new(nullptr, FALSE);
}

NestedLoop::~NestedLoop()
{
  // Only a caller bug destroys a loop inside its own Run(); even then the stack keeps no dangling entry.
  auto& loops = RunningLoops();
  loops.erase(std::remove(loops.begin(), loops.end(), this), loops.end());
  g_main_loop_unref(m_pImpl->pLoop);
  delete m_pImpl;
}

bool NestedLoop::Run()
{
  if (m_bRunning)
    return false;
  // A Quit() made before Run() is used up here: this call returns true without blocking, and the
  // next one blocks as usual. False is returned only for a loop that is already running.
  if (m_bQuitRequested)
  {
    m_bQuitRequested = false;
    return true;
  }
  m_bRunning = true;
  RunningLoops().push_back(this);
  g_main_loop_run(m_pImpl->pLoop);
  auto& loops = RunningLoops();
  loops.erase(std::remove(loops.begin(), loops.end(), this), loops.end());
  m_bRunning = false;
  m_bQuitRequested = false;
  return true;
}

void NestedLoop::Quit()
{
  m_bQuitRequested = true;
  if (m_bRunning)
    g_main_loop_quit(m_pImpl->pLoop);
}

bool NestedLoop::IsOnTop() const
{
  return m_bRunning && GetTop() == this;
}

NestedLoop* NestedLoop::GetTop()
{
  auto& loops = RunningLoops();
  return loops.empty() ? nullptr : loops.back();
}

std::size_t NestedLoop::GetDepth()
{
  return RunningLoops().size();
}

} // namespace UI::Native
