// A request given up while it goes out stops there: the server gets no more of it, now or once the
// process has ended, and one that went out whole is left alone.
#include "Platform/OutgoingRequests.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

// A connected pair over loopback: the client's end and the server's end.
struct Connection
{
  int m_client = -1;
  int m_server = -1;

  Connection()
  {
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(listening, 1) == 0 &&
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    {
      // Small buffers, so that a body of a few hundred KiB waits in the client's socket.
      const int small = 16 * 1024;
      m_client = ::socket(AF_INET, SOCK_STREAM, 0);
      ::setsockopt(m_client, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
      if (::connect(m_client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        m_server = ::accept(listening, nullptr, nullptr);
      ::setsockopt(m_server, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
      // A connection that was not stopped would hold the reader for good.
      const timeval patience = {5, 0};
      ::setsockopt(m_server, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    }
    ::close(listening);
  }
  ~Connection()
  {
    ::close(m_client);
    ::close(m_server);
  }

  // Writes what the socket takes now, without waiting.
  size_t WriteWhatFits(const std::vector<char>& body) const
  {
    size_t written = 0;
    for (;;)
    {
      const ssize_t count = ::send(m_client, body.data() + written, body.size() - written, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (count <= 0)
        return written;
      written += size_t(count);
      if (written == body.size())
        return written;
    }
  }

  // Everything the server's end gets until the connection ends; false when it ended by a reset.
  bool ReadAll(size_t& got) const
  {
    got = 0;
    char buffer[65536];
    for (;;)
    {
      const ssize_t count = ::recv(m_server, buffer, sizeof(buffer), 0);
      if (count == 0)
        return true;
      if (count < 0)
        return errno != ECONNRESET;
      got += size_t(count);
    }
  }
};

} // namespace

TEST(OutgoingRequestsTest, ARequestStillGoingOutIsStoppedAndOneGoneWholeIsLeftAlone)
{
  using Platform::OutgoingRequests;
  const std::vector<char> body(1024 * 1024, 'x');
  const int owner = 0;
  {
    SCOPED_TRACE("the body still going out");
    Connection connection;
    ASSERT_GE(connection.m_server, 0);
    OutgoingRequests::Track(&owner, connection.m_client, body.size());
    const size_t written = connection.WriteWhatFits(body);
    ASSERT_LT(written, body.size());
    OutgoingRequests::NoteWritten(&owner, written);
    EXPECT_FALSE(OutgoingRequests::StopUnsent());
    // Asked again, as a later end asks, it says the same.
    EXPECT_FALSE(OutgoingRequests::StopUnsent());
    OutgoingRequests::Remove(connection.m_client);
    // The server reads on: the connection was reset, and what the client's socket held never came.
    size_t got = 0;
    EXPECT_FALSE(connection.ReadAll(got));
    EXPECT_LT(got, written);
    OutgoingRequests::Untrack(&owner);
  }
  {
    SCOPED_TRACE("the body written whole, its last bytes not yet sent");
    Connection connection;
    ASSERT_GE(connection.m_server, 0);
    // Held back as a socket holds a last piece smaller than a segment: not yet sent, it never leaves.
    const int cork = 1;
    ::setsockopt(connection.m_client, IPPROTO_TCP, TCP_CORK, &cork, sizeof(cork));
    const std::vector<char> small(100, 'y');
    ASSERT_EQ(small.size(), connection.WriteWhatFits(small));
    OutgoingRequests::Track(&owner, connection.m_client, small.size());
    OutgoingRequests::NoteWritten(&owner, small.size());
    EXPECT_FALSE(OutgoingRequests::StopUnsent());
    size_t got = 0;
    EXPECT_FALSE(connection.ReadAll(got));
    EXPECT_EQ(0u, got);
    OutgoingRequests::Untrack(&owner);
  }
  {
    // The server's buffer is full: what it could not take is on its way (loopback drops it, to be sent
    // again; a slow link holds it in its queue) and may still arrive, so the request may have gone whole.
    SCOPED_TRACE("the body written whole, its last bytes on their way, not acknowledged");
    Connection connection;
    ASSERT_GE(connection.m_server, 0);
    const size_t written = connection.WriteWhatFits(body);
    OutgoingRequests::Track(&owner, connection.m_client, written);
    OutgoingRequests::NoteWritten(&owner, written);
    EXPECT_TRUE(OutgoingRequests::StopUnsent());
    OutgoingRequests::Untrack(&owner);
  }
  {
    SCOPED_TRACE("a request closed before it went out whole");
    Connection connection;
    ASSERT_GE(connection.m_server, 0);
    OutgoingRequests::Track(&owner, connection.m_client, body.size());
    const size_t written = connection.WriteWhatFits(body);
    OutgoingRequests::NoteWritten(&owner, written);
    OutgoingRequests::Remove(connection.m_client);
    ::close(connection.m_client);
    connection.m_client = -1;
    size_t got = 0;
    EXPECT_FALSE(connection.ReadAll(got));
    EXPECT_LT(got, written);
    EXPECT_FALSE(OutgoingRequests::StopUnsent()) << "closed, it stays as it went";
    OutgoingRequests::Untrack(&owner);
  }
  {
    SCOPED_TRACE("the body gone out whole");
    Connection connection;
    ASSERT_GE(connection.m_server, 0);
    const std::vector<char> small(4096, 'z');
    OutgoingRequests::Track(&owner, connection.m_client, small.size());
    ASSERT_EQ(small.size(), connection.WriteWhatFits(small));
    OutgoingRequests::NoteWritten(&owner, small.size());
    // Loopback acknowledges at once.
    EXPECT_TRUE(OutgoingRequests::StopUnsent());
    OutgoingRequests::Remove(connection.m_client);
    ::shutdown(connection.m_client, SHUT_WR);
    size_t got = 0;
    EXPECT_TRUE(connection.ReadAll(got));
    EXPECT_EQ(small.size(), got);

    SCOPED_TRACE("then a redirect's round, with no connection yet");
    OutgoingRequests::Track(&owner, -1, small.size());
    EXPECT_FALSE(OutgoingRequests::StopUnsent());
    OutgoingRequests::Untrack(&owner);
  }
  EXPECT_FALSE(OutgoingRequests::StopUnsent()) << "none is known";
}
