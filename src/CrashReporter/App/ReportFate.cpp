#include "CrashReporter/App/ReportFate.h"

#include "CrashReporter/App/ReportFile.h"
#include "CrashReporter/App/RunEnds.h"
#include "CrashReporter/UploadFailureText.h"
#include "CrashReporter/UploadTransfer.h"
#include "Util/AsideCall.h"
#include "Util/RunningPatience.h"
#include "Util/ShownName.h"
#include "Util/StandardErrorWriter.h"

namespace UI {
namespace {

std::string Seconds(std::chrono::milliseconds patience)
{
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(patience).count();
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// What each kind of end may do with the report, and when it claims the process's end: the rules of the
// ends in one place.
struct Rule
{
  // Waits for a Send under way first, at most its patience: what becomes of the report depends on the
  // answer.
  bool awaitsSend;
  // Settles the report when no end has begun to.
  bool settles;
  // Claims the process's end before anything else: the session that sent a request waits for the process
  // to end by its signal, and the late end ends it at once.
  bool claimsFirst;
  // Claims it once the report is settled: a request to end that comes while it waits for the answer takes
  // the end over, with the same words.
  bool claimsLast;
  // Its words when no report was opened.
  const char* untouched;
};

Rule RuleFor(ReportFate::End kind)
{
  switch (kind)
  {
  case ReportFate::End::Window:
    return {true, true, false, false, "; the report was left as it is"};
  case ReportFate::End::Refusal:
    return {false, true, false, false, "; the report was left as it is"};
  case ReportFate::End::Request:
    return {true, true, true, false, "; the report was left as it is"};
  case ReportFate::End::Outside:
    return {true, true, false, true, "; the report was kept"};
  case ReportFate::End::Late:
    break;
  }
  return {false, false, true, false, ""};
}

bool SaysItsOwnLine(ReportFate::End kind)
{
  return kind != ReportFate::End::Window && kind != ReportFate::End::Refusal;
}

} // namespace

ReportFate::ReportFate() = default;

ReportFate::ReportFate(std::shared_ptr<ReportFile> file)
{
  m_record.file = std::move(file);
}

ReportFate::~ReportFate() = default;

bool ReportFate::TakeReport(std::shared_ptr<ReportFile> file)
{
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_record.ending || m_record.settling)
    return false;
  m_record.file = std::move(file);
  return true;
}

bool ReportFate::BeginSend(std::shared_ptr<const Crash::SendWord> word)
{
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_record.ending)
    return false;
  m_record.send = Send::UnderWay;
  m_record.word = std::move(word);
  return true;
}

bool ReportFate::MaySendOnward()
{
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_record.ending)
    return true;
  m_record.redirectHeld = true;
  return false;
}

void ReportFate::NoteSendEnded(bool taken)
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_record.send = Send::Ended;
    // What the Send told last holds, until an end has begun to settle the report: from then on, what it
    // settled on can only grow to a taken report.
    m_record.taken = m_record.settling ? m_record.taken || taken : taken;
  }
  m_changed.notify_all();
}

void ReportFate::NoteWindowEnds()
{
  std::lock_guard<std::mutex> guard(m_lock);
  m_record.ending = true;
}

ReportFate::Settled ReportFate::Settle(const EndOf& end)
{
  const Rule rule = RuleFor(end.kind);
  Settled settled;
  if (rule.claimsFirst && end.claim && !end.claim(settled))
    return settled;
  // Another end ends the process (a request to end acted on, or an end from outside whose line has
  // begun): it settles the report itself, and says the line.
  if (rule.claimsLast && end.claimed && end.claimed())
    return settled;
  const bool answered = ShutSendsAndAwaitAnswer(rule.awaitsSend ? end.patience : std::chrono::milliseconds(0));
  bool first = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    first = rule.settles && !m_record.settling;
    m_record.settling = m_record.settling || first;
  }
  std::string ownLine;
  if (first)
    SettleAsFirst(end, answered, settled, ownLine);
  if (rule.claimsLast && end.claim && !end.claim(settled))
    return settled;
  // The end after the window says a line only when the report stays or changed. It then owns the
  // process's end, with the status that follows: a request to end or a lost display that comes after the
  // line says none of its own. Refused, it leaves the line to the end that claimed, with the same words.
  if (end.kind == End::Window && end.claim && (!ownLine.empty() || IsLinePending()) && !end.claim(settled))
    return Settled{{}, settled.kept};

  if (SaysItsOwnLine(end.kind))
  {
    const std::string tail = TailFor(end);
    WaitWhileLineIsSaid();
    settled.lines.push_back("CrashReporter: " + end.why + tail);
  }
  if (!ownLine.empty())
    settled.lines.push_back(ownLine);
  const String own = TakeLine();
  if (!own.IsEmpty())
    settled.lines.emplace_back(own.c_str());
  for (const std::string& line : settled.lines)
    Util::SayLine("%s", line.c_str());
  if (!own.IsEmpty())
    LineSaid();
  return settled;
}

void ReportFate::SettleAsFirst(const EndOf& end, bool answered, Settled& settled, std::string& ownLine)
{
  std::shared_ptr<ReportFile> file;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    file = m_record.file;
  }
  if (!file)
  {
    NoteSettled(RuleFor(end.kind).untouched, String(), false);
    return;
  }
  switch (end.kind)
  {
  case End::Window:
    // The window may close during a Send (its close button, a Quit): the answer is waited for as every end
    // waits for it, and without one the report stays, to be sent again. So it does when the answer was a
    // redirect whose round was held as the window closed: no server was let take the report.
    if (!answered || IsRedirectHeld())
    {
      settled.kept = true;
      const std::string tail = "; " + KeptWords(answered, StopTheSendAndReadItsWord(answered), end.patience);
      // The line of how the run ended, not a removal's: an end that claims before this one says its own
      // with the same words instead.
      NoteSettled(tail, String(), false);
      ownLine = "CrashReporter: the window was closed during a Send" + tail;
    }
    else
    {
      // On this thread, outside the lock: the ends that come meanwhile wait for its words until their own
      // deadline, and the window's thread is watched.
      const String said = file->RemoveAfterWindow(settled.kept);
      const std::string sent = IsTaken() ? " after the report was sent" : "";
      if (said.IsEmpty())
        NoteSettled(sent.empty() ? "; the report was removed" : sent + "; it was removed", said, true);
      else
        NoteSettled(sent + (settled.kept ? "; the report could not be removed" : "; the report was not removed"), said,
                    false);
    }
    return;
  case End::Refusal:
    // Its line says what became of the report; a request to end that comes later points to it.
    NoteSettled("; the report was refused", file->Refuse(), false);
    return;
  case End::Request:
  case End::Outside:
    if (!IsTaken())
      NoteSettled("; " + KeptWords(answered, StopTheSendAndReadItsWord(answered), end.patience), String(), false);
    else
    {
      // On a thread of its own: the removal may wait on a file system that hangs, and this end waits for
      // it as for any other end's, at most the patience. Without a thread to spare, here.
      const std::shared_ptr<ReportFate> self = shared_from_this();
      Util::AsideCall removal;
      if (!removal.Start([self, file] { self->RemoveTakenReport(file); }))
        RemoveTakenReport(file);
    }
    return;
  case End::Late:
    return;
  }
}

std::string ReportFate::TailFor(const EndOf& end)
{
  const bool late = end.kind == End::Late;
  if (!late && WaitUntilSettled(end.patience))
  {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_record.tail;
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Settled right as the wait ended: its words hold.
    if (!late && m_record.settled)
      return m_record.tail;
    // This line says where the report is; the settling's own, should it still come, is said by no one.
    if (m_record.lineState != Line::Saying)
      m_record.lineState = Line::Done;
    if (late && m_record.removed)
      return "; the report was removed";
  }
  if (late)
    return StopRemoval(IsTaken());
  const std::string removal = "the report's removal did not finish within " + Seconds(end.patience);
  if (IsTaken())
    return " after the report was sent; " + removal + StopRemoval(true);
  return "; " + removal + StopRemoval(false);
}

bool ReportFate::ShutSendsAndAwaitAnswer(std::chrono::milliseconds patience)
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_record.ending = true;
    if (m_record.send != Send::UnderWay)
      return true;
  }
  return Util::WaitRunning(patience, [this](std::chrono::milliseconds step) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, step, [this] { return m_record.send != Send::UnderWay; });
  });
}

ReportFate::SendSeen ReportFate::StopTheSendAndReadItsWord(bool answered)
{
  std::shared_ptr<const Crash::SendWord> word;
  bool taken = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    word = m_record.word;
    taken = m_record.taken;
  }
  // A Send still under way is stopped now, whatever it sent, so that what it has not sent never leaves,
  // also once the process has ended; its stop writes its last word. One that ended has told it.
  bool told = true;
  if (word && !answered && !taken)
    told = Crash::UploadTransfer::StopEverySend(kStopPatience);
  const Crash::SendWord::Seen seen = word ? word->Get() : Crash::SendWord::Seen();
  SendSeen said;
  said.hop = seen.m_iHop;
  said.byProxy = seen.m_bEnded && seen.m_word.m_bByProxy;
  // Read once the Send ended, or was stopped: a redirect's round it held by then is its end.
  said.redirectHeld = IsRedirectHeld() && seen.m_bEnded;
  // A request whose last byte had left this machine may still arrive, and so may one that lay unsent in its
  // connection at the last look (a Send that failed that way, or was stopped). Where no last word came in
  // time, nothing final was seen, and the server may have it; a Send that never went out has no word. A
  // proxy's own 407 passed nothing on, however much of the request it read.
  said.mayHaveIt = taken || (seen.m_bEnded ? Platform::MayHaveArrived(seen.m_word) : !told);
  return said;
}

std::string ReportFate::KeptWords(bool answered, const SendSeen& seen, std::chrono::milliseconds patience) const
{
  // The words are of the address the latest redirect taken named, or of the crash server (the server that
  // answered with a redirect did not take the report).
  const int hop = seen.hop;
  // A redirect's round that could begin only once the run had begun to end did not run.
  if (seen.redirectHeld)
    return Crash::NameTheServer("the report was not sent{to server}, because the run had begun to end before the "
                                "upload went there, so it was kept",
                                hop);
  if (answered)
    return seen.mayHaveIt ? Crash::NameTheServer(
                              "the report was kept; {server} may have it already, and it may be sent again", hop)
                          : "the report was kept";
  // Through a proxy that answers for the server, the request went to the proxy, and the silence is the
  // proxy's; the server behind it may have the report all the same.
  if (!seen.mayHaveIt)
    return Crash::NameTheServer(seen.byProxy ? "the report had not reached the proxy that the environment names for "
                                               "{server} whole within "
                                             : "{report} had not reached {server}{whole} within ",
                                hop) +
           Seconds(patience) + ", so it was kept";
  if (seen.byProxy)
    return Crash::NameTheServer("the proxy that the environment names for {server} had not answered within ", hop) +
           Seconds(patience) +
           Crash::NameTheServer(", so the report was kept; {that} may have it already, and it may be sent again", hop);
  return Crash::NameTheServer("{server} had not answered within ", hop) + Seconds(patience) +
         Crash::NameTheServer(", so the report was kept; {the server} may have it already, and it may be sent again",
                              hop);
}

void ReportFate::NoteSettled(const std::string& tail, const String& line, bool removed)
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_record.settled = true;
    m_record.tail = tail;
    m_record.line = line;
    m_record.removed = removed;
    if (m_record.lineState == Line::None && !line.IsEmpty())
      m_record.lineState = Line::Pending;
  }
  m_changed.notify_all();
}

void ReportFate::RemoveTakenReport(const std::shared_ptr<ReportFile>& file)
{
  bool kept = false;
  const String said = file->RemoveAfterWindow(kept);
  if (said.IsEmpty())
    NoteSettled(" after the report was sent; it was removed", String(), true);
  else
    NoteSettled(" after the report was sent; it was not removed", said, false);
}

bool ReportFate::WaitUntilSettled(std::chrono::milliseconds patience)
{
  return Util::WaitRunning(patience, [this](std::chrono::milliseconds step) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, step, [this] { return m_record.settled; });
  });
}

std::string ReportFate::StopRemoval(bool sent)
{
  std::shared_ptr<ReportFile> file;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    file = m_record.file;
  }
  const String where = file ? file->StopRemoval(sent) : String();
  if (!where.IsEmpty())
    return std::string("; ") + where.c_str();
  // The name was not touched, and no removal touches it any more: the report stays under it.
  return sent ? ", so it may stay and be sent again" : "";
}

bool ReportFate::IsLinePending() const
{
  std::lock_guard<std::mutex> guard(m_lock);
  return m_record.lineState == Line::Pending;
}

String ReportFate::TakeLine()
{
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_record.lineState != Line::Pending)
    return String();
  m_record.lineState = Line::Saying;
  return m_record.line;
}

void ReportFate::LineSaid()
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_record.lineState = Line::Done;
  }
  m_changed.notify_all();
}

void ReportFate::WaitWhileLineIsSaid()
{
  // The line is handed to standard error's writer within its patience; a step more leaves room for the
  // thread that says it to tell so.
  const std::chrono::milliseconds most(Util::StandardErrorWriter::kPatienceMs + 50);
  Util::WaitRunning(most, [this](std::chrono::milliseconds step) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, step, [this] { return m_record.lineState != Line::Saying; });
  });
}

bool ReportFate::IsRedirectHeld() const
{
  std::lock_guard<std::mutex> guard(m_lock);
  return m_record.redirectHeld;
}

bool ReportFate::IsTaken() const
{
  std::lock_guard<std::mutex> guard(m_lock);
  return m_record.taken;
}

} // namespace UI
