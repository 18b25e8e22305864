#include "Platform/Launcher.h"

#include "Platform/EndRequest.h"
#include "ScopedEnv.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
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

  // A desktop that answers it cannot open the address (nothing handles it, or what does could not be
  // started) says so in one line, its words after the address.
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Platform::Launcher::OpenURI("hc-test-nothing:w"));
  said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, said.find("The desktop could not open hc-test-nothing:w: ")) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

} // namespace

// A program that set a variable for itself only (before its threads started, since its environment may
// not change later) leaves it out of the programs the desktop starts for it; the rest of its
// environment they get as it is. They get no signal blocked, whatever the program's starter blocked (a
// crash handler), and a request to end that the starter ignored (nohup) stays ignored for them: the
// browser outlives the terminal, as the program does.
TEST(LauncherDeathTest, StartedProgramsGetTheEnvironmentWithoutWhatWasLeftOut)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string folder = hc::test::TempDir();
  const std::string seen = folder + "/environment";
  g_mkdir_with_parents((folder + "/data/applications").c_str(), 0700);
  g_mkdir_with_parents((folder + "/config").c_str(), 0700);
  g_mkdir_with_parents((folder + "/system").c_str(), 0700);
  hc::test::WriteFileBytes(folder + "/data/applications/hc-test-env.desktop",
                           "[Desktop Entry]\nType=Application\nName=Environment recorder\nNoDisplay=true\n"
                           "Exec=/bin/sh -c '(env; grep -E ^Sig /proc/self/status) > " + seen + ".new; mv " + seen +
                             ".new " + seen + "' sh %u\n"
                           "MimeType=x-scheme-handler/hc-test-env;\n");
  hc::test::WriteFileBytes(folder + "/config/mimeapps.list",
                           "[Default Applications]\nx-scheme-handler/hc-test-env=hc-test-env.desktop\n");
  const struct
  {
    const char* m_what;
    bool m_bNohupUnderACrashHandler;
  } starters[] = {{"a shell", false}, {"nohup, under a handler that blocks every signal", true}};
  for (const auto& starter : starters)
  {
    SCOPED_TRACE(starter.m_what);
    ::unlink(seen.c_str());
    EXPECT_EXIT(
      {
        if (starter.m_bNohupUnderACrashHandler)
        {
          signal(SIGHUP, SIG_IGN);
          sigset_t every;
          sigfillset(&every);
          sigprocmask(SIG_SETMASK, &every, nullptr);
        }
        // A process of its own: the desktop's library keeps the folders it first looked in.
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        setenv("XDG_DATA_DIRS", (folder + "/system").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (folder + "/system").c_str(), 1);
        setenv("HC_TEST_LEFT_OUT", "1", 1);
        setenv("HC_TEST_KEPT", "1", 1);
        Platform::Launcher::LeaveOutOfStartedPrograms("HC_TEST_LEFT_OUT");
        int error = 0;
        if (!Platform::TakeEndRequests([](int) {}, error))
          _exit(4);
        if (!Platform::Launcher::OpenURI("hc-test-env:x"))
          _exit(2);
        // Up to a minute: the program is started through the desktop's library, slow on a loaded machine.
        for (int wait = 0;
             wait < 1200 && hc::test::ReadFileBytes(seen).find("HC_TEST_KEPT=1\n") == std::string::npos; ++wait)
          g_usleep(50000);
        const std::string environment = hc::test::ReadFileBytes(seen);
        std::fprintf(stderr, "%s", environment.c_str());
        const size_t ignored = environment.find("SigIgn:\t");
        const bool hangUpIgnored =
          ignored != std::string::npos && (std::stoull(environment.substr(ignored + 8, 16), nullptr, 16) & 1u) != 0;
        _exit(environment.find("HC_TEST_KEPT=1\n") != std::string::npos &&
                  environment.find("HC_TEST_LEFT_OUT") == std::string::npos &&
                  environment.find("SigBlk:\t0000000000000000\n") != std::string::npos &&
                  hangUpIgnored == starter.m_bNohupUnderACrashHandler
                ? 0
                : 3);
      },
      ::testing::ExitedWithCode(0), "");
  }
}
