#include "Platform/MainLoop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Step
{
  std::vector<int>* log;
  int value;
  bool quit;
};

gboolean RunStep(gpointer data)
{
  Step* step = static_cast<Step*>(data);
  step->log->push_back(step->value * 10 + static_cast<int>(Platform::MainLoop::GetDepth()));
  if (step->quit)
    Platform::MainLoop::Quit();
  return G_SOURCE_REMOVE;
}

} // namespace

// Plain GLib loops: no display needed.
TEST(MainLoopTest, QuitEndsTheRunningLoopAndAQuitBeforehandEndsTheNextRunAtOnce)
{
  std::vector<int> log;
  Step quit{ &log, 1, true };
  g_idle_add(RunStep, &quit);
  EXPECT_EQ(Platform::MainLoop::GetDepth(), 0u);
  Platform::MainLoop::Run();
  EXPECT_EQ(log, std::vector<int>{ 11 });

  Platform::MainLoop::Quit();
  Platform::MainLoop::Run();
  EXPECT_EQ(log.size(), 1u);

  // The request was used up: this loop runs until its own Quit.
  Step again{ &log, 2, true };
  g_idle_add(RunStep, &again);
  Platform::MainLoop::Run();
  EXPECT_EQ(log, (std::vector<int>{ 11, 21 }));
}

TEST(MainLoopTest, NestedLoopsEndInnermostFirst)
{
  std::vector<int> log;
  struct Outer
  {
    std::vector<int>* log;
    Step inner;
  } outer{ &log, Step{ &log, 2, true } };
  g_idle_add(
    [](gpointer data) -> gboolean {
      Outer* o = static_cast<Outer*>(data);
      o->log->push_back(10 + static_cast<int>(Platform::MainLoop::GetDepth()));
      g_idle_add(RunStep, &o->inner);
      Platform::MainLoop::Run();
      o->log->push_back(30 + static_cast<int>(Platform::MainLoop::GetDepth()));
      Platform::MainLoop::Quit();
      return G_SOURCE_REMOVE;
    },
    &outer);
  Platform::MainLoop::Run();
  EXPECT_EQ(log, (std::vector<int>{ 11, 22, 31 }));
  EXPECT_EQ(Platform::MainLoop::GetDepth(), 0u);
}

// The application's end from inside a nested loop: the nested loop ends, and the outer one with it once
// the handler that ran the nested one returns.
TEST(MainLoopTest, QuitAllEndsEveryRunningLoop)
{
  std::vector<int> log;
  g_idle_add(
    [](gpointer data) -> gboolean {
      auto* log = static_cast<std::vector<int>*>(data);
      g_idle_add(
        [](gpointer inner) -> gboolean {
          static_cast<std::vector<int>*>(inner)->push_back(20 + static_cast<int>(Platform::MainLoop::GetDepth()));
          Platform::MainLoop::QuitAll();
          return G_SOURCE_REMOVE;
        },
        log);
      Platform::MainLoop::Run();
      log->push_back(30 + static_cast<int>(Platform::MainLoop::GetDepth()));
      return G_SOURCE_REMOVE;
    },
    &log);
  // Should the outer loop go on, it is ended here, and the log says so.
  const guint guard = g_timeout_add_seconds(
    20,
    [](gpointer data) -> gboolean {
      static_cast<std::vector<int>*>(data)->push_back(99);
      Platform::MainLoop::Quit();
      return G_SOURCE_CONTINUE;
    },
    &log);
  Platform::MainLoop::Run();
  g_source_remove(guard);
  EXPECT_EQ(log, (std::vector<int>{ 22, 31 }));
  EXPECT_EQ(Platform::MainLoop::GetDepth(), 0u);
}

// A nested loop that runs before the application's (a start-up dialog's) and hears the application's end:
// it ends, and the application's loop, once it is run, returns at once.
TEST(MainLoopTest, QuitAllBeforeTheApplicationsLoopEndsItAtOnce)
{
  std::vector<int> log;
  Platform::MainLoop::Loop dialog;
  g_idle_add(
    [](gpointer data) -> gboolean {
      static_cast<std::vector<int>*>(data)->push_back(10 + static_cast<int>(Platform::MainLoop::GetDepth()));
      Platform::MainLoop::QuitAll();
      return G_SOURCE_REMOVE;
    },
    &log);
  dialog.Run();
  Step late{ &log, 9, true };
  const guint idle = g_idle_add(RunStep, &late);
  Platform::MainLoop::Run();
  g_source_remove(idle);
  EXPECT_EQ(log, std::vector<int>{ 11 }) << "the application's loop ran";
}
