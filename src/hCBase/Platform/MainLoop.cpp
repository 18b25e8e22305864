#include "Platform/MainLoop.h"

#include <glib.h>

#include <algorithm>
#include <vector>

namespace Platform {
namespace MainLoop {

namespace {

// The running loops, outermost first.
std::vector<Loop*>& RunningLoops()
{
  static std::vector<Loop*> loops;
  return loops;
}

bool g_bQuitPending = false;
// How many application loops (Run) run now.
unsigned g_uApplicationLoops = 0;

} // namespace

struct Loop::Impl
{
  GMainLoop* pLoop = nullptr;
};

Loop::Loop()
  : m_pImpl(new Impl)
{
  m_pImpl->pLoop = g_main_loop_new(nullptr, FALSE);
}

Loop::~Loop()
{
  // Only a caller bug destroys a loop inside its own Run(); even then the stack keeps no dangling entry.
  auto& loops = RunningLoops();
  loops.erase(std::remove(loops.begin(), loops.end(), this), loops.end());
  g_main_loop_unref(m_pImpl->pLoop);
  delete m_pImpl;
}

bool Loop::Run()
{
  if (m_bRunning)
    return false;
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

void Loop::Quit()
{
  m_bQuitRequested = true;
  if (m_bRunning)
    g_main_loop_quit(m_pImpl->pLoop);
}

bool Loop::IsOnTop() const
{
  return m_bRunning && GetTop() == this;
}

Loop* Loop::GetTop()
{
  auto& loops = RunningLoops();
  return loops.empty() ? nullptr : loops.back();
}

std::size_t Loop::GetDepth()
{
  return RunningLoops().size();
}

void Run()
{
  if (g_bQuitPending)
  {
    g_bQuitPending = false;
    return;
  }
  Loop loop;
  ++g_uApplicationLoops;
  loop.Run();
  --g_uApplicationLoops;
}

void Quit()
{
  if (Loop* top = Loop::GetTop())
    top->Quit();
  else
    g_bQuitPending = true;
}

void QuitAll()
{
  // A dialog's loop before the application's own has started: the application's ends at once too.
  if (g_uApplicationLoops == 0)
    g_bQuitPending = true;
  for (Loop* loop : RunningLoops())
    loop->Quit();
}

unsigned int GetDepth()
{
  return static_cast<unsigned int>(Loop::GetDepth());
}

} // namespace MainLoop
} // namespace Platform
