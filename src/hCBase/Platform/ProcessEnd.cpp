#include "Platform/ProcessEnd.h"

#include "Util/RunningPatience.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>

namespace Platform {
namespace {

// The one record of which end ends the process. Never destroyed: an end may come while the process's
// exit-time cleanup runs.
struct Claim
{
  std::mutex lock;
  bool claimed = false;
  EndKind who = EndKind::Main;
  EndWay way = EndWay::AtOnce(1);
  pthread_t owner{};
  std::chrono::milliseconds most{0};
  // The owner is ending the process now: a second end on its thread cannot wait for it.
  bool ending = false;
};

Claim& TheClaim()
{
  static Claim* const claim = new Claim;
  return *claim;
}

std::atomic<int> g_iDisplay{-1};

void LetGoOfTheDisplay()
{
  const int connection = g_iDisplay.exchange(-1);
  if (connection >= 0)
    ::shutdown(connection, SHUT_RDWR);
}

// By the signal's default action, taken on this thread: unblocked here, whatever the other threads block.
[[noreturn]] void EndBySignal(int signal)
{
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // A signal that did not end the process (a debugger's choice) still must.
  std::_Exit(128 + signal);
}

[[noreturn]] void End(EndWay way)
{
  switch (way.how)
  {
  case EndWay::How::Exit:
    std::exit(way.value);
  case EndWay::How::Signal:
    EndBySignal(way.value);
  case EndWay::How::AtOnce:
    break;
  }
  std::_Exit(way.value);
}

// The way without the exit-time cleanup.
EndWay AtOnce(EndWay way)
{
  return way.how == EndWay::How::Exit ? EndWay::AtOnce(way.value) : way;
}

} // namespace

bool ClaimTheEnd(EndKind who, EndWay way, std::chrono::milliseconds most)
{
  Claim& claim = TheClaim();
  {
    std::lock_guard<std::mutex> guard(claim.lock);
    if (claim.claimed)
      return false;
    claim.claimed = true;
    claim.who = who;
    claim.way = way;
    claim.owner = ::pthread_self();
    claim.most = most;
  }
  // main's own end still uses the display until it ends the process (its window closes, what was copied
  // goes to the clipboard manager): it lets go of it then. Cut now, its next call would meet a lost display
  // and end the process before the run's end is done.
  if (who != EndKind::Main)
    LetGoOfTheDisplay();
  return true;
}

bool IsTheEndClaimed()
{
  Claim& claim = TheClaim();
  std::lock_guard<std::mutex> guard(claim.lock);
  return claim.claimed;
}

void EndTheProcess(EndKind who, EndWay way, std::chrono::milliseconds most)
{
  Claim& claim = TheClaim();
  std::unique_lock<std::mutex> lock(claim.lock);
  if (!claim.claimed)
  {
    lock.unlock();
    ClaimTheEnd(who, way, most);
    lock.lock();
  }
  if (::pthread_equal(claim.owner, ::pthread_self()))
  {
    const EndWay own = claim.ending ? AtOnce(claim.way) : claim.way;
    claim.ending = true;
    lock.unlock();
    LetGoOfTheDisplay();
    End(own);
  }
  const std::chrono::milliseconds ownersMost = claim.most;
  lock.unlock();
  // The end that claimed ends the process once its line is said; only should it not, this one does.
  Util::WaitRunning(ownersMost, [](std::chrono::milliseconds step) {
    std::this_thread::sleep_for(step);
    return false;
  });
  LetGoOfTheDisplay();
  End(AtOnce(way));
}

void LetGoOfDisplayAtTheEnd(int connection)
{
  g_iDisplay.store(connection);
}

} // namespace Platform
