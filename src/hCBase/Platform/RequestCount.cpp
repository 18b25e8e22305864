#include "Platform/RequestCount.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>

namespace Platform {
namespace {

// The sockets looked at: a round makes one per address it tries.
const size_t kMaxMade = 16;
// The kernel's state of a connection that was reset (or never made): TCP_CLOSE, which linux/tcp.h, the
// header with the counts, does not name.
const unsigned char kClosed = 7;

uint64_t CookieOf(int socket)
{
  uint64_t cookie = 0;
  socklen_t size = sizeof(cookie);
  if (socket < 0 || ::getsockopt(socket, SOL_SOCKET, SO_COOKIE, &cookie, &size) != 0)
    return 0;
  return cookie;
}

bool ReadCount(int socket, tcp_info& info)
{
  socklen_t size = sizeof(info);
  info = tcp_info{};
  // The kernel fills the record under the socket's lock: its counts agree with one another.
  return ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
         size >= offsetof(tcp_info, tcpi_bytes_retrans) + sizeof(info.tcpi_bytes_retrans);
}

} // namespace

void RequestCount::NoteMade(int socket)
{
  const uint64_t cookie = CookieOf(socket);
  if (cookie == 0)
    return;
  m_made.push_back(Made{socket, cookie, m_uRound});
  if (m_made.size() > kMaxMade)
    m_made.erase(m_made.begin());
}

void RequestCount::Forget(int socket)
{
  m_made.erase(std::remove_if(m_made.begin(), m_made.end(), [socket](const Made& made) { return made.iSocket == socket; }),
               m_made.end());
}

bool RequestCount::IsStill(const Made& made) const
{
  return CookieOf(made.iSocket) == made.uCookie;
}

const RequestCount::Made* RequestCount::FindConnection() const
{
  for (const Made& made : m_made)
  {
    if (m_uConnection != 0 && made.uCookie == m_uConnection && IsStill(made))
      return &made;
  }
  return nullptr;
}

const RequestCount::Made* RequestCount::FollowConnection()
{
  if (const Made* kept = FindConnection())
    return kept;
  const Made* chosen = Choose();
  // The one chosen is gone, and another connection of the round stands: libcurl kept the other of two
  // addresses that connected at once, or made a new connection for the round. The counts of the one before
  // say nothing of it; a request that one sent whole stays sent. Without another, the one that went said
  // its last word as it closed.
  if (chosen == nullptr)
    return nullptr;
  if (m_uConnection != 0 && chosen->uCookie != m_uConnection)
    ForgetConnectionCounts();
  m_uConnection = chosen->uCookie;
  return chosen;
}

const RequestCount::Made* RequestCount::Choose() const
{
  const bool madeThisRound =
    std::any_of(m_made.begin(), m_made.end(), [this](const Made& made) { return made.uRound == m_uRound; });
  for (auto made = m_made.rbegin(); made != m_made.rend(); ++made)
  {
    if (!IsStill(*made))
      continue;
    if (!madeThisRound && made->uCookie == m_uPrevious)
      return &*made;
    // Made once the other end acknowledged the SYN, which the count of what it acknowledged holds.
    tcp_info info;
    if (made->uRound == m_uRound && ReadCount(made->iSocket, info) && info.tcpi_bytes_acked > 0)
      return &*made;
  }
  return nullptr;
}

void RequestCount::StartRound()
{
  if (m_uConnection != 0)
    m_uPrevious = m_uConnection;
  ++m_uRound;
  m_uConnection = 0;
  m_bSentOnce = false;
  ForgetConnectionCounts();
}

void RequestCount::ForgetConnectionCounts()
{
  m_bHandedOver = false;
  m_bEndKnown = false;
  m_uEnd = 0;
  m_bEndMayHoldLater = false;
  m_uSent = 0;
  m_uUnsent = 0;
  m_uAcked = 0;
  m_bFinal = false;
}

void RequestCount::Look(bool handedOver, bool laterWrites)
{
  const Made* connection = FollowConnection();
  m_bHandedOver = m_bHandedOver || handedOver;
  tcp_info info;
  if (connection == nullptr || !ReadCount(connection->iSocket, info))
    return;
  // Data bytes sent once (a retransmission sends none anew), and those not sent yet.
  m_uSent = info.tcpi_bytes_sent - std::min(info.tcpi_bytes_sent, info.tcpi_bytes_retrans);
  m_uUnsent = info.tcpi_notsent_bytes;
  // The count of what the other end acknowledged holds its acknowledgement of the SYN too.
  m_uAcked = info.tcpi_bytes_acked - std::min<uint64_t>(info.tcpi_bytes_acked, 1);
  // Whoever ended the connection for good (the other end's reset, the kernel's own abort), nothing it held
  // leaves any more. This end's own close comes after the look.
  m_bFinal = info.tcpi_state == kClosed;
  if (m_bHandedOver && !m_bEndKnown)
  {
    m_bEndKnown = true;
    m_uEnd = m_uSent + m_uUnsent;
    m_bEndMayHoldLater = laterWrites;
  }
  // A connection that carries nothing of the request has no end of it to reach.
  if (m_bEndKnown && m_uEnd > 0 && m_uSent >= m_uEnd)
    m_bSentOnce = true;
}

RequestReach RequestCount::GetReach() const
{
  if (m_bEndKnown && m_uEnd > 0 && m_uAcked >= m_uEnd)
    return RequestReach::Arrived;
  if (m_bSentOnce)
    return RequestReach::Sent;
  if (!m_bHandedOver)
    return RequestReach::Short;
  if (!m_bEndKnown)
    return RequestReach::Uncounted;
  // Bytes of it were unsent at the latest look. Only a final count shows they never leave, and only where
  // the request's end in the stream is sure: this end's later writes may lie before the point taken.
  if (m_bFinal && !m_bEndMayHoldLater)
    return RequestReach::Short;
  return RequestReach::Unsent;
}

int RequestCount::GetConnection() const
{
  const Made* connection = FindConnection();
  return connection != nullptr ? connection->iSocket : -1;
}

} // namespace Platform
