#include "RequestLoop.h"

#include "FaultPlan.h"

#include <fuse3/fuse_lowlevel.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <vector>

namespace hc::test {
namespace {

// Each thread answers one request at a time; a request held by a fault keeps its thread.
const unsigned kThreads = 16;
// How often a thread waiting for a request looks again whether it may still take one.
const int kLookMs = 100;

void Take(fuse_session* session, FaultPlan& plan)
{
  const int device = fuse_session_fd(session);
  fuse_buf buffer{};
  while (fuse_session_exited(session) == 0)
  {
    plan.AwaitTaking();
    pollfd ready{device, POLLIN, 0};
    if (::poll(&ready, 1, kLookMs) <= 0)
      continue;
    if ((ready.revents & POLLIN) == 0)
      break;
    if (!plan.MayTake())
      continue;
    const int taken = fuse_session_receive_buf(session, &buffer);
    if (taken > 0)
      fuse_session_process_buf(session, &buffer);
    else if (taken < 0 && taken != -EAGAIN && taken != -EINTR)
      break;
  }
  free(buffer.mem);
}

} // namespace

void RequestLoop::Run(fuse* system, FaultPlan& plan)
{
  fuse_session* session = fuse_get_session(system);
  // Several threads wait for the same queue: the ones that find it taken try again.
  const int device = fuse_session_fd(session);
  ::fcntl(device, F_SETFL, ::fcntl(device, F_GETFL) | O_NONBLOCK);
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < kThreads; ++i)
    threads.emplace_back([session, &plan] { Take(session, plan); });
  for (std::thread& thread : threads)
    thread.join();
}

} // namespace hc::test
