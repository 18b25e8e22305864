#include "Platform/MainLoop.h"

#include <glib.h>

#include <vector>

namespace Platform {
namespace MainLoop {

namespace {

std::vector<GMainLoop*>& RunningLoops()
{
  static std::vector<GMainLoop*> loops;
  return loops;
}

bool g_bQuitPending = false;

} // namespace

void Run()
{
  if (g_bQuitPending)
  {
    g_bQuitPending = false;
    return;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  RunningLoops().push_back(loop);
  g_main_loop_run(loop);
  RunningLoops().pop_back();
  g_main_loop_unref(loop);
}

void Quit()
{
  std::vector<GMainLoop*>& loops = RunningLoops();
  if (loops.empty())
    g_bQuitPending = true;
  else
    g_main_loop_quit(loops.back());
}

unsigned int GetDepth()
{
  return static_cast<unsigned int>(RunningLoops().size());
}

} // namespace MainLoop
} // namespace Platform
