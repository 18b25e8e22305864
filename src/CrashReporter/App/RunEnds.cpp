#include "CrashReporter/App/RunEnds.h"

#include "CrashReporter/App/ReportFate.h"
#include "CrashReporter/App/RunCrashReporter.h"
#include "Platform/EndRequest.h"
#include "Platform/ThreadWait.h"
#include "Util/RunningPatience.h"
#include "Util/ShownName.h"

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

// Which end says the run's last line: the first to claim it, so that a logout's lost display and its
// signals, which come together, say one line between them.
enum class LineOwner
{
  None,
  Request,
  Outside
};
std::atomic<LineOwner> g_lineOwner{LineOwner::None};

bool ClaimTheLine(LineOwner who)
{
  LineOwner none = LineOwner::None;
  return g_lineOwner.compare_exchange_strong(none, who) || none == who;
}

// Read by the threads that end the run from outside while the main thread may end the process: the
// slot is never destroyed, and each reader takes its own share of the fate.
std::shared_ptr<ReportFate>& FateSlot()
{
  static auto* const slot = new std::shared_ptr<ReportFate>();
  return *slot;
}

std::shared_ptr<ReportFate> RunFate()
{
  return std::atomic_load(&FateSlot());
}

// A request to end acted on at this moment ends the process itself, by its signal, once it has settled
// the report: the other ends leave it to that.
void LeaveTheEndToARequest()
{
  Platform::WaitForEndRequest(kAskedToEndBound);
}

void SayEndFromOutside(const std::string& why)
{
  LeaveTheEndToARequest();
  const std::shared_ptr<ReportFate> fate = RunFate();
  if (!fate)
  {
    if (ClaimTheLine(LineOwner::Outside))
      Util::SayLine("CrashReporter: %s; the report was kept", why.c_str());
    else
      LeaveTheEndToARequest();
    return;
  }
  // A Send under way is waited for first. A request to end that comes meanwhile waits for the same answer,
  // settles the report itself and says the line, and ends the process by its signal: from then on this
  // end leaves everything to it.
  const bool answered = fate->AwaitSend(kAskedToEndPatience);
  if (Platform::IsActingOnEndRequest())
  {
    LeaveTheEndToARequest();
    return;
  }
  const std::vector<std::string> lines = fate->SettleFromOutside(why, answered, kAskedToEndPatience);
  if (Platform::IsActingOnEndRequest() || !ClaimTheLine(LineOwner::Outside))
  {
    LeaveTheEndToARequest();
    return;
  }
  for (const std::string& line : lines)
    Util::SayLine("%s", line.c_str());
}

} // namespace

void SetRunFate(std::shared_ptr<ReportFate> fate)
{
  std::atomic_store(&FateSlot(), std::move(fate));
  g_pEnding.store("the report's removal");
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
  // An end from outside that has begun its line ends the process itself, at once after it: the request
  // adds no second line, and ends the process by its signal only should that not come.
  if (!ClaimTheLine(LineOwner::Request))
  {
    Util::WaitRunning(kAskedToEndBound, [](std::chrono::milliseconds step) {
      std::this_thread::sleep_for(step);
      return false;
    });
    return;
  }
  const char* const name = sigabbrev_np(signal);
  const std::string ended = std::string("ended by SIG") + (name != nullptr ? name : std::to_string(signal).c_str());
  const std::shared_ptr<ReportFate> fate = RunFate();
  // Before the report was opened, nothing of it was touched.
  if (!fate)
  {
    Util::SayLine("CrashReporter: %s; the report was left as it is", ended.c_str());
    return;
  }
  const ReportFate::Settled settled = fate->SettleAskedToEnd(kAskedToEndPatience);
  Util::SayLine("CrashReporter: %s%s", ended.c_str(), settled.tail.c_str());
  if (!settled.said.IsEmpty())
    Util::SayLine("%s", settled.said.c_str());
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
  LeaveTheEndToARequest();
  if (!ClaimTheLine(LineOwner::Outside))
    EndProcessAtOnce(1);
  const std::shared_ptr<ReportFate> fate = RunFate();
  Util::SayLine("CrashReporter: %s did not finish within %u seconds%s", g_pEnding.load(), kEndSeconds,
                fate ? fate->DescribeFateSoFar().c_str() : "");
  EndProcessAtOnce(1);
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
