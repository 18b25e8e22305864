// What is counted of a request's way out, and from which connection: the one libcurl keeps for the transfer,
// whichever socket it made last; where no count can be read, nothing shows either way.
#include "Platform/RequestCount.h"
#include "Platform/UrlConnection.h"

#include "PrintReach.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Named: the test files of a folder are compiled as one unit.
namespace RequestCounts {

const int kGuardMs = 20000;

// Turns the thread's main context until the condition holds; false when the guard time passed first.
bool TurnUntil(const std::function<bool()>& condition)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Whether a socket of this machine is trying to connect (SYN_SENT) to the port, in the table's family.
bool IsAttempting(const char* table, int port)
{
  std::ifstream file(table);
  std::string line;
  std::getline(file, line);
  while (std::getline(file, line))
  {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const size_t colon = remote.rfind(':');
    if (state == "02" && colon != std::string::npos && std::stoi(remote.substr(colon + 1), nullptr, 16) == port)
      return true;
  }
  return false;
}

bool IsReadable(int fd, int waitMs)
{
  pollfd ready = {fd, POLLIN, 0};
  return ::poll(&ready, 1, waitMs) == 1;
}

// A server at localhost on one port of both loopback addresses, whose two listeners start with a full
// accept queue (a backlog of none, and a connection of its own it does not take): a client's attempts at
// both addresses wait, their SYNs dropped. Freed, each listener takes the attempt's next SYN, a second
// later; meanwhile the client is not let run, so both of its sockets are connected when it next looks.
// Through a small receive buffer, it answers the first request with a whole success as soon as it has its
// head, and reads nothing more until the client goes.
class TwoAddressServer
{
public:
  TwoAddressServer()
  {
    for (int attempt = 0; attempt < 50 && m_iPort == 0; ++attempt)
    {
      Close();
      m_listeners[0] = Listen(AF_INET, 0);
      m_listeners[1] = m_listeners[0] < 0 ? -1 : Listen(AF_INET6, PortOf(m_listeners[0]));
      if (m_listeners[1] >= 0)
        m_iPort = PortOf(m_listeners[0]);
    }
    for (int family = 0; family < 2 && m_iPort != 0; ++family)
      m_fillers[family] = Connect(family == 0 ? AF_INET : AF_INET6, m_iPort);
  }
  ~TwoAddressServer()
  {
    m_bStop.store(true);
    if (m_thread.joinable())
      m_thread.join();
    Close();
  }

  bool IsListening() const { return m_iPort != 0 && m_fillers[0] >= 0 && m_fillers[1] >= 0; }
  int GetPort() const { return m_iPort; }
  // The client has made its attempt at each address.
  bool AreBothAttempting() const
  {
    return IsAttempting("/proc/net/tcp", m_iPort) && IsAttempting("/proc/net/tcp6", m_iPort);
  }
  // Frees both queues and waits, the client held, until each listener holds a connection of the client's.
  bool ConnectBoth()
  {
    for (int family = 0; family < 2; ++family)
    {
      const int own = ::accept(m_listeners[family], nullptr, nullptr);
      if (own < 0)
        return false;
      ::close(own);
      ::close(m_fillers[family]);
      m_fillers[family] = -1;
    }
    for (const int listener : m_listeners)
    {
      if (!IsReadable(listener, kGuardMs))
        return false;
    }
    m_thread = std::thread([this] { Serve(); });
    return true;
  }
  // Bytes of the request read (its head).
  bool HasAnswered() const { return m_bAnswered.load(); }

private:
  static int Listen(int family, int port)
  {
    const int fd = ::socket(family, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    sockaddr_storage address = {};
    socklen_t length = 0;
    Address(family, port, address, length);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 0) == 0)
      return fd;
    if (fd >= 0)
      ::close(fd);
    return -1;
  }
  static int Connect(int family, int port)
  {
    const int fd = ::socket(family, SOCK_STREAM, 0);
    sockaddr_storage address = {};
    socklen_t length = 0;
    Address(family, port, address, length);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0)
      return fd;
    if (fd >= 0)
      ::close(fd);
    return -1;
  }
  static void Address(int family, int port, sockaddr_storage& address, socklen_t& length)
  {
    if (family == AF_INET)
    {
      auto* in = reinterpret_cast<sockaddr_in*>(&address);
      in->sin_family = AF_INET;
      in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      in->sin_port = htons(uint16_t(port));
      length = sizeof(sockaddr_in);
      return;
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_loopback;
    in6->sin6_port = htons(uint16_t(port));
    length = sizeof(sockaddr_in6);
  }
  static int PortOf(int fd)
  {
    sockaddr_in address = {};
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }

  void Serve()
  {
    std::vector<int> connections;
    for (const int listener : m_listeners)
      connections.push_back(::accept(listener, nullptr, nullptr));
    std::vector<std::string> heads(connections.size());
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\nCrashID=bp-early\n";
    while (!m_bStop.load())
    {
      for (size_t i = 0; i < connections.size(); ++i)
      {
        if (m_bAnswered.load() || connections[i] < 0 || !IsReadable(connections[i], 10))
          continue;
        char byte = 0;
        if (::recv(connections[i], &byte, 1, 0) != 1)
        {
          ::close(connections[i]);
          connections[i] = -1;
          continue;
        }
        heads[i] += byte;
        if (heads[i].find("\r\n\r\n") == std::string::npos)
          continue;
        // Meanwhile the client writes what its socket takes of the rest.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (void)::send(connections[i], answer.data(), answer.size(), MSG_NOSIGNAL);
        m_bAnswered.store(true);
      }
      if (m_bAnswered.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const int connection : connections)
    {
      if (connection >= 0)
        ::close(connection);
    }
  }

  void Close()
  {
    for (int* fd : {&m_listeners[0], &m_listeners[1], &m_fillers[0], &m_fillers[1]})
    {
      if (*fd >= 0)
        ::close(*fd);
      *fd = -1;
    }
  }

  int m_listeners[2] = {-1, -1};
  int m_fillers[2] = {-1, -1};
  int m_iPort = 0;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bAnswered{false};
  std::thread m_thread;
};

// A loopback listener whose connections take at most a small window, and a connection to it, both ends.
class SmallWindow
{
public:
  SmallWindow()
  {
    m_iListener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(m_iListener, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    m_address.sin_family = AF_INET;
    m_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(m_address);
    if (::bind(m_iListener, reinterpret_cast<sockaddr*>(&m_address), length) != 0 || ::listen(m_iListener, 8) != 0 ||
        ::getsockname(m_iListener, reinterpret_cast<sockaddr*>(&m_address), &length) != 0)
      m_address.sin_port = 0;
  }
  ~SmallWindow()
  {
    for (const int fd : m_servers)
      ::close(fd);
    ::close(m_iListener);
  }
  bool IsListening() const { return m_address.sin_port != 0; }
  // A connection: this end's socket, which the caller closes, and the other end's in server.
  int Connect(int& server)
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&m_address), sizeof(m_address)) != 0)
    {
      ::close(fd);
      return -1;
    }
    server = ::accept(m_iListener, nullptr, nullptr);
    m_servers.push_back(server);
    return fd;
  }
  // Writes what the socket takes of bytes at once; what it took.
  static size_t Write(int fd, size_t bytes)
  {
    const std::string data(bytes, 'r');
    size_t written = 0;
    for (ssize_t took = 0; written < bytes && took >= 0; written += size_t(std::max<ssize_t>(took, 0)))
    {
      took = ::send(fd, data.data() + written, bytes - written, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (took < 0)
        break;
    }
    return written;
  }
  // Ends the other end with a reset: its system drops what it holds unread.
  void Reset(int server)
  {
    const linger now = {1, 0};
    ::setsockopt(server, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
    ::close(server);
    m_servers.erase(std::remove(m_servers.begin(), m_servers.end(), server), m_servers.end());
  }

private:
  int m_iListener = -1;
  sockaddr_in m_address = {};
  std::vector<int> m_servers;
};

// Looks until the count answers what is expected, for a moment: acknowledgements and resets take a moment
// to come in over loopback.
Platform::RequestReach LookUntil(Platform::RequestCount& count, bool handedOver, bool laterWrites,
                                 Platform::RequestReach expected)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  do
  {
    count.Look(handedOver, laterWrites);
    if (count.GetReach() == expected)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return count.GetReach();
}

// The count's one answer, read off real connections as the world leaves them: a request the other end's
// system took whole arrived; one whose bytes lay unsent in a closed window had not gone out whole, and is
// certainly short only once the other end's reset ended the connection, where the request's end in the
// stream is sure (this end's TLS may have written after it: then nothing shows it short, and nothing shows
// it arrived); and a request that one connection of the round sent whole stays sent when libcurl goes on
// over another.
TEST(RequestCountTest, TheCountAnswersHowFarTheRequestGot)
{
  using Platform::RequestReach;
  enum class Then
  {
    Nothing,
    Reset,
    NewConnection
  };
  const struct
  {
    const char* m_name;
    size_t m_bytes;
    bool m_bHandedOver;
    bool m_bLaterWrites;
    Then m_then;
    RequestReach m_reach;
  } cases[] = {
    {"not handed whole to the socket", 1000, false, false, Then::Nothing, RequestReach::Short},
    {"taken whole by the other end's system", 1000, true, false, Then::Nothing, RequestReach::Arrived},
    {"unsent in a closed window", 400000, true, false, Then::Nothing, RequestReach::Unsent},
    {"unsent in a closed window, this end's TLS wrote after", 400000, true, true, Then::Nothing,
     RequestReach::Unsent},
    {"unsent as the other end reset", 400000, true, false, Then::Reset, RequestReach::Short},
    {"unsent as the other end reset, this end's TLS wrote after", 400000, true, true, Then::Reset,
     RequestReach::Unsent},
    {"sent whole, then a new connection of the round", 1000, true, false, Then::NewConnection, RequestReach::Sent},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    SmallWindow window;
    ASSERT_TRUE(window.IsListening());
    int server = -1;
    const int fd = window.Connect(server);
    ASSERT_LE(0, fd);
    Platform::RequestCount count;
    count.StartRound();
    count.NoteMade(fd);
    ASSERT_LT(0u, SmallWindow::Write(fd, test.m_bytes));
    const RequestReach first = test.m_then == Then::NewConnection ? RequestReach::Arrived
                               : test.m_then == Then::Reset       ? RequestReach::Unsent
                                                                  : test.m_reach;
    EXPECT_EQ(first, LookUntil(count, test.m_bHandedOver, test.m_bLaterWrites, first));
    if (test.m_then == Then::Reset)
    {
      window.Reset(server);
      EXPECT_EQ(test.m_reach, LookUntil(count, true, test.m_bLaterWrites, test.m_reach));
    }
    if (test.m_then == Then::NewConnection)
    {
      // libcurl closed the first, untold, and goes on over a new one, its own count of the request started
      // again.
      ::close(fd);
      int otherServer = -1;
      const int other = window.Connect(otherServer);
      ASSERT_LE(0, other);
      count.NoteMade(other);
      count.Look(false, false);
      EXPECT_EQ(other, count.GetConnection());
      EXPECT_EQ(test.m_reach, count.GetReach());
      ::close(other);
      continue;
    }
    ::close(fd);
  }
}

class Heard : public Platform::UrlConnectionDelegate
{
public:
  void OnResponse(int status, bool, bool afterRequest) override
  {
    m_iStatus = status;
    m_bAfterRequest = afterRequest;
  }
  void OnData(const unsigned char*, size_t) override {}
  void OnFinished() override { m_bEnded = true; }
  void OnFailed(Platform::UrlFailure, const std::string&) override { m_bEnded = true; }

  int m_iStatus = 0;
  bool m_bAfterRequest = true;
  bool m_bEnded = false;
};

// Two connections of a round, both connected as the count first looks: the owner keeps the one made first
// and closes the other, made last, telling it or not (as libcurl does when two addresses connected at once).
// What goes out is counted on the one kept. A socket that is no TCP connection (a proxy's on a Unix
// socket) gives no count: it shows the request neither arrived nor short.
TEST(RequestCountTest, TheRoundsConnectionIsTheOneTheOwnerKeeps)
{
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
  ASSERT_EQ(0, ::listen(listener, 8));
  ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
  const auto connect = [&address] {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(0, ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
    return fd;
  };
  const std::string request(1000, 'r');
  for (const bool told : {true, false})
  {
    SCOPED_TRACE(told ? "the one dropped is told" : "the one dropped goes untold");
    const int kept = connect();
    const int dropped = connect();
    const int keptServer = ::accept(listener, nullptr, nullptr);
    const int droppedServer = ::accept(listener, nullptr, nullptr);
    Platform::RequestCount count;
    count.StartRound();
    count.NoteMade(kept);
    count.NoteMade(dropped);
    count.Look(false, false);
    if (told)
      count.Forget(dropped);
    ::close(dropped);
    ASSERT_EQ(ssize_t(request.size()), ::send(kept, request.data(), request.size(), 0));
    // The other end's system acknowledges it a moment later, unread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do
      count.Look(true, false);
    while (count.GetReach() != Platform::RequestReach::Arrived && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(Platform::RequestReach::Arrived, count.GetReach());
    EXPECT_EQ(kept, count.GetConnection());
    for (const int fd : {kept, keptServer, droppedServer})
      ::close(fd);
  }
  ::close(listener);

  int pair[2] = {-1, -1};
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
  Platform::RequestCount count;
  count.StartRound();
  count.NoteMade(pair[0]);
  ASSERT_EQ(ssize_t(request.size()), ::send(pair[0], request.data(), request.size(), 0));
  count.Look(true, false);
  EXPECT_EQ(Platform::RequestReach::Uncounted, count.GetReach());
  ::close(pair[0]);
  ::close(pair[1]);
}

// A name of two addresses whose two attempts both connected before libcurl looked: libcurl keeps one and
// drops the other. The count is read from the one it kept, so a success the server gave after the request's
// head alone is told as coming before the request arrived whole, the request lying written whole in the
// connection.
TEST(RequestCountTest, TwoAddressesConnectedAtOnceAreCountedOnTheOneKept)
{
  TwoAddressServer server;
  if (!server.IsListening())
    GTEST_SKIP() << "no port of both 127.0.0.1 and ::1 could be listened on";
  Platform::UrlRequest request;
  request.m_url = "http://localhost:" + std::to_string(server.GetPort()) + "/submit";
  request.m_method = "POST";
  request.m_body.assign(100000, 'd');
  request.m_iTimeoutSeconds = 20;
  Heard heard;
  Platform::UrlConnection connection(request, &heard);
  ASSERT_TRUE(connection.Start());
  if (!TurnUntil([&server] { return server.AreBothAttempting(); }))
    GTEST_SKIP() << "libcurl did not try both loopback addresses for localhost";
  ASSERT_TRUE(server.ConnectBoth());
  ASSERT_TRUE(TurnUntil([&heard] { return heard.m_bEnded; }));
  EXPECT_TRUE(server.HasAnswered());
  EXPECT_EQ(200, heard.m_iStatus);
  EXPECT_FALSE(heard.m_bAfterRequest);
}

} // namespace RequestCounts
