#include "Platform/EndRequest.h"

#include "Util/AsideCall.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace Platform {
namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<EndRequestHandler> g_handler{nullptr};
// The signal handler's only way out: the number, as one byte, to the thread that acts on it. Only the
// first request writes, so the pipe never fills.
int g_aPipe[2] = {-1, -1};
// The request acted on, 0 before any; taken in the signal's handler, so that the first signal is the
// one acted on however the thread that acts is scheduled.
std::atomic<int> g_iFirst{0};

void EndBy(int signal)
{
  struct sigaction restored = {};
  restored.sa_handler = SIG_DFL;
  sigemptyset(&restored.sa_mask);
  ::sigaction(signal, &restored, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // A signal that did not end the process (someone blocked it) still must.
  ::_exit(128 + signal);
}

// Signal context: only calls that are safe there.
void OnSignal(int signal)
{
  const int saved = errno;
  int none = 0;
  if (g_iFirst.compare_exchange_strong(none, signal))
  {
    const unsigned char number = static_cast<unsigned char>(signal);
    if (::write(g_aPipe[1], &number, 1) != 1)
      EndBy(signal);
  }
  errno = saved;
}

void ActOnSignals(sigset_t handled)
{
  // The one thread the handled signals reach.
  ::pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
  unsigned char number = 0;
  ssize_t got = 0;
  while ((got = ::read(g_aPipe[0], &number, 1)) < 0 && errno == EINTR)
  {
  }
  if (got != 1)
    return;
  const EndRequestHandler handler = g_handler.load();
  if (handler != nullptr)
    handler(number);
  EndBy(number);
}

bool IgnoredByTheStarter(int signal)
{
  struct sigaction now = {};
  return ::sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
}

} // namespace

bool WhenAskedToEnd(EndRequestHandler handler, int& startError)
{
  startError = 0;
  g_handler.store(handler);
  if (g_aPipe[0] >= 0)
    return true;
  if (::pipe2(g_aPipe, O_CLOEXEC) != 0)
  {
    startError = errno;
    return false;
  }
  sigset_t handled;
  sigemptyset(&handled);
  for (const int signal : kSignals)
    if (!IgnoredByTheStarter(signal))
      sigaddset(&handled, signal);
  // The kernel hands a signal to any thread that does not block it, the main thread first, and the
  // handler runs only once that thread comes back from the kernel: one held in a file system that
  // stopped answering would keep the request from being acted on at all. So the signals are blocked
  // here, in every thread started from now on with it, and reach only the thread that acts on them,
  // which waits for nothing else. A program started later gets an empty mask from the launcher.
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &handled, &before);
  // The thread lives as long as the process and waits for the one request it acts on.
  Util::AsideCall acting;
  if (!acting.Start([handled] { ActOnSignals(handled); }))
  {
    startError = acting.GetStartError();
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(g_aPipe[0]);
    ::close(g_aPipe[1]);
    g_aPipe[0] = g_aPipe[1] = -1;
    return false;
  }
  for (const int signal : kSignals)
  {
    if (!sigismember(&handled, signal))
      continue;
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  return true;
}

void WaitForEndRequest(std::chrono::milliseconds most)
{
  if (g_iFirst.load() == 0)
    return;
  // The thread that acts ends the process; nothing to be told before then.
  std::this_thread::sleep_for(most);
}

} // namespace Platform
