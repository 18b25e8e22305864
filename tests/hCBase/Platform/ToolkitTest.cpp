#include "Platform/Toolkit.h"

#include "Platform/ProcessEnd.h"
#include "FuseFixture.h"
#include "PrivateDisplay.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using std::chrono::milliseconds;

const milliseconds kDisplayPatience(300);

sockaddr_un DisplayAddress(int number, socklen_t& length)
{
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Where the X library looks first: the abstract name of the display's socket.
  const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
  std::copy(name.begin(), name.end(), address.sun_path + 1);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

// A display socket of its own, not answered by anyone yet; its number, or -1.
int ListenAsDisplay(int& listener)
{
  for (int number = 300; number < 400; ++number)
  {
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    const sockaddr_un address = DisplayAddress(number, length);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(listener, 16) == 0)
      return number;
    close(listener);
  }
  listener = -1;
  return -1;
}

// A Unix socket at a path that takes connections and never answers, as a stuck bus would.
int SilentBusSocket(const std::string& path)
{
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::copy(path.begin(), path.end(), address.sun_path);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 16) != 0)
  {
    close(listener);
    return -1;
  }
  return listener;
}

std::string AsPattern(const std::string& text)
{
  std::string escaped;
  for (const char c : text)
  {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
      escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// A slow link in front of a display: every piece of the server's answers arrives after a delay, the
// requests at once. It answers all the same. A process of its own, so that the test forks its death
// test's child from one thread.
class SlowLink
{
public:
  SlowLink(int upstream, milliseconds delay)
    : m_number(ListenAsDisplay(m_listener))
  {
    if (m_number < 0)
      return;
    m_pid = fork();
    if (m_pid == 0)
    {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      Forward(upstream, delay);
      _exit(0);
    }
  }
  ~SlowLink()
  {
    if (m_pid > 0)
    {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_listener >= 0)
      ::close(m_listener);
  }
  int Number() const { return m_pid > 0 ? m_number : -1; }

private:
  void Forward(int upstream, milliseconds delay)
  {
    // Pairs of (client, server) descriptors.
    std::vector<std::pair<int, int>> links;
    for (;;)
    {
      std::vector<pollfd> watched = {{m_listener, POLLIN, 0}};
      for (const auto& link : links)
      {
        watched.push_back({link.first, POLLIN, 0});
        watched.push_back({link.second, POLLIN, 0});
      }
      if (poll(watched.data(), watched.size(), 60000) <= 0)
        break;
      std::vector<std::pair<int, int>> alive;
      for (size_t i = 0; i < links.size(); ++i)
      {
        bool ended = false;
        for (const bool fromServer : {false, true})
        {
          if (ended || (watched[1 + 2 * i + (fromServer ? 1 : 0)].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
          char buffer[65536];
          const int from = fromServer ? links[i].second : links[i].first;
          const int to = fromServer ? links[i].first : links[i].second;
          const ssize_t count = read(from, buffer, sizeof(buffer));
          if (fromServer && count > 0)
            std::this_thread::sleep_for(delay);
          ended = count <= 0 || send(to, buffer, static_cast<size_t>(count), MSG_NOSIGNAL) != count;
        }
        if (ended)
        {
          close(links[i].first);
          close(links[i].second);
        }
        else
          alive.push_back(links[i]);
      }
      links.swap(alive);
      if (watched[0].revents & POLLIN)
      {
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_un address = DisplayAddress(upstream, length);
        if (client >= 0 && server >= 0 && connect(server, reinterpret_cast<const sockaddr*>(&address), length) == 0)
          links.emplace_back(client, server);
        else
        {
          // Without the display behind it, the client is let go at once: held, it would look like a
          // display that never answers.
          if (client >= 0)
            close(client);
          if (server >= 0)
            close(server);
        }
      }
    }
    for (const auto& link : links)
    {
      close(link.first);
      close(link.second);
    }
  }

  int m_listener = -1;
  int m_number;
  pid_t m_pid = -1;
};

} // namespace

// An opening that waits on one thing without progress for the patience ends the start with one line
// that names what it waited for. Only a display that never answers is said not to answer: the X
// authority or resource files a FIFO, or a session bus that takes the connection and never answers
// (with the accessibility bridge on), hold the opening of a display that is fine.
TEST(ToolkitDeathTest, AnOpeningThatWaitsWithoutProgressEndsWithALineNamingWhatItWaitedFor)
{
  int listener = -1;
  const int silent = ListenAsDisplay(listener);
  ASSERT_GE(silent, 0);
  const hc::test::PrivateDisplay own({"640x480x24"});
  if (own.Number() < 0)
    GTEST_SKIP() << "no X server of the test's own: " << own.WhyNone();
  const std::string display = own.Name();

  const std::string folder = hc::test::TempDir();
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string home = hc::test::MakeTempSubdir("home");
  ASSERT_EQ(mkfifo((home + "/.Xdefaults").c_str(), 0600), 0);
  const std::string bus = folder + "/bus";
  const int busListener = SilentBusSocket(bus);
  ASSERT_GE(busListener, 0);

  struct Case
  {
    const char* m_what;
    std::vector<std::pair<const char*, std::string>> m_environment;
    std::string m_line;
  };
  const Case cases[] = {
    {"a display that never answers", {{"DISPLAY", ":" + std::to_string(silent)}},
     "the display :" + std::to_string(silent) + " does not answer"},
    {"XAUTHORITY naming a FIFO", {{"DISPLAY", display}, {"XAUTHORITY", fifo}},
     "opening the display " + display + " waits to open the FIFO " + fifo},
    {"XENVIRONMENT naming a FIFO", {{"DISPLAY", display}, {"XENVIRONMENT", fifo}},
     "opening the display " + display + " waits to open the FIFO " + fifo},
    {"~/.Xdefaults a FIFO", {{"DISPLAY", display}, {"HOME", home}},
     "opening the display " + display + " waits to open the FIFO " + home + "/.Xdefaults"},
    {"a session bus that never answers",
     {{"DISPLAY", display}, {"NO_AT_BRIDGE", "0"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus}},
     "opening the display " + display + " waits for the session bus at " + bus + " to answer"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EXIT(
      {
        unsetenv("XAUTHORITY");
        unsetenv("XENVIRONMENT");
        unsetenv("AT_SPI_BUS_ADDRESS");
        for (const auto& variable : c.m_environment)
          setenv(variable.first, variable.second.c_str(), 1);
        Platform::SetDisplayPatienceForTesting(kDisplayPatience);
        Platform::StartToolkit();
        _exit(3);
      },
      ::testing::ExitedWithCode(1), "^[^\n]*: " + AsPattern(c.m_line) + "; nothing can be shown\n$")
      << c.m_what;
  }
  close(busListener);
  close(listener);
}

// A file system that stops answering holds the opening in its look at a file there, or its open of one
// (the X authority file, the resource files, the home folder they are found in): the watch looks only
// at what the kernel tells of the opening thread, never at that file system, so it still ends the start
// within its patience, naming the file.
TEST(ToolkitDeathTest, AnOpeningHeldByAFileSystemThatStoppedAnsweringEndsWithALine)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  const hc::test::PrivateDisplay own({"640x480x24"});
  if (own.Number() < 0)
    GTEST_SKIP() << "no X server of the test's own: " << own.WhyNone();
  const std::string display = own.Name();
  hc::test::FuseFixture fuse(std::chrono::seconds(30));
  ASSERT_EQ(fuse.Problem(), "");
  const std::string home = fuse.MountPath();
  for (const char* name : {"/Xauthority", "/.Xauthority", "/environment"})
    hc::test::WriteFileBytes(fuse.BackingPath() + name, "");
  ASSERT_EQ(fuse.Command("stall"), "ok");
  struct Case
  {
    const char* m_pWhat;
    std::vector<std::pair<const char*, std::string>> m_environment;
    std::string m_waits;
  };
  const Case cases[] = {
    {"XAUTHORITY", {{"XAUTHORITY", home + "/Xauthority"}}, "waits to look at " + home + "/Xauthority"},
    {"the home folder", {{"HOME", home}}, "waits to look at " + home + "/.Xauthority"},
    {"XENVIRONMENT", {{"XENVIRONMENT", home + "/environment"}}, "waits to open " + home + "/environment"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EXIT(
      {
        // Far past the patience: a watch held by the file system would speak only once the fixture ends.
        alarm(20);
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("XAUTHORITY");
        unsetenv("XENVIRONMENT");
        for (const auto& variable : c.m_environment)
          setenv(variable.first, variable.second.c_str(), 1);
        Platform::SetDisplayPatienceForTesting(kDisplayPatience);
        Platform::StartToolkit();
        _exit(3);
      },
      ::testing::ExitedWithCode(1),
      "^[^\n]*: opening the display " + AsPattern(display + " " + c.m_waits) + "; nothing can be shown\n$")
      << c.m_pWhat;
  }
}

// A display on a slow link answers every request late, and the opening takes many times the patience:
// it is not silent, and it opens. The patience here is longer than the other test's: a busy machine
// may leave the server or the link unscheduled for a while, and a display that answers must not be
// cut off for that. The opening makes about a hundred round trips, each delayed by the link, which
// keeps it over twice the patience however fast the machine.
TEST(ToolkitDeathTest, ASlowDisplayThatAnswersOpens)
{
  const milliseconds patience(1000);
  const hc::test::PrivateDisplay own({"640x480x24"});
  if (own.Number() < 0)
    GTEST_SKIP() << "no X server of the test's own: " << own.WhyNone();
  const SlowLink link(own.Number(), milliseconds(30));
  ASSERT_GE(link.Number(), 0);
  const std::string display = ":" + std::to_string(link.Number());
  EXPECT_EXIT(
    {
      setenv("DISPLAY", display.c_str(), 1);
      unsetenv("XAUTHORITY");
      Platform::SetDisplayPatienceForTesting(patience);
      const auto start = std::chrono::steady_clock::now();
      const bool opened = Platform::StartToolkit();
      // Quicker than twice the patience, the link proves nothing.
      const bool slow = std::chrono::steady_clock::now() - start > 2 * patience;
      _exit(opened ? (slow ? 0 : 4) : 2);
    },
    ::testing::ExitedWithCode(0), "");
}

// The watch of the opening is one end of the process among the others: when another end claimed the
// process's end first (a request to end acted on while the display opens), the watch says nothing, and
// the process ends as that end ends it.
TEST(ToolkitDeathTest, AnOpeningWatchLeavesTheEndToAnEndThatClaimedIt)
{
  int listener = -1;
  const int silent = ListenAsDisplay(listener);
  ASSERT_GE(silent, 0);
  EXPECT_EXIT(
    {
      setenv("DISPLAY", (":" + std::to_string(silent)).c_str(), 1);
      unsetenv("XAUTHORITY");
      Platform::SetDisplayPatienceForTesting(kDisplayPatience);
      // The end that claimed ends the process once the watch has long spoken, were it to speak.
      std::thread([] {
        if (!Platform::ClaimTheEnd(Platform::EndKind::Request, Platform::EndWay::AtOnce(7), std::chrono::seconds(30)))
          _exit(2);
        std::this_thread::sleep_for(5 * kDisplayPatience);
        Platform::EndTheProcess(Platform::EndKind::Request, Platform::EndWay::AtOnce(7));
      }).detach();
      while (!Platform::IsTheEndClaimed())
        std::this_thread::sleep_for(milliseconds(1));
      Platform::StartToolkit();
      _exit(3);
    },
    ::testing::ExitedWithCode(7), "^$");
  close(listener);
}
