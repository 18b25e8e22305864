#include "Platform/Launcher.h"

#include "ScopedEnv.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

size_t ThreadCount()
{
  size_t count = 0;
  if (GDir* tasks = g_dir_open("/proc/self/task", 0, nullptr))
  {
    while (g_dir_read_name(tasks) != nullptr)
      ++count;
    g_dir_close(tasks);
  }
  return count;
}

// The desktop's configuration is outside input: a FIFO where it keeps its choice of applications
// holds whoever reads it, and that must not be the window's thread. The caller gets no for an answer
// and one line; nothing is left waiting on it.
TEST(LauncherTest, DesktopThatDoesNotAnswerCostsABoundedWait)
{
  // Where the desktop's library looks: the configuration folder of the first test that asked for it
  // in this process, which it keeps.
  hc::test::ScopedEnv env("XDG_CONFIG_HOME", (hc::test::TempDir() + "/config").c_str());
  const std::string config = g_get_user_config_dir();
  if (config.find("/hctest-") == std::string::npos)
    GTEST_SKIP() << "the desktop's configuration is not a test's own: " << config;
  g_mkdir_with_parents(config.c_str(), 0700);
  const std::string fifo = config + "/mimeapps.list";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  ::testing::internal::CaptureStderr();
  // A scheme nothing handles: should the desktop answer after all, nothing is started.
  EXPECT_FALSE(Platform::Launcher::OpenURI("hc-test-nothing:x"));
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("hc-test-nothing:x"), std::string::npos) << said;

  // While the desktop holds that request, the next press of a link is not asked of it: no thread more
  // waits, and the window's thread does not wait again.
  const size_t threads = ThreadCount();
  for (int press = 0; press < 3; ++press)
  {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Platform::Launcher::OpenURI("hc-test-nothing:y"));
    said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "The desktop has not answered an earlier request yet; not asked to open hc-test-nothing:y\n");
  }
  EXPECT_EQ(ThreadCount(), threads);

  // Lets the reader that is still waiting go: a writer that comes and goes is an empty file.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0)
    ::close(writer);
  ::unlink(fifo.c_str());

  // Once it answered, the desktop is asked again.
  bool asked = false;
  for (int attempt = 0; attempt < 100 && !asked; ++attempt)
  {
    ::testing::internal::CaptureStderr();
    Platform::Launcher::OpenURI("hc-test-nothing:z");
    asked = ::testing::internal::GetCapturedStderr().find("earlier request") == std::string::npos;
    if (!asked)
      g_usleep(100000);
  }
  EXPECT_TRUE(asked);
}

} // namespace
