#include "CrashReporter/App/RunEnds.h"

#include "CrashReporter/App/ReportFate.h"
#include "CrashReporter/App/RunCrashReporter.h"
#include "Platform/ThreadWait.h"
#include "Util/RunningPatience.h"
#include "Util/ShownName.h"
#include "Util/UserLock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace UI {
namespace {

// How long the window's thread may stay away from its loop before the run is given up: far longer than
// anything the reporter does there (the largest report reads in seconds, and fontconfig scans a few
// thousand fonts no cache knows yet in some more).
std::chrono::milliseconds g_stuckTick(1000);
unsigned g_stuckTicks = 60;

std::atomic<const char*> g_pEnding{"the report's removal"};

// Read by the threads that end the run from outside while the main thread may end the process: the
// fate is never destroyed, and each reader takes its own share of it.
const std::shared_ptr<ReportFate>& TheFate()
{
  static const auto* const fate = new std::shared_ptr<ReportFate>(std::make_shared<ReportFate>());
  return *fate;
}

// Another end owns the process's end, and ends it once its line is said: waits for that, as long as a
// request to end may take, counted in the time the process ran.
void WaitForTheEndsOwner()
{
  Util::WaitRunning(kAskedToEndBound, [](std::chrono::milliseconds step) {
    std::this_thread::sleep_for(step);
    return false;
  });
}

// After an end's line: the report's lock files go before the process ends, within their patience.
void LetGoOfTheLocks()
{
  (void)Util::UserLock::LetGoOfAll(static_cast<int>(kLockReleasePatience.count()));
}

void SayEndFromOutside(const std::string& why)
{
  const std::shared_ptr<ReportFate> fate = RunFate();
  // A request to end acted on settles the report itself, says the line and ends the process by its signal.
  if (!fate->MayClaimTheEnd(ReportFate::Ender::Outside))
  {
    WaitForTheEndsOwner();
    return;
  }
  // A Send under way is waited for first. A request to end that comes meanwhile takes the end: it waits for
  // the same answer, takes the same words for the report, and says the line with its signal.
  const bool answered = fate->AwaitSend(kAskedToEndPatience);
  const std::vector<std::string> lines = fate->SettleFromOutside(why, answered, kAskedToEndPatience);
  if (!fate->ClaimTheEnd(ReportFate::Ender::Outside))
  {
    WaitForTheEndsOwner();
    return;
  }
  for (const std::string& line : lines)
    Util::SayLine("%s", line.c_str());
  LetGoOfTheLocks();
}

} // namespace

std::shared_ptr<ReportFate> RunFate()
{
  return TheFate();
}

void NoteEnding(const char* step)
{
  g_pEnding.store(step);
}

std::chrono::milliseconds StuckTick()
{
  return g_stuckTick;
}

unsigned StuckTicks()
{
  return g_stuckTicks;
}

// The X server went away (ended, or closed the connection).
void SayDisplayLost(const char* displayName)
{
  SayEndFromOutside(std::string("the display ") + Util::ShownText(std::string(displayName)) + " went away");
}

// SIGTERM, SIGINT or SIGHUP: the session ends, the terminal closed, Ctrl+C. The line comes once the
// report is settled, and says what became of it.
void SayAskedToEnd(int signal)
{
  // Another end owns the process's end (a lost display that has begun its line, main ending the run): the
  // request adds no line, and ends the process by its signal only should that end not come.
  const std::shared_ptr<ReportFate> fate = RunFate();
  if (!fate->ClaimTheEnd(ReportFate::Ender::Request))
  {
    WaitForTheEndsOwner();
    return;
  }
  const char* const name = sigabbrev_np(signal);
  const std::string ended = std::string("ended by SIG") + (name != nullptr ? name : std::to_string(signal).c_str());
  const ReportFate::Settled settled = fate->SettleAskedToEnd(kAskedToEndPatience);
  Util::SayLine("CrashReporter: %s%s", ended.c_str(), settled.tail.c_str());
  if (!settled.said.IsEmpty())
    Util::SayLine("%s", settled.said.c_str());
  LetGoOfTheLocks();
}

// The window's thread waits for good: in a library's plain open of a file it was told of (a FIFO), on a
// display or bus that stopped answering, in the reporter's own read. The process ends with the line
// every exit with 1 has, which names what the thread waits for where that can be told.
void SayStuckAndEnd(const Platform::ThreadWait& wait)
{
  const long long seconds = static_cast<long long>(g_stuckTick.count()) * g_stuckTicks / 1000;
  const std::string waits = wait.Describe();
  std::string why = "the window's thread has not come back for " + std::to_string(seconds) + " seconds";
  if (!waits.empty())
    why += ": it " + waits;
  SayEndFromOutside(why);
  EndProcessAtOnce(1);
}

// The end of the run did not finish within its bound: the process ends with the line every exit with 1
// has. A request to end that came during the end settles the report within its own patience and ends
// the process by its signal, as the session that sent it expects.
void SayEndNotFinished()
{
  const std::shared_ptr<ReportFate> fate = RunFate();
  if (!fate->ClaimTheEnd(ReportFate::Ender::Outside))
  {
    WaitForTheEndsOwner();
    EndProcessAtOnce(1);
  }
  Util::SayLine("CrashReporter: %s did not finish within %u seconds%s", g_pEnding.load(), kEndSeconds,
                fate->StopRemovalAndDescribeFate().c_str());
  LetGoOfTheLocks();
  EndProcessAtOnce(1);
}

void EndTheRun(int code, bool cleanly)
{
  if (!RunFate()->ClaimTheEnd(ReportFate::Ender::Main))
  {
    WaitForTheEndsOwner();
    EndProcessAtOnce(code);
  }
  if (!cleanly)
    EndProcessAtOnce(code);
  std::exit(code);
}

void EndProcessAtOnce(int code)
{
  std::_Exit(code);
}

} // namespace UI

void SetStuckPatienceForTesting(std::chrono::milliseconds tick, unsigned ticks)
{
  UI::g_stuckTick = tick;
  UI::g_stuckTicks = ticks;
}
