#include "Platform/EndRequest.h"

#include "Platform/ProcessEnd.h"
#include "Util/AsideCall.h"
#include "Util/RunningPatience.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace Platform {
namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<bool> g_bTaking{false};
// The signals blocked for the taker, and the blocked set before, from BlockEndRequests on; main thread only.
bool g_bBlocked = false;
sigset_t g_taken;
sigset_t g_before;
// The request acted on; 0 before any.
std::atomic<int> g_iFirst{0};

bool IgnoredByTheStarter(int signal)
{
  struct sigaction now = {};
  return ::sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
}

// The taker's whole life: waits for the first request, acts on it, and ends the process by it. Requests
// that come while the handler works stay pending in the blocked set, where they change nothing. Should the
// wait itself fail, this thread takes the signals unblocked from then on, and the first one ends the
// process by its default action, as it would have without us, only without a line.
[[noreturn]] void TakeRequests(sigset_t taken, EndRequestHandler handler)
{
  int signal = -1;
  while ((signal = ::sigwaitinfo(&taken, nullptr)) < 0)
  {
    if (errno == EINTR)
      continue;
    ::pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
    for (;;)
      ::pause();
  }
  g_iFirst.store(signal);
  handler(signal);
  EndTheProcess(EndKind::Request, EndWay::BySignal(signal));
}

} // namespace

void BlockEndRequests()
{
  if (g_bBlocked)
    return;
  g_bBlocked = true;
  sigemptyset(&g_taken);
  for (const int signal : kSignals)
    if (!IgnoredByTheStarter(signal))
      sigaddset(&g_taken, signal);
  ::pthread_sigmask(SIG_BLOCK, &g_taken, &g_before);
}

bool TakeEndRequests(EndRequestHandler handler, int& startError)
{
  startError = 0;
  if (g_bTaking.exchange(true))
    return true;
  BlockEndRequests();
  // Every one ignored: there is nothing to take.
  if (sigisemptyset(&g_taken))
    return true;
  const sigset_t taken = g_taken;
  Util::AsideCall taker;
  if (taker.Start([taken, handler] { TakeRequests(taken, handler); }, "hc-end-request"))
    return true;
  startError = taker.GetStartError();
  ::pthread_sigmask(SIG_SETMASK, &g_before, nullptr);
  g_bBlocked = false;
  g_bTaking.store(false);
  return false;
}

bool IsActingOnEndRequest()
{
  return g_iFirst.load() != 0;
}

void WaitForEndRequest(std::chrono::milliseconds most)
{
  if (!IsActingOnEndRequest())
    return;
  // The taker ends the process; nothing to be told before then. Counted in the time the process ran, as
  // the taker counts its own work: a process stopped meanwhile (SIGSTOP) must not find the wait over
  // before the request had its time.
  Util::WaitRunning(most, [](std::chrono::milliseconds step) {
    std::this_thread::sleep_for(step);
    return false;
  });
}

} // namespace Platform
