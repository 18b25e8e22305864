#include "Platform/ThreadWait.h"

#include "FuseFixture.h"
#include "ScopedEnv.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// A Unix socket that takes connections and never answers: at a path, or at an abstract name (the
// string after "@").
int SilentListener(const std::string& name)
{
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const bool abstract = name[0] == '@';
  std::copy(name.begin() + (abstract ? 1 : 0), name.end(), address.sun_path + (abstract ? 1 : 0));
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 0 : 1));
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 4) != 0)
  {
    ::close(listener);
    return -1;
  }
  return listener;
}

int ConnectTo(int listener)
{
  sockaddr_un address{};
  socklen_t length = sizeof(address);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(client, reinterpret_cast<sockaddr*>(&address), length) != 0)
  {
    ::close(client);
    return -1;
  }
  return client;
}

// A thread that blocks in one call until released, and tells its id first.
class BlockedThread
{
public:
  BlockedThread(std::function<void()> block, std::function<void()> release)
    : m_release(std::move(release))
    , m_thread([this, block] {
      m_id.store(Platform::ThreadWait::CallingThread());
      block();
    })
  {
    while (m_id.load() == 0)
      std::this_thread::yield();
  }
  ~BlockedThread()
  {
    m_release();
    m_thread.join();
  }
  pid_t Id() const { return m_id.load(); }

private:
  std::atomic<pid_t> m_id{0};
  std::function<void()> m_release;
  std::thread m_thread;
};

// Samples until the thread is seen in a wait that can be told, within a bound.
std::string SeenWaiting(Platform::ThreadWait& wait)
{
  for (int look = 0; look < 500; ++look)
  {
    wait.Sample();
    if (!wait.Describe().empty())
      return wait.Describe();
    std::this_thread::sleep_for(milliseconds(10));
  }
  return "(nothing seen)";
}

} // namespace

// Each wait the libraries under the toolkit block in, said as what it waits for: the path an open
// waits on, the file a read waits on, the peer of a socket named as the display or the session bus
// where the environment says so. A wait that cannot be told is said as nothing.
TEST(ThreadWaitTest, EachWaitIsNamedAsWhatItWaitsFor)
{
  const std::string folder = hc::test::TempDir();
  const std::string fifo = folder + "/Xauthority";
  const std::string readFifo = folder + "/fonts.conf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(readFifo.c_str(), 0600), 0);
  // A display number of its own, at the abstract name the X library tries first.
  int displayListener = -1;
  int number = 300;
  for (; number < 400 && displayListener < 0; ++number)
    displayListener = SilentListener("@/tmp/.X11-unix/X" + std::to_string(number));
  ASSERT_GE(displayListener, 0);
  const std::string display = ":" + std::to_string(number - 1);
  const int busListener = SilentListener(folder + "/bus");
  const int otherListener = SilentListener(folder + "/other");
  ASSERT_GE(busListener, 0);
  ASSERT_GE(otherListener, 0);

  hc::test::ScopedEnv displayName("DISPLAY", display.c_str());
  hc::test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/b%75s,guid=0123").c_str());

  const auto openWriter = [fifo] {
    for (int attempt = 0; attempt < 500; ++attempt)
    {
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0)
        return writer;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return -1;
  };
  const auto pollOn = [](int descriptor) {
    pollfd watched{descriptor, POLLIN, 0};
    ::poll(&watched, 1, -1);
  };

  struct Case
  {
    const char* m_what;
    std::function<std::unique_ptr<BlockedThread>()> m_block;
    std::string m_expected;
    bool m_bDisplay;
  };
  std::mutex mutex;
  std::condition_variable released;
  bool bReleased = false;
  const int displayClient = ConnectTo(displayListener);
  const int busClient = ConnectTo(busListener);
  const int otherClient = ConnectTo(otherListener);
  // Open for both, so that the read, not the open, waits.
  const int fifoBoth = ::open(readFifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fifoBoth, 0);
  const Case cases[] = {
    {"an open of a FIFO",
     [&] {
       return std::make_unique<BlockedThread>([fifo] { ::close(::open(fifo.c_str(), O_RDONLY | O_CLOEXEC)); },
                                              [&] { ::close(openWriter()); });
     },
     "waits to open the FIFO " + fifo, false},
    {"a read of a FIFO",
     [&] {
       return std::make_unique<BlockedThread>([fifoBoth] { char c; (void)::read(fifoBoth, &c, 1); },
                                              [fifoBoth] { (void)::write(fifoBoth, "x", 1); });
     },
     "waits to read the FIFO " + readFifo, false},
    {"a poll of the display's connection",
     [&] {
       return std::make_unique<BlockedThread>([&] { pollOn(displayClient); },
                                              [&] { ::shutdown(displayClient, SHUT_RD); });
     },
     "waits for the display " + display + " to answer", true},
    {"a read of the session bus's connection",
     [&] {
       return std::make_unique<BlockedThread>([busClient] { char c; (void)::recv(busClient, &c, 1, 0); },
                                              [busClient] { ::shutdown(busClient, SHUT_RD); });
     },
     "waits for the session bus at " + folder + "/bus to answer", false},
    {"a poll of another socket",
     [&] {
       return std::make_unique<BlockedThread>([&] { pollOn(otherClient); },
                                              [otherClient] { ::shutdown(otherClient, SHUT_RD); });
     },
     "waits for the socket " + folder + "/other to answer", false},
    {"a wait for another thread",
     [&] {
       return std::make_unique<BlockedThread>(
         [&] {
           std::unique_lock<std::mutex> lock(mutex);
           released.wait(lock, [&] { return bReleased; });
         },
         [&] {
           {
             std::lock_guard<std::mutex> guard(mutex);
             bReleased = true;
           }
           released.notify_all();
         });
     },
     "", false},
  };
  for (const Case& c : cases)
  {
    const std::unique_ptr<BlockedThread> blocked = c.m_block();
    Platform::ThreadWait wait(blocked->Id());
    if (c.m_expected.empty())
    {
      // Nothing to tell, however often it is looked at.
      for (int look = 0; look < 20; ++look)
      {
        wait.Sample();
        std::this_thread::sleep_for(milliseconds(5));
      }
      EXPECT_EQ(wait.Describe(), "") << c.m_what;
    }
    else
      EXPECT_EQ(SeenWaiting(wait), c.m_expected) << c.m_what;
    EXPECT_EQ(wait.WaitsForDisplay(), c.m_bDisplay) << c.m_what;
  }
  for (const int descriptor : {displayClient, busClient, otherClient, fifoBoth, displayListener, busListener, otherListener})
    ::close(descriptor);
}

// A file system that stopped answering holds whatever calls on it: an open, a look (access, stat, fstat),
// a read. Each is named with the file's path, as far as the kernel tells it; looking at the thread
// never touches the file or its file system, which would hold the one who looks as well.
TEST(ThreadWaitTest, AWaitOnAFileSystemThatStoppedAnsweringIsNamedWithoutTouchingIt)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  // A look that waited on the file system would wait until the fixture ends.
  hc::test::FuseFixture fuse(std::chrono::seconds(30));
  ASSERT_EQ(fuse.Problem(), "");
  const std::string file = fuse.MountPath() + "/fonts.conf";
  hc::test::WriteFileBytes(fuse.BackingPath() + "/fonts.conf", "<fontconfig/>");
  const int opened = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(opened, 0);
  const int folder = ::open(fuse.MountPath().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  struct Case
  {
    const char* m_pWhat;
    std::function<void()> m_call;
    std::string m_expected;
  };
  const Case cases[] = {
    {"an open", [&] { ::close(::open(file.c_str(), O_RDONLY | O_CLOEXEC)); }, "waits to open " + file},
    {"an open in a folder", [&] { ::close(::openat(folder, "fonts.conf", O_RDONLY | O_CLOEXEC)); },
     "waits to open " + file},
    {"a look", [&] { (void)::access(file.c_str(), R_OK); }, "waits to look at " + file},
    {"a look at what is open", [&] { struct stat info; (void)::fstat(opened, &info); }, "waits to look at " + file},
#ifdef SYS_fstat
    {"a look by the kernel's own call", [&] { struct stat info; (void)::syscall(SYS_fstat, opened, &info); },
     "waits to look at " + file},
#endif
    {"a read", [&] { char c; (void)::pread(opened, &c, 1, 0); }, "waits to read " + file},
  };
  for (const Case& c : cases)
  {
    ASSERT_EQ(fuse.Command("stall"), "ok");
    std::string seen;
    {
      const BlockedThread blocked(c.m_call, [&fuse] { EXPECT_EQ(fuse.Command("answer"), "ok"); });
      Platform::ThreadWait wait(blocked.Id());
      seen = SeenWaiting(wait);
    }
    EXPECT_EQ(seen, c.m_expected) << c.m_pWhat;
  }
  ::close(folder);
  ::close(opened);
}

// A thread that waits on one thing without waking is quiet for as long as it waits; one wake is
// progress, however the wait looks.
TEST(ThreadWaitTest, AWakeIsProgress)
{
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  std::atomic<int> received{0};
  {
  BlockedThread reader(
    [&] {
      char c;
      while (::read(pair[0], &c, 1) == 1 && c == 'x')
        ++received;
    },
    [&] { (void)::write(pair[1], "q", 1); });
  Platform::ThreadWait wait(reader.Id());
  EXPECT_EQ(wait.GetQuietFor(), std::chrono::steady_clock::duration::zero());
  wait.Sample();
  std::this_thread::sleep_for(milliseconds(50));
  wait.Sample();
  EXPECT_GE(wait.GetQuietFor(), milliseconds(50));

  (void)::write(pair[1], "x", 1);
  while (received.load() == 0)
    std::this_thread::yield();
  // Back in its read, or on its way there: either way it woke since the last look.
  wait.Sample();
  EXPECT_EQ(wait.GetQuietFor(), std::chrono::steady_clock::duration::zero());
  }
  ::close(pair[1]);
  ::close(pair[0]);
}
