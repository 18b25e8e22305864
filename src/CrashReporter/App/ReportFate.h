#pragma once

#include "CrashReporter/SendObserver.h"
#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace UI {

class ReportFile;

// What becomes of the run's report: the one owner of that decision, told directly by every thread that
// knows part of it. A Send's transfer asks it whether the Send may begin and tells it the answer on the
// transfer's own thread, whatever the window's thread does (held in a library, or inside the handler of a
// display that went away); and every end of the run comes to it through one way in (Settle), its kind
// the only difference: the end after the window, the refusal of an unreadable report, a request to end,
// an end from outside (a lost display, the window's thread that stopped coming back), and the end that
// did not finish within its bound. The first end to begin closes the door to a Send.
//
// One record, under a lock held only to read or change it, says who settles the report, with which
// words, and whether the settling's own line was said: the first end to settle is the only one that acts
// on the report, and the ones after it take its words. A removal runs outside the lock (its file system
// may hang), and the ends that come meanwhile wait for its words until their own deadline, counted in the
// time the process ran; one that stops waiting stops the removal at the name and says where the report is
// then. Each end holds the fate, and the report file with it, through a shared pointer: a removal given up
// on keeps both alive until it returns, whatever the main thread has ended.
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

  // Asked by the Send's transfer once an end that gives up on the Send can stop it: true, and the Send is
  // under way until NoteSendEnded, unless an end of the run has begun (a request to end acted on, the
  // display lost, the window's Ignore or Quit): then the Send never begins, and nothing goes out. word: the
  // Send's record of how far its request got, and to which server, asked whenever an end keeps the report.
  bool BeginSend(std::shared_ptr<const Crash::SendWord> word) override;
  // Asked by the Send's transfer right before a redirect's round would send the request out again: false
  // once an end of the run has begun, as for a Send that would begin; the Send then ends, nothing sent there.
  bool MaySendOnward() override;
  // The Send's end, from whichever thread knows it first: the transfer's as its answer comes, the
  // window's when it could not start. taken once the crash server took the report (a success given once the
  // report had arrived whole); what the Send told last holds until an end begins to settle the report.
  void NoteSendEnded(bool taken) override;
  // The window is about to end the run (Ignore, Quit, its closing): no Send begins from now on.
  void NoteWindowEnds();

  // The ends of a run.
  enum class End
  {
    // The end after the window: removes the report, once a Send under way got its answer.
    Window,
    // The report turned out unreadable or no report: deals with it as its refusal says.
    Refusal,
    // A request to end (SIGTERM, SIGINT, SIGHUP): ends the process from its first moment.
    Request,
    // A lost display, the window's thread that stopped coming back: end the process once they know what
    // became of the report, unless another end does first.
    Outside,
    // What follows the window did not finish within its bound: ends the process at once, and says how far
    // the removal got.
    Late
  };
  struct Settled;
  struct EndOf
  {
    End kind;
    // What the end's line says first, after "CrashReporter: ": for a request "ended by SIGTERM", for an end
    // from outside why it ends, for the late end what did not finish within how long.
    std::string why;
    // How long the end waits for a Send's answer, and then for a removal, each, in the time the process
    // ran.
    std::chrono::milliseconds patience;
    // Claims the process's end for this end, given what it settled so far (the end after the window ends
    // with a status that follows from it): true when this end ends it (Platform::ClaimTheEnd); and whether
    // another end claimed it already. A request, an end from outside and the late end claim as their kind
    // says; the end after the window claims only should it say a line, so that no end after it says one.
    std::function<bool(const Settled&)> claim;
    std::function<bool()> claimed;
  };
  // What an end said: its lines, in the order said (through Util::SayLine, by the fate); none when another
  // end says what became of the report. kept: the report stays (the end after the window, for its status).
  struct Settled
  {
    std::vector<std::string> lines;
    bool kept = false;
  };
  // The one way an end comes to the report. The door to a Send shuts; the ends that may act on the
  // report wait for a Send under way at most the patience; the first of them to begin settles the report
  // (removes it, keeps it, refuses it, as the end's kind and the Send's outcome say); every end that ends
  // the process claims that end (before it begins, or once the report is settled, as its kind says), and
  // one that cannot says nothing; and the end says its line, with the words of the end that settled. The
  // settling's own line (the removal's, the refusal's) is said once, by whoever comes first, before any
  // line after it. Only calls on the descriptors the report file holds, nothing of the toolkit, whose
  // display may be gone.
  Settled Settle(const EndOf& end);

private:
  enum class Send
  {
    None,
    UnderWay,
    Ended
  };
  // The settling's own line: none, waiting to be said, being said, said (or given up for a line that
  // says where the report is instead).
  enum class Line
  {
    None,
    Pending,
    Saying,
    Done
  };
  // The one record of what was decided. Under m_lock, which no one holds across a removal or a wait.
  struct Record
  {
    std::shared_ptr<ReportFile> file;
    Send send = Send::None;
    // The crash server took the report.
    bool taken = false;
    // The Send's record of how far its request got, and to which server, written by its exchange; null
    // before any Send began.
    std::shared_ptr<const Crash::SendWord> word;
    // An end has begun: no Send begins, and no redirect's round is started.
    bool ending = false;
    // A redirect's round could begin only once an end had begun, and was held: the Send ended there.
    bool redirectHeld = false;
    // An end has begun to settle the report: the only one that acts on it.
    bool settling = false;
    // The settler's words are there: for the ends after it, the end of their line.
    bool settled = false;
    std::string tail;
    String line;
    Line lineState = Line::None;
    bool removed = false;
  };

  // The ends that may act on the report, whose settling comes first.
  // ownLine: the end's own line, for the end after the window that kept a report without an answer.
  void SettleAsFirst(const EndOf& end, bool answered, Settled& settled, std::string& ownLine);
  bool IsLinePending() const;
  // The end of an end's line, after the words of the end that settled the report.
  std::string TailFor(const EndOf& end);
  // Shuts the door to a Send, and waits for one under way to end, for at most patience of the time the
  // process ran. Answers whether no Send is under way any more (answered).
  bool ShutSendsAndAwaitAnswer(std::chrono::milliseconds patience);
  // For an end that keeps the report: whether the server may have it, which server that is (SendWord::Seen::
  // m_iHop), whether the request went to a proxy that answers for it, and whether the Send ended as the round
  // to that server was held, the run ending.
  struct SendSeen
  {
    bool mayHaveIt = false;
    int hop = 0;
    bool byProxy = false;
    bool redirectHeld = false;
  };
  // Stops a Send still under way (not answered), by the transfer's own thread, whatever it sent: its stop
  // writes the Send's word. Then reads that word. Without a word in time, the server may have the report.
  SendSeen StopTheSendAndReadItsWord(bool answered);
  // What an end says of the Send, after "; ", for a report it keeps: answered once no Send was under way.
  std::string KeptWords(bool answered, const SendSeen& seen, std::chrono::milliseconds patience) const;
  // Gives the settler's words to the record and to the ends that wait for them.
  void NoteSettled(const std::string& tail, const String& line, bool removed);
  // The removal of a report the crash server took, for an end from outside.
  void RemoveTakenReport(const std::shared_ptr<ReportFile>& file);
  // Waits for the settler's words, at most patience of the time the process ran.
  bool WaitUntilSettled(std::chrono::milliseconds patience);
  // For an end that stops waiting for a removal under way, right before the process ends: stops the
  // removal at the report's name, and answers the clause that says where the report is then (under the
  // hidden name it was moved to, or, for a report that was sent, under its own, to be sent again).
  std::string StopRemoval(bool sent);
  // The settling's own line for the end that says it, empty when none is left to say; said, the end tells
  // LineSaid.
  String TakeLine();
  void LineSaid();
  // The line of the settling being said: the ends after it wait for it, at most a line's patience.
  void WaitWhileLineIsSaid();
  bool IsTaken() const;
  bool IsRedirectHeld() const;

  mutable std::mutex m_lock;
  // Told of every change of the Send, of the settling and of its line.
  std::condition_variable m_changed;
  Record m_record;
};

} // namespace UI
