/*
 * Drives a real GTK main loop on an X display and checks how Run and Quit pair up. Work queued
 * with g_idle_add waits until Run iterates the loop; the callback then calls Quit, which lets Run
 * return 0. Without such a callback or an earlier Quit, Run would have nothing to end it.
 */
#include "Platform/Display.h"
#include "UI/Application.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

gboolean QuitFromIdle(gpointer data)
{
  // The vector is a local of the test, so the loop must dispatch this before the test returns.
  auto* log = static_cast<std::vector<int>*>(data);
  log->push_back(1);
  Application::s_pInstance->Quit();
  return G_SOURCE_REMOVE;
}

} // namespace

// Runs first in its process: the first application starts GTK.
TEST(ApplicationGuiTest, StartsGtkOnX11AndKeepsTheCNumericLocale)
{
  const char* backend = std::getenv("GDK_BACKEND");
  // Copied because the pointer from getenv may go stale once the environment changes.
  const std::string savedBackend = backend ? backend : "";
  ::unsetenv("GDK_BACKEND");
  ::setenv("LC_NUMERIC", "C.UTF-8", 1);
  Application application("Halcyra", "CrashReporter");
  ASSERT_TRUE(Platform::HasDisplay()) << "the application starts GTK on the X display";
  EXPECT_STREQ(G_OBJECT_TYPE_NAME(gdk_display_get_default()), "GdkX11Display");
  // A null locale makes setlocale a query, so this reads the locale without changing it.
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C");
  ::unsetenv("LC_NUMERIC");
  if (backend)
    ::setenv("GDK_BACKEND", savedBackend.c_str(), 1);
}

TEST(ApplicationGuiTest, RunEndsWhenQuitIsCalledFromTheLoopAndCanRunAgain)
{
  Application application("Halcyra", "CrashReporter");
  std::vector<int> log;
  g_idle_add(QuitFromIdle, &log);
  EXPECT_EQ(application.Run(), 0);
  EXPECT_EQ(log.size(), 1u);

  g_idle_add(QuitFromIdle, &log);
  EXPECT_EQ(application.Run(), 0);
  EXPECT_EQ(log.size(), 2u);
}

TEST(ApplicationGuiTest, AQuitBeforeRunMakesTheNextRunReturnAtOnce)
{
  Application application("Halcyra", "CrashReporter");
  application.Quit();
  EXPECT_EQ(application.Run(), 0);

  // Only the next one: a later Run waits for its own Quit.
  std::vector<int> log;
  g_idle_add(QuitFromIdle, &log);
  EXPECT_EQ(application.Run(), 0);
  EXPECT_EQ(log.size(), 1u);
}

TEST(ApplicationGuiTest, QuitEndsTheInnermostLoopOnly)
{
  Application application("Halcyra", "CrashReporter");
  std::vector<int> order;
  struct Context
  {
    Application* application;
    std::vector<int>* order;
  } context{ &application, &order };
  g_idle_add(
    [](gpointer data) -> gboolean {
      auto* c = static_cast<Context*>(data);
      c->order->push_back(1);
      // Queued before the nested Run, so that inner loop dispatches it: it logs 2 and ends the
      // inner loop, then 3 is logged and the second Quit ends the outer one.
      g_idle_add(
        [](gpointer inner) -> gboolean {
          auto* ic = static_cast<Context*>(inner);
          ic->order->push_back(2);
          ic->application->Quit();
          return G_SOURCE_REMOVE;
        },
        c);
      c->application->Run();
      c->order->push_back(3);
      c->application->Quit();
      return G_SOURCE_REMOVE;
    },
    &context);
  EXPECT_EQ(application.Run(), 0);
  EXPECT_EQ(order, (std::vector<int>{ 1, 2, 3 }));
}
