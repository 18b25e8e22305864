#include "CrashReporter/App/ReportFate.h"

#include "CrashReporter/App/ReportFile.h"
#include "CrashReporter/App/RunEnds.h"
#include "CrashReporter/UploadTransfer.h"
#include "Util/AsideCall.h"
#include "Util/RunningPatience.h"
#include "Util/ShownName.h"

#include <thread>

namespace UI {
namespace {

std::string Seconds(std::chrono::milliseconds patience)
{
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(patience).count();
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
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
  if (m_record.ender != Ender::None || m_record.settler != Settler::None)
    return false;
  m_record.file = std::move(file);
  return true;
}

bool ReportFate::BeginSend()
{
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_record.ending)
    return false;
  m_record.send = Send::UnderWay;
  return true;
}

void ReportFate::NoteSendEnded(bool taken)
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_record.send = Send::Ended;
    m_record.taken = m_record.taken || taken;
  }
  m_changed.notify_all();
}

void ReportFate::NoteRequestGoneWhole()
{
  std::lock_guard<std::mutex> guard(m_lock);
  m_record.requestGone = true;
}

void ReportFate::NoteRequestSentAgain()
{
  std::lock_guard<std::mutex> guard(m_lock);
  m_record.requestGone = false;
}

std::string ReportFate::NoAnswer(std::chrono::milliseconds patience)
{
  bool gone = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    gone = m_record.requestGone;
  }
  // Only a request that went out whole may have reached the crash server, and its answer be on the way.
  // One still going out is stopped now, so that what it has not sent never leaves, also once the process
  // has ended. One whose last byte had left this machine may still arrive, and counts as gone; so does one
  // whose transfer did not say in time.
  if (!gone && !Crash::UploadTransfer::StopUnsent(kStopPatience))
    return "the report had not reached the crash server whole within " + Seconds(patience) + ", so it was kept";
  return "the crash server had not answered within " + Seconds(patience) +
         ", so the report was kept; the server may have it already, and it may be sent again";
}

std::string ReportFate::KeptAfterSend() const
{
  std::lock_guard<std::mutex> guard(m_lock);
  // A Send that failed once its request had gone out whole (the connection broke off before the answer,
  // say) may have left the report with the crash server all the same.
  if (m_record.requestGone)
    return "the report was kept; the crash server may have it already, and it may be sent again";
  return "the report was kept";
}

void ReportFate::NoteWindowEnds()
{
  std::lock_guard<std::mutex> guard(m_lock);
  m_record.ending = true;
}

bool ReportFate::EndSends(std::chrono::milliseconds patience)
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

bool ReportFate::IsTaken() const
{
  std::lock_guard<std::mutex> guard(m_lock);
  return m_record.taken;
}

std::shared_ptr<ReportFile> ReportFate::BecomeSettlerLocked(Settler who)
{
  if (m_record.settler != Settler::None)
    return nullptr;
  m_record.settler = who;
  return m_record.file;
}

void ReportFate::Settle(const std::string& tail, const String& line, bool removed)
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_record.settled = true;
    m_record.tail = tail;
    m_record.line = line;
    m_record.removed = removed;
  }
  m_changed.notify_all();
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

std::string ReportFate::StopRemovalAndDescribeFate()
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // This line says what became of the report; the removal's own, should it still come, is said by no one.
    m_record.lineClaimed = true;
    if (m_record.removed)
      return "; the report was removed";
  }
  return StopRemoval(IsTaken());
}

bool ReportFate::ClaimTheEnd(Ender who)
{
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_record.ender == Ender::None)
    m_record.ender = who;
  return m_record.ender == who;
}

bool ReportFate::MayClaimTheEnd(Ender who) const
{
  std::lock_guard<std::mutex> guard(m_lock);
  return m_record.ender == Ender::None || m_record.ender == who;
}

String ReportFate::SettleAfterWindow(bool& kept, std::chrono::milliseconds patience)
{
  kept = false;
  // The window may close during a Send (its close button, a Quit): the answer is waited for as every end
  // waits for it, and without one the report stays, to be sent again.
  const bool answered = EndSends(patience);
  std::shared_ptr<ReportFile> file;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    file = BecomeSettlerLocked(Settler::Window);
  }
  if (!file)
    return String();
  if (!answered)
  {
    kept = true;
    const std::string tail = "; " + NoAnswer(patience);
    const String line(("CrashReporter: the window was closed during a Send" + tail).c_str());
    Settle(tail, line, false);
    return line;
  }
  // On this thread, outside the lock: the ends that come meanwhile wait for its words until their own
  // deadline, and the window's thread is watched.
  const String said = file->RemoveAfterWindow(kept);
  const std::string sent = IsTaken() ? " after the report was sent" : "";
  std::string tail;
  if (said.IsEmpty())
    tail = sent.empty() ? "; the report was removed" : sent + "; it was removed";
  else
    tail = sent + (kept ? "; the report could not be removed" : "; the report was not removed");
  Settle(tail, said, said.IsEmpty());
  return said;
}

String ReportFate::SettleRefused()
{
  NoteWindowEnds();
  std::shared_ptr<ReportFile> file;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    file = BecomeSettlerLocked(Settler::Refusal);
  }
  // A request to end that came as the report was read settled it already, and its line says so.
  if (!file)
    return String();
  // Its line says what became of the report; a request to end that comes later points to it.
  const String line = file->Refuse();
  Settle("; the report was refused", line, false);
  return line;
}

String ReportFate::ClaimPendingLine()
{
  std::lock_guard<std::mutex> lock(m_lock);
  return ClaimPendingLineLocked();
}

String ReportFate::ClaimPendingLineLocked()
{
  if (!m_record.settled || m_record.lineClaimed)
    return String();
  m_record.lineClaimed = true;
  return m_record.line;
}

bool ReportFate::AwaitSend(std::chrono::milliseconds patience)
{
  return EndSends(patience);
}

void ReportFate::RemoveTakenReport(const std::shared_ptr<ReportFile>& file)
{
  bool kept = false;
  const String said = file->RemoveAfterWindow(kept);
  if (said.IsEmpty())
    Settle(" after the report was sent; it was removed", String(), true);
  else
    Settle(" after the report was sent; it was not removed", said, false);
}

ReportFate::Settled ReportFate::SettleForAnEnd(bool answered, std::chrono::milliseconds patience,
                                                const char* untouched)
{
  bool settler = false;
  std::shared_ptr<ReportFile> file;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    settler = m_record.settler == Settler::None;
    file = BecomeSettlerLocked(Settler::Outside);
  }
  if (settler && !file)
    Settle(untouched, String(), false);
  else if (settler && !IsTaken())
    Settle(answered ? "; " + KeptAfterSend() : "; " + NoAnswer(patience), String(), false);
  else if (settler)
  {
    // On a thread of its own: the removal may wait on a file system that hangs, and this end waits for it
    // as for any other end's, at most the patience. Without a thread to spare, here.
    const std::shared_ptr<ReportFate> self = shared_from_this();
    Util::AsideCall removal;
    if (!removal.Start([self, file] { self->RemoveTakenReport(file); }))
      RemoveTakenReport(file);
  }
  if (!WaitUntilSettled(patience))
    return DescribeUnsettled(patience);
  std::lock_guard<std::mutex> guard(m_lock);
  return {m_record.tail, ClaimPendingLineLocked()};
}

std::vector<std::string> ReportFate::SettleFromOutside(const std::string& why, bool answered,
                                                        std::chrono::milliseconds patience)
{
  const Settled settled = SettleForAnEnd(answered, patience, "; the report was kept");
  std::vector<std::string> lines = {"CrashReporter: " + why + settled.tail};
  if (!settled.said.IsEmpty())
    lines.emplace_back(settled.said.c_str());
  return lines;
}

ReportFate::Settled ReportFate::SettleAskedToEnd(std::chrono::seconds patience)
{
  const bool answered = EndSends(patience);
  return SettleForAnEnd(answered, patience, "; the report was left as it is");
}

ReportFate::Settled ReportFate::DescribeUnsettled(std::chrono::milliseconds patience)
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Settled right as the wait ended: its words hold.
    if (m_record.settled)
      return {m_record.tail, ClaimPendingLineLocked()};
    // This line says where the report is; the removal's own, should it still come, is said by no one.
    m_record.lineClaimed = true;
  }
  const std::string removal = "the report's removal did not finish within " + Seconds(patience);
  if (IsTaken())
    return {" after the report was sent; " + removal + StopRemoval(true), String()};
  return {"; " + removal + StopRemoval(false), String()};
}

} // namespace UI
