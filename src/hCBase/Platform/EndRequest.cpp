#include "Platform/EndRequest.h"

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
// The signal handler's only way out: the number, as one byte, to the thread that acts on it.
int g_aPipe[2] = {-1, -1};
// The signal being handled, 0 before any: a second request ends the process at once.
std::atomic<int> g_iHandling{0};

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
  if (g_iHandling.load() != 0)
    EndBy(signal);
  const unsigned char number = static_cast<unsigned char>(signal);
  if (::write(g_aPipe[1], &number, 1) != 1)
    EndBy(signal);
  errno = saved;
}

void ActOnSignals()
{
  for (;;)
  {
    unsigned char number = 0;
    const ssize_t got = ::read(g_aPipe[0], &number, 1);
    if (got < 0 && errno == EINTR)
      continue;
    if (got != 1)
      return;
    // The first request is the one acted on; any later one ends the process in the signal's handler.
    int none = 0;
    if (!g_iHandling.compare_exchange_strong(none, number))
      continue;
    const EndRequestHandler handler = g_handler.load();
    if (handler != nullptr)
      handler(number);
    EndBy(number);
  }
}

} // namespace

void WhenAskedToEnd(EndRequestHandler handler)
{
  g_handler.store(handler);
  if (g_aPipe[0] >= 0)
    return;
  if (::pipe2(g_aPipe, O_CLOEXEC) != 0)
    return;
  std::thread(&ActOnSignals).detach();
  for (const int signal : kSignals)
  {
    struct sigaction handled = {};
    handled.sa_handler = &OnSignal;
    handled.sa_flags = SA_RESTART;
    sigemptyset(&handled.sa_mask);
    ::sigaction(signal, &handled, nullptr);
  }
}

} // namespace Platform
