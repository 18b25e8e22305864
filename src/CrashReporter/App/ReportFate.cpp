#include "CrashReporter/App/ReportFate.h"

#include "CrashReporter/App/ReportFile.h"
#include "CrashReporter/UploadTransfer.h"
#include "Util/AsideCall.h"
#include "Util/RunningPatience.h"
#include "Util/ShownName.h"

#include <thread>

namespace UI {
namespace {

// How long an end waits for a Send's transfer to say, as it stops it, whether its request had gone out.
const std::chrono::milliseconds kStopPatience(250);

std::string Seconds(std::chrono::milliseconds patience)
{
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(patience).count();
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Takes the lock within step: tried again every few milliseconds, as a lock that waits with a deadline of
// its own is one the thread checker cannot follow.
bool TryLockWithin(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds step)
{
  const auto until = std::chrono::steady_clock::now() + step;
  while (!lock.try_lock())
  {
    if (std::chrono::steady_clock::now() >= until)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

} // namespace

ReportFate::ReportFate(std::shared_ptr<ReportFile> file)
  : m_pFile(std::move(file))
{
}

ReportFate::~ReportFate() = default;

bool ReportFate::BeginSend()
{
  std::lock_guard<std::mutex> guard(m_sendLock);
  if (m_bEnding)
    return false;
  m_send = Send::UnderWay;
  return true;
}

void ReportFate::NoteSendEnded(bool taken)
{
  {
    std::lock_guard<std::mutex> guard(m_sendLock);
    m_send = Send::Ended;
    m_bTaken = m_bTaken || taken;
  }
  m_sendChanged.notify_all();
}

void ReportFate::NoteRequestGoneWhole()
{
  std::lock_guard<std::mutex> guard(m_sendLock);
  m_bRequestGone = true;
}

void ReportFate::NoteRequestSentAgain()
{
  std::lock_guard<std::mutex> guard(m_sendLock);
  m_bRequestGone = false;
}

std::string ReportFate::NoAnswer(std::chrono::milliseconds patience)
{
  bool gone = false;
  {
    std::lock_guard<std::mutex> guard(m_sendLock);
    gone = m_bRequestGone;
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
  std::lock_guard<std::mutex> guard(m_sendLock);
  // A Send that failed once its request had gone out whole (the connection broke off before the answer,
  // say) may have left the report with the crash server all the same.
  if (m_bRequestGone)
    return "the report was kept; the crash server may have it already, and it may be sent again";
  return "the report was kept";
}

void ReportFate::NoteWindowEnds()
{
  std::lock_guard<std::mutex> guard(m_sendLock);
  m_bEnding = true;
}

bool ReportFate::EndSends(std::chrono::milliseconds patience)
{
  {
    std::lock_guard<std::mutex> guard(m_sendLock);
    m_bEnding = true;
    if (m_send != Send::UnderWay)
      return true;
  }
  return Util::WaitRunning(patience, [this](std::chrono::milliseconds step) {
    std::unique_lock<std::mutex> lock(m_sendLock);
    return m_sendChanged.wait_for(lock, step, [this] { return m_send != Send::UnderWay; });
  });
}

bool ReportFate::IsTaken() const
{
  std::lock_guard<std::mutex> guard(m_sendLock);
  return m_bTaken;
}

std::string ReportFate::StopRemoval(bool sent)
{
  const String where = m_pFile->StopRemovalAndDescribe();
  if (!where.IsEmpty())
    return std::string("; ") + where.c_str();
  // The name was not touched, and no removal touches it any more: the report stays under it.
  return sent ? ", so it may stay and be sent again" : "";
}

std::string ReportFate::DescribeFateSoFar()
{
  if (m_bRemoved.load())
    return "; the report was removed";
  return StopRemoval(IsTaken());
}

String ReportFate::SettleAfterWindow(bool& kept, std::chrono::milliseconds patience)
{
  kept = false;
  // The window may close during a Send (its close button, a Quit): the answer is waited for as every end
  // waits for it, and without one the report stays, to be sent again.
  const bool answered = EndSends(patience);
  std::lock_guard<std::mutex> lock(m_fateLock);
  if (m_bSettled.exchange(true))
    return String();
  if (!answered)
  {
    kept = true;
    m_settledTail = "; " + NoAnswer(patience);
    m_pendingLine = String(("CrashReporter: the window was closed during a Send" + m_settledTail).c_str());
    return m_pendingLine;
  }
  const String said = m_pFile->RemoveAfterWindow(kept);
  m_bRemoved.store(said.IsEmpty());
  const std::string sent = IsTaken() ? " after the report was sent" : "";
  if (said.IsEmpty())
    m_settledTail = sent.empty() ? "; the report was removed" : sent + "; it was removed";
  else
    m_settledTail = sent + (kept ? "; the report could not be removed" : "; the report was not removed");
  m_pendingLine = said;
  return said;
}

String ReportFate::SettleRefused()
{
  NoteWindowEnds();
  std::lock_guard<std::mutex> lock(m_fateLock);
  m_bSettled.store(true);
  m_pendingLine = m_pFile->Refuse();
  return m_pendingLine;
}

String ReportFate::ClaimPendingLine()
{
  std::lock_guard<std::mutex> lock(m_fateLock);
  return ClaimPendingLineLocked();
}

String ReportFate::ClaimPendingLineLocked()
{
  if (m_bLineClaimed.exchange(true))
    return String();
  return m_pendingLine;
}

bool ReportFate::AwaitSend(std::chrono::milliseconds patience)
{
  return EndSends(patience);
}

ReportFate::Settled ReportFate::SettleLocked(bool answered, std::chrono::milliseconds patience)
{
  std::unique_lock<std::mutex> lock(m_fateLock, std::defer_lock);
  if (!Util::WaitRunning(patience, [&lock](std::chrono::milliseconds step) { return TryLockWithin(lock, step); }))
    return DescribeUnsettled(patience);
  if (m_bSettled.exchange(true))
    return {m_settledTail, ClaimPendingLineLocked()};
  Settled settled;
  if (!IsTaken())
    settled = {answered ? "; " + KeptAfterSend() : "; " + NoAnswer(patience), String()};
  else
  {
    bool kept = false;
    const String said = m_pFile->RemoveAfterWindow(kept);
    m_bRemoved.store(said.IsEmpty());
    settled = said.IsEmpty() ? Settled{" after the report was sent; it was removed", String()}
                             : Settled{" after the report was sent; it was not removed", said};
  }
  m_settledTail = settled.tail;
  return settled;
}

ReportFate::Settled ReportFate::SettleForAnEnd(bool answered, std::chrono::milliseconds patience)
{
  // On a thread of its own: the fate's lock, which the end of the run holds while it removes the report,
  // and the removal itself may wait on a file system that hangs. Without a thread to spare, here: the
  // lock is still waited for at most the patience, the removal is not.
  const std::shared_ptr<ReportFate> self = shared_from_this();
  Util::AsideCallOf<Settled> work;
  const auto settle = [self, answered, patience] { return self->SettleLocked(answered, patience); };
  if (!work.Start(settle))
    return settle();
  if (Util::WaitRunning(patience, [&work](std::chrono::milliseconds step) { return work.WaitFor(step); }))
    return work.TakeResult();
  return DescribeUnsettled(patience);
}

std::vector<std::string> ReportFate::SettleFromOutside(const std::string& why, bool answered,
                                                        std::chrono::milliseconds patience)
{
  const Settled settled = SettleForAnEnd(answered, patience);
  std::vector<std::string> lines = {"CrashReporter: " + why + settled.tail};
  if (!settled.said.IsEmpty())
    lines.emplace_back(settled.said.c_str());
  return lines;
}

ReportFate::Settled ReportFate::SettleAskedToEnd(std::chrono::seconds patience)
{
  const bool answered = EndSends(patience);
  return SettleForAnEnd(answered, patience);
}

ReportFate::Settled ReportFate::DescribeUnsettled(std::chrono::milliseconds patience)
{
  const std::string removal = "the report's removal did not finish within " + Seconds(patience);
  if (IsTaken())
    return {" after the report was sent; " + removal + StopRemoval(true), String()};
  return {"; " + removal + StopRemoval(false), String()};
}

} // namespace UI
