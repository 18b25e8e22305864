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
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("hc-test-nothing:x"), std::string::npos) << said;

  // Lets the reader that is still waiting go: a writer that comes and goes is an empty file.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0)
    ::close(writer);
  ::unlink(fifo.c_str());
}

} // namespace
