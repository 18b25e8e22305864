#include "Platform/EndRequest.h"

#include "Platform/ProcessEnd.h"
#include "Util/AsideCall.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace Platform {
namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
const size_t kCount = std::size(kSignals);

std::atomic<bool> g_bTaking{false};
// From CatchEndRequests on, set on the main thread before any other thread starts: the signals caught,
// their dispositions before, and the process the handler belongs to.
bool g_bCaught = false;
sigset_t g_caught;
struct sigaction g_before[kCount];
pid_t g_process = 0;
// What the handler says to the taker, one byte, the signal's number, written without waiting.
int g_iNoted[2] = {-1, -1};
// The process's queue of the signals: one the kernel handed to a thread held in the kernel stays there
// until the taker reads it.
int g_iQueued = -1;

// The handler, in whichever thread the kernel chose: it notes the request and returns, by calls that are
// safe in a handler. A library's child forked from this process runs it too until it executes its
// program; there the signal ends it, as it would have without us.
void Note(int signal)
{
  const int saved = errno;
  if (::getpid() == g_process)
  {
    const unsigned char number = static_cast<unsigned char>(signal);
    (void)!::write(g_iNoted[1], &number, 1);
  }
  else
  {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
  }
  errno = saved;
}

void CloseWays()
{
  for (int* descriptor : {&g_iNoted[0], &g_iNoted[1], &g_iQueued})
  {
    if (*descriptor >= 0)
      ::close(*descriptor);
    *descriptor = -1;
  }
}

bool OpenWays()
{
  if (::pipe2(g_iNoted, O_CLOEXEC | O_NONBLOCK) != 0)
    return false;
  g_iQueued = ::signalfd(-1, &g_caught, SFD_CLOEXEC | SFD_NONBLOCK);
  if (g_iQueued >= 0)
    return true;
  CloseWays();
  return false;
}

// A request noted or queued, without waiting; 0 when none is.
int NextRequest()
{
  unsigned char number = 0;
  if (::read(g_iNoted[0], &number, 1) == 1)
    return number;
  struct signalfd_siginfo queued = {};
  if (::read(g_iQueued, &queued, sizeof(queued)) == static_cast<ssize_t>(sizeof(queued)))
    return static_cast<int>(queued.ssi_signo);
  return 0;
}

// The signals get back the dispositions they had before they were caught (their defaults, as an
// ignored one was never caught), unblocked in the calling thread; a request already noted or queued then
// ends the process by its default action.
void LeaveToTheirDefaults()
{
  for (size_t i = 0; i < kCount; ++i)
    if (sigismember(&g_caught, kSignals[i]))
      ::sigaction(kSignals[i], &g_before[i], nullptr);
  ::pthread_sigmask(SIG_UNBLOCK, &g_caught, nullptr);
  for (int pending = NextRequest(); pending != 0; pending = NextRequest())
    ::raise(pending);
}

// The taker's whole life: waits for the first request, acts on it, and ends the process by it. Requests
// that come while the handler works are noted where nobody reads them any more. Should the wait itself
// fail, the signals get their defaults back, and the first one ends the process, as it would have
// without us, only without a line.
[[noreturn]] void TakeRequests(EndRequestHandler handler)
{
  // This thread starts no program: it alone keeps them blocked, so that its own waits and the handler's
  // work are never interrupted by them.
  ::pthread_sigmask(SIG_BLOCK, &g_caught, nullptr);
  int signal = NextRequest();
  while (signal == 0)
  {
    struct pollfd ways[] = {{g_iNoted[0], POLLIN, 0}, {g_iQueued, POLLIN, 0}};
    if (::poll(ways, std::size(ways), -1) < 0 && errno != EINTR)
    {
      LeaveToTheirDefaults();
      for (;;)
        ::pause();
    }
    signal = NextRequest();
  }
  handler(signal);
  EndTheProcess(EndKind::Request, EndWay::BySignal(signal));
}

} // namespace

namespace {

// The mask a program started from a shell gets: nothing blocked. A crash handler often starts the
// program with signals blocked, and the mask passes through fork and exec to every thread made from this
// one and to every program they start. Unblocked once the three are caught: one that waited meanwhile
// is taken as a request, not the end of the process without a line.
void LetGoOfWhatTheStarterBlocked()
{
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

// A SIGCHLD the starter ignored (it survives exec too) makes the system reap every child at once: a wait
// for one then fails (GLib's synchronous spawns, the bus launcher's watch of its daemon), and the programs
// started would ignore it in turn. Its default is what a program started from a shell has.
void LetGoOfAnIgnoredChildSignal()
{
  if (!IsIgnoredByTheStarter(SIGCHLD))
    return;
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(SIGCHLD, &byDefault, nullptr);
}

void Catch()
{
  sigemptyset(&g_caught);
  for (const int signal : kSignals)
    if (!IsIgnoredByTheStarter(signal))
      sigaddset(&g_caught, signal);
  g_process = ::getpid();
  // Without the ways to the taker the signals keep their defaults: a request ends the process at once.
  if (sigisemptyset(&g_caught) || !OpenWays())
  {
    sigemptyset(&g_caught);
    return;
  }
  struct sigaction caught = {};
  caught.sa_handler = &Note;
  // Other threads' calls go on where the system can go on with them.
  caught.sa_flags = SA_RESTART;
  caught.sa_mask = g_caught;
  for (size_t i = 0; i < kCount; ++i)
    if (sigismember(&g_caught, kSignals[i]))
      ::sigaction(kSignals[i], &caught, &g_before[i]);
}

} // namespace

bool IsIgnoredByTheStarter(int signal)
{
  struct sigaction now = {};
  return ::sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
}

void CatchEndRequests()
{
  if (g_bCaught)
    return;
  g_bCaught = true;
  Catch();
  LetGoOfAnIgnoredChildSignal();
  LetGoOfWhatTheStarterBlocked();
}

bool TakeEndRequests(EndRequestHandler handler, int& startError)
{
  startError = 0;
  if (g_bTaking.exchange(true))
    return true;
  CatchEndRequests();
  // Every one ignored, or none could be caught: there is nothing to take.
  if (sigisemptyset(&g_caught))
    return true;
  Util::AsideCall taker;
  if (taker.Start([handler] { TakeRequests(handler); }, "hc-end-request"))
    return true;
  startError = taker.GetStartError();
  LeaveToTheirDefaults();
  CloseWays();
  g_bCaught = false;
  g_bTaking.store(false);
  return false;
}

} // namespace Platform
