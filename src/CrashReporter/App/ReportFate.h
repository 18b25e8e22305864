#pragma once

#include "CrashReporter/SendObserver.h"
#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace UI {

class ReportFile;

// What becomes of the run's report: the one owner of that decision, told directly by every thread that
// knows part of it. The window asks it whether a Send may start; the Send's transfer tells it the answer
// on the transfer's own thread, whatever the window's thread does (held in a library, or inside the
// handler of a display that went away); and each end of the run settles the report through it: the end
// after the window, the refusal of an unreadable report, a lost display, a request to end, the window's
// thread that stopped coming back. The first end to begin closes the door to a Send.
//
// One record, under a lock held only to read or change it, says who settles the report, with which
// words, whether the settling's own line was said, and which end ends the process: the first end to
// settle is the only one that acts on the report, and the ones after it take its words. A removal runs
// outside the lock (its file system may hang), and the ends that come meanwhile wait for its words until
// their own deadline, counted in the time the process ran; one that stops waiting stops the removal at
// the name and says where the report is then. Each end holds the fate, and the report file with it,
// through a shared pointer: a removal given up on keeps both alive until it returns, whatever the main
// thread has ended.
class ReportFate : public Crash::SendObserver, public std::enable_shared_from_this<ReportFate>, private noncopyable
{
public:
  // The process's fate before its report is opened: an end that comes then touches nothing.
  ReportFate();
  explicit ReportFate(std::shared_ptr<ReportFile> file);
  ~ReportFate();

  // The run's report, once it is opened: false, and the report left as it is, when an end of the run has
  // begun already.
  bool TakeReport(std::shared_ptr<ReportFile> file);

  // A Send asks to start: true, and it is under way until NoteSendEnded, unless an end of the run has
  // begun (a request to end acted on, the display lost, the window's Ignore or Quit): then no Send starts.
  bool BeginSend() override;
  // The Send's end, from whichever thread knows it first: the transfer's as its answer comes, the
  // window's when it could not start. taken once the crash server took the report (it answered 2xx).
  void NoteSendEnded(bool taken) override;
  // The Send's request has gone out whole, from the transfer's thread: the server may have the report
  // from now on, whatever becomes of its answer.
  void NoteRequestGoneWhole() override;
  // A redirect sends the request out again: the server that answered with it did not take it.
  void NoteRequestSentAgain() override;
  // The window is about to end the run (Ignore, Quit, its closing): no Send starts from now on.
  void NoteWindowEnds();

  // The end of the run after the window: removes the report unless another end settles it. A Send still
  // under way (the window closed during it) is waited for at most patience first; without its answer
  // the report stays, and the line says so. Answers the line to print, empty when the report went as it
  // should (or another end says what became of it); kept is set when it stays.
  String SettleAfterWindow(bool& kept, std::chrono::milliseconds patience = std::chrono::seconds(2));
  // The report turned out unreadable or no report: answers the line that says what became of it, empty
  // when another end (a request to end that came as the report was read) settled it first and says so.
  String SettleRefused();
  // The line the end after the window or the refusal made (what became of the report when the removal
  // did not simply remove it, or why it was refused), for whoever says it first: the main thread once
  // that settling returned, or a request to end that comes right then, ends the process and would
  // otherwise cut it off. Empty once claimed, or when there is none.
  String ClaimPendingLine();

  // For an end from outside: no Send starts from now on, and one under way is waited for, at most
  // patience of the time the process ran. True once none is under way.
  bool AwaitSend(std::chrono::milliseconds patience);

  // Ends from outside that end the process with 1 (a lost display, a stuck window's thread), once they
  // awaited the Send (answered is AwaitSend's answer): answers the lines that name why and what became of
  // the report, the first of them "CrashReporter: " and why. A report the crash server took is removed,
  // its removal (or another end's) waited for at most the patience. Only calls on the descriptors the
  // report file holds, nothing of the toolkit, whose display may be gone.
  std::vector<std::string> SettleFromOutside(const std::string& why, bool answered,
                                             std::chrono::milliseconds patience);

  // What an end did with the report: the end of the line that names why (the signal), and the removal's
  // own line when it has one (the report could not be removed, or the name holds another file).
  struct Settled
  {
    std::string tail;
    String said;
  };
  // A request to end: waits for a Send under way to get its answer, at most the patience, then removes
  // the report when the crash server took it, waited for at most the patience again (a file system that
  // hangs, whichever end's removal it is). An end that settled the report before it gives the request its
  // words for what became of it.
  Settled SettleAskedToEnd(std::chrono::seconds patience);

  // For the line that says the end of the run did not finish, right before the process ends: stops a
  // removal under way (it moves the report's name nowhere from then on, and its own line is said by no
  // one) and answers what the end of the run did with the report.
  std::string StopRemovalAndDescribeFate();

  // Which end ends the process, and says its last line: the first to claim it. A logout's lost display
  // and its signals come together, and the main thread may be ending the run as they come.
  enum class Ender
  {
    None,
    Request,
    Outside,
    Main
  };
  // True when who ends the process: it claimed it first, or had it already.
  bool ClaimTheEnd(Ender who);
  // Whether who could still claim it: no other end has.
  bool MayClaimTheEnd(Ender who) const;

private:
  enum class Send
  {
    None,
    UnderWay,
    Ended
  };
  enum class Settler
  {
    None,
    Window,
    Refusal,
    Outside
  };
  // The one record of what was decided. Under m_lock, which no one holds across a removal or a wait.
  struct Record
  {
    std::shared_ptr<ReportFile> file;
    Send send = Send::None;
    // The crash server took the report.
    bool taken = false;
    // The Send's request went out whole.
    bool requestGone = false;
    // An end has begun: no Send starts.
    bool ending = false;
    Settler settler = Settler::None;
    // The settler's words are there: for the ends after it, the end of their line.
    bool settled = false;
    std::string tail;
    // The settling's own line, and whether someone said it (or an end that stopped the removal spoke
    // instead).
    String line;
    bool lineClaimed = false;
    bool removed = false;
    Ender ender = Ender::None;
  };

  // Shuts the door to a Send, and waits for one under way to end, for at most patience of the time the
  // process ran. True once no Send is under way.
  bool EndSends(std::chrono::milliseconds patience);
  bool IsTaken() const;
  // What an end says of a Send whose answer did not come within patience, after "; ". A request still
  // going out is stopped here, by the transfer's own thread.
  std::string NoAnswer(std::chrono::milliseconds patience);
  // The words for a report kept once its Send had ended without the report taken.
  std::string KeptAfterSend() const;
  // Under the lock: makes who the settler, when no one is; answers the report file then, null otherwise.
  std::shared_ptr<ReportFile> BecomeSettlerLocked(Settler who);
  // Gives the settler's words to the record and to the ends that wait for them.
  void Settle(const std::string& tail, const String& line, bool removed);
  String ClaimPendingLineLocked();
  // An end from outside: settles the report when no end did, its removal aside, and waits for whichever
  // end settles it, at most the patience. untouched is its words before a report was opened.
  Settled SettleForAnEnd(bool answered, std::chrono::milliseconds patience, const char* untouched);
  // The removal of a report the crash server took, for an end from outside.
  void RemoveTakenReport(const std::shared_ptr<ReportFile>& file);
  // Waits for the settler's words, at most patience of the time the process ran.
  bool WaitUntilSettled(std::chrono::milliseconds patience);
  // For an end that stops waiting for a removal under way, right before the process ends: stops the
  // removal at the report's name, and answers the clause that says where the report is then (under the
  // hidden name it was moved to, or, for a report that was sent, under its own, to be sent again).
  std::string StopRemoval(bool sent);
  // A request to end's line when the report's removal did not finish within the patience.
  Settled DescribeUnsettled(std::chrono::milliseconds patience);

  mutable std::mutex m_lock;
  // Told of every change of the Send and of the settling.
  std::condition_variable m_changed;
  Record m_record;
};

} // namespace UI
