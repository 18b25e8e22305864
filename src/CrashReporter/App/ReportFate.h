#pragma once

#include "CrashReporter/SendObserver.h"
#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <atomic>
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
// after the window, a lost display, a request to end, the window's thread that stopped coming back. The
// first end to begin closes the door to a Send; the first to settle decides, under the fate's lock, and
// the ones after it find it settled. Each end holds the fate, and the report file with it, through a
// shared pointer: a thread given up on (a removal on a file system that hangs) keeps both alive until it
// returns, whatever the main thread has ended.
class ReportFate : public Crash::SendObserver, public std::enable_shared_from_this<ReportFate>, private noncopyable
{
public:
  explicit ReportFate(std::shared_ptr<ReportFile> file);
  ~ReportFate();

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

  // The end of the run after the window: removes the report unless another end settled it already. A
  // Send still under way (the window closed during it) is waited for at most patience first; without its
  // answer the report stays, and the line says so. Answers the line to print, empty when the report went
  // as it should (or the other end said it); kept is set when it stays.
  String SettleAfterWindow(bool& kept, std::chrono::milliseconds patience = std::chrono::seconds(2));
  // The report turned out unreadable or no report: answers the line that says what became of it.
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
  // the fate's lock and the removal waited for at most the patience. Only calls on the descriptors the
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
  // hangs, or the fate's lock held by the end of the run's own removal). An end that settled the report
  // before it gives the request its words for what became of it.
  Settled SettleAskedToEnd(std::chrono::seconds patience);

  // What the end of the run did with the report, for the line that says the end did not finish, right
  // before the process ends: a removal under way moves the report's name nowhere from then on.
  std::string DescribeFateSoFar();

private:
  enum class Send
  {
    None,
    UnderWay,
    Ended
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
  // Under the fate's lock.
  String ClaimPendingLineLocked();
  // Settles for an end from outside, on a thread of its own where there is one, waited for at most the
  // patience; SettleLocked is its work, under the fate's lock, itself waited for at most the patience.
  Settled SettleForAnEnd(bool answered, std::chrono::milliseconds patience);
  Settled SettleLocked(bool answered, std::chrono::milliseconds patience);
  // For an end that stops waiting for a removal under way, right before the process ends: stops the
  // removal at the report's name, and answers the clause that says where the report may be left (under
  // the hidden name it was moved to, or, for a report that was sent, under its own, to be sent again).
  std::string StopRemoval(bool sent);
  // A request to end's line when its removal did not finish within the patience.
  Settled DescribeUnsettled(std::chrono::milliseconds patience);

  const std::shared_ptr<ReportFile> m_pFile;
  // Held by whoever settles what becomes of the report; an end from outside gives up on it after its
  // patience.
  std::mutex m_fateLock;
  // What the end that settled the report says of it, for the ends that come after it. Under the lock.
  std::string m_settledTail;
  // The line of the settling after the window, or of the refusal, said once. Under the lock.
  String m_pendingLine;
  std::atomic<bool> m_bLineClaimed{false};
  // Set once an end settled the report; then none of the others removes it.
  std::atomic<bool> m_bSettled{false};
  std::atomic<bool> m_bRemoved{false};

  mutable std::mutex m_sendLock;
  std::condition_variable m_sendChanged;
  Send m_send = Send::None;
  bool m_bTaken = false;
  bool m_bRequestGone = false;
  bool m_bEnding = false;
};

} // namespace UI
