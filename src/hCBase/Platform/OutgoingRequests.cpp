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
  const void* m_pOwner;
  int m_socket; // -1 while no connection carries the round, or once it closed
  unsigned long long m_bodyBytes;
  unsigned long long m_written;
  // Once the socket closed, or the request was stopped: whether it may have reached its server whole.
  bool m_bSettled;
  bool m_bMayBeWhole;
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

int Held(int socket, unsigned long request)
{
  int bytes = 0;
  return ::ioctl(socket, request, &bytes) == 0 ? bytes : 1;
}

// The body written whole, and every byte acknowledged by the server.
bool IsAcknowledgedWhole(const Outgoing& request)
{
  return request.m_written >= request.m_bodyBytes && Held(request.m_socket, SIOCOUTQ) == 0;
}

// The body written whole, and its last byte gone from this machine's socket to the network.
bool MayBeWhole(const Outgoing& request)
{
  return request.m_written >= request.m_bodyBytes && Held(request.m_socket, SIOCOUTQNSD) == 0;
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

// Under the lock.
Outgoing* Find(Registry& registry, const void* owner)
{
  for (Outgoing& request : registry.m_requests)
    if (request.m_pOwner == owner)
      return &request;
  return nullptr;
}

} // namespace

void OutgoingRequests::Track(const void* owner, int socket, unsigned long long bodyBytes)
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  const Outgoing round = {owner, socket, bodyBytes, 0, false, false};
  if (Outgoing* request = Find(registry, owner))
    *request = round;
  else
    registry.m_requests.push_back(round);
}

void OutgoingRequests::NoteWritten(const void* owner, unsigned long long written)
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  if (Outgoing* request = Find(registry, owner))
    if (!request->m_bSettled)
      request->m_written = written;
}

void OutgoingRequests::Remove(int socket)
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  for (Outgoing& request : registry.m_requests)
  {
    if (request.m_socket != socket)
      continue;
    if (!request.m_bSettled)
    {
      request.m_bMayBeWhole = MayBeWhole(request);
      request.m_bSettled = true;
      // A request that did not go out whole (the exchange failed, or was cancelled) ends there.
      if (!IsAcknowledgedWhole(request))
        ResetOnClose(socket);
    }
    request.m_socket = -1;
  }
}

void OutgoingRequests::Untrack(const void* owner)
{
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.m_lock);
  for (size_t i = 0; i < registry.m_requests.size(); ++i)
  {
    if (registry.m_requests[i].m_pOwner == owner)
    {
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
    if (!request.m_bSettled)
    {
      // A round with no connection yet has sent nothing.
      request.m_bMayBeWhole = request.m_socket >= 0 && MayBeWhole(request);
      request.m_bSettled = true;
      if (request.m_socket >= 0 && !IsAcknowledgedWhole(request))
        Reset(request.m_socket);
    }
    whole = whole && request.m_bMayBeWhole;
  }
  return whole;
}

} // namespace Platform
