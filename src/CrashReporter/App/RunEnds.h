#pragma once

#include "CrashReporter/App/ReportFate.h"
#include "Util/StandardErrorWriter.h"

#include <chrono>
#include <memory>

namespace Platform {
class ThreadWait;
}

namespace UI {

// The ways a run of the reporter ends besides its window closing: a lost display, a request to end
// (SIGTERM, SIGINT, SIGHUP), the window's thread that stopped coming back, an end that does not finish.
// Each says one line naming why and what became of the report, settled through the run's fate.

// The fate those ends act on: the process's, from its start, which takes the run's report once it is
// opened (ReportFate::TakeReport). Which end ends the process is the process's own record
// (Platform::ClaimTheEnd).
std::shared_ptr<ReportFate> RunFate();

// How long the end of a run may take once the window has gone (or the report turned out unreadable),
// in the watch's ticks of a second.
const unsigned kEndSeconds = 10;
// What the end of the run is doing, for the line that says it did not finish: a text that lives as long
// as the program.
void NoteEnding(const char* step);

// How long an end from outside (a request to end, a lost display, the window's thread that stopped
// coming back) waits for a Send's answer under way, counted in the time the process ran; and then, at
// most as long again, for the removal of a report the crash server took (its folder may be on a file
// system that has stopped answering, and the process must still end).
const std::chrono::seconds kAskedToEndPatience(2);
// How long an end that gives up on a Send waits for the Send's own thread to stop it and say whether its
// request had left this machine whole; without that word the end says the crash server may have it.
const std::chrono::milliseconds kStopPatience(250);
// How long an end that says its line waits, after it, for the report's lock files to go (their folder may
// be on a file system that has stopped answering): a run ended by a signal leaves none either.
const std::chrono::milliseconds kLockReleasePatience(200);
// How long a request to end takes at most, its lines included: another end that comes meanwhile waits
// this long for it to end the process, and as long for any other end that claimed it. Its worst case is
// a Send's answer waited for, its stop, then a removal waited for, each a patience, two lines, each
// waited for half a second, and the lock files; a second more leaves room for a busy machine.
const std::chrono::milliseconds kAskedToEndBound(2 * kAskedToEndPatience + kStopPatience +
                                                 2 * std::chrono::milliseconds(Util::StandardErrorWriter::kPatienceMs) +
                                                 kLockReleasePatience + std::chrono::seconds(1));

// An end that said its line (and so owns the process's end) lets go of the report's lock files at once,
// within their patience, before anything else of it may meet another end that ends the process on its
// thread (a display lost as the window closes).
void LetGoOfLocksAfter(const ReportFate::Settled& settled);

// The window's thread's watch: ticks of its patience.
std::chrono::milliseconds StuckTick();
unsigned StuckTicks();

// Each of these ends the process through Platform::EndTheProcess, after one line that names why and what
// became of the report (and the removal's own line, when it has one), unless another end ends it first:
// then it says nothing, and waits for that one. On the thread that meets the end: the window's for a
// lost display, the watch's for the two watches.
[[noreturn]] void SayDisplayLost(const char* displayName);
// On the thread that acts on the request; the process ends by the signal.
[[noreturn]] void SayAskedToEnd(int signal);
[[noreturn]] void SayStuckAndEnd(const Platform::ThreadWait& wait);
[[noreturn]] void SayEndNotFinished();

// main's end, when the run ended by itself: with code, unless another end owns the end by now; that one
// is then waited for, as it ends the process by its own status after its own line, and code ends it only
// should it not. A request that comes from here on says nothing and leaves the end to this. cleanly:
// through exit(), with the libraries' exit-time cleanup, which no thread of the run is still in the
// middle of; otherwise at once.
[[noreturn]] void EndTheRun(int code, bool cleanly);

} // namespace UI
