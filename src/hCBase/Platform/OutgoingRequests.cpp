#include "Platform/OutgoingRequests.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <mutex>
#include <vector>

namespace Platform {
namespace {

struct Outgoing
{
  int m_socket;
  unsigned long long m_bodyBytes;
  unsigned long long m_written;
  // Reset by StopUnsent: it went out no further, whatever the socket says from then on.
  bool m_bStopped;
};

struct Registry
{
  std::mutex m_lock;
  std::vector<Outgoing> m_requests;
};

Registry& TheRegistry()
{
  // Never destroyed: a transfer's thread may close its socket while the process ends.
  static Registry* const registry = new Registry;
  return *registry;
}

bool IsGoneWhole(const Outgoing& request)
{
  // What the socket still holds is what the server has not acknowledged.
  if (request.m_bStopped)
    return false;
  int unacknowledged = 0;
  if (::ioctl(request.m_socket, SIOCOUTQ, &unacknowledged) != 0)
    unacknowledged = 1;
  return request.m_written >= request.m_bodyBytes && unacknowledged == 0;
}

// Its close resets the connection and drops what it still holds.
void ResetOnClose(int socket)
{
  const linger now = {1, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
}

// Resets the connection now; the descriptor stays open for its owner, whose next use of it fails. A TCP
// socket connected to no address is disconnected this way.
void Reset(int socket)
{
  ResetOnClose(socket);
  sockaddr none = {};
  none.sa_family = AF_UNSPEC;
  ::connect(socket, &none, sizeof(none));
}

} // namespace

void OutgoingRequests::Add(int socket, unsigned long long bodyBytes)
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  for (Outgoing& request : registry.m_requests)
  {
    if (request.m_socket == socket)
    {
      request = {socket, bodyBytes, 0, false};
      return;
    }
  }
  registry.m_requests.push_back({socket, bodyBytes, 0, false});
}

void OutgoingRequests::NoteWritten(int socket, unsigned long long written)
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  for (Outgoing& request : registry.m_requests)
    if (request.m_socket == socket)
      request.m_written = written;
}

void OutgoingRequests::Remove(int socket)
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  for (size_t i = 0; i < registry.m_requests.size(); ++i)
  {
    if (registry.m_requests[i].m_socket == socket)
    {
      // A request that did not go out whole (the exchange failed, or was cancelled) ends there.
      if (!IsGoneWhole(registry.m_requests[i]))
        ResetOnClose(socket);
      registry.m_requests.erase(registry.m_requests.begin() + long(i));
      return;
    }
  }
}

bool OutgoingRequests::StopUnsent()
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  bool whole = !registry.m_requests.empty();
  for (Outgoing& request : registry.m_requests)
  {
    if (IsGoneWhole(request))
      continue;
    whole = false;
    if (!request.m_bStopped)
      Reset(request.m_socket);
    request.m_bStopped = true;
  }
  return whole;
}

} // namespace Platform
