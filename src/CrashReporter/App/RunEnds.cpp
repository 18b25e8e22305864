#include "CrashReporter/App/RunEnds.h"

#include "CrashReporter/App/ReportFate.h"
#include "CrashReporter/App/RunCrashReporter.h"
#include "Platform/ProcessEnd.h"
#include "Platform/ThreadWait.h"
#include "Util/ShownName.h"
#include "Util/UserLock.h"

#include <atomic>
#include <cstring>
#include <string>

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

// An end of the run: settles the report through the fate, which claims the process's end for it and says
// its lines, and ends the process, or leaves that to the end that claimed it first.
[[noreturn]] void EndAs(Platform::EndKind kind, Platform::EndWay way, ReportFate::EndOf end)
{
  end.claim = [kind, way](const ReportFate::Settled&) { return Platform::ClaimTheEnd(kind, way, kAskedToEndBound); };
  end.claimed = &Platform::IsTheEndClaimed;
  LetGoOfLocksAfter(RunFate()->Settle(end));
  Platform::EndTheProcess(kind, way);
}

} // namespace

void LetGoOfLocksAfter(const ReportFate::Settled& settled)
{
  if (!settled.lines.empty())
    (void)Util::UserLock::LetGoOfAll(static_cast<int>(kLockReleasePatience.count()));
}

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

// The X server went away (ended, or closed the connection). A Send under way is waited for first; a
// request to end that comes meanwhile takes the end: it waits for the same answer, takes the same words
// for the report, and says the line with its signal.
void SayDisplayLost(const char* displayName)
{
  EndAs(Platform::EndKind::DisplayLost, Platform::EndWay::AtOnce(1),
        {ReportFate::End::Outside, std::string("the display ") + Util::ShownText(std::string(displayName)) +
                                     " went away",
         kAskedToEndPatience, nullptr, nullptr});
}

// SIGTERM, SIGINT or SIGHUP: the session ends, the terminal closed, Ctrl+C. The line comes once the
// report is settled, and says what became of it.
void SayAskedToEnd(int signal)
{
  const char* const name = sigabbrev_np(signal);
  const std::string ended = std::string("ended by SIG") + (name != nullptr ? name : std::to_string(signal).c_str());
  EndAs(Platform::EndKind::Request, Platform::EndWay::BySignal(signal),
        {ReportFate::End::Request, ended, kAskedToEndPatience, nullptr, nullptr});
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
  EndAs(Platform::EndKind::WindowStuck, Platform::EndWay::AtOnce(1),
        {ReportFate::End::Outside, why, kAskedToEndPatience, nullptr, nullptr});
}

// The end of the run did not finish within its bound: the process ends with the line every exit with 1
// has. A request to end that came during the end settles the report within its own patience and ends
// the process by its signal, as the session that sent it expects.
void SayEndNotFinished()
{
  const std::string why = std::string(g_pEnding.load()) + " did not finish within " + std::to_string(kEndSeconds) +
                          " seconds";
  EndAs(Platform::EndKind::EndLate, Platform::EndWay::AtOnce(1),
        {ReportFate::End::Late, why, std::chrono::milliseconds(0), nullptr, nullptr});
}

void EndTheRun(int code, bool cleanly)
{
  Platform::EndTheProcess(Platform::EndKind::Main,
                          cleanly ? Platform::EndWay::Exit(code) : Platform::EndWay::AtOnce(code), kAskedToEndBound);
}

} // namespace UI

void SetStuckPatienceForTesting(std::chrono::milliseconds tick, unsigned ticks)
{
  UI::g_stuckTick = tick;
  UI::g_stuckTicks = ticks;
}
