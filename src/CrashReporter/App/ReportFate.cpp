#include "CrashReporter/App/ReportFate.h"

#include "CrashReporter/App/ReportFile.h"
#include "Util/AsideCall.h"
#include "Util/RunningPatience.h"
#include "Util/ShownName.h"

namespace UI {
namespace {

std::string Seconds(std::chrono::milliseconds patience)
{
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(patience).count();
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Said when a Send's answer did not come within the patience: the request may have reached the crash
// server all the same, and its answer be on the way.
std::string NoAnswer(std::chrono::milliseconds patience)
{
  return "the crash server had not answered within " + Seconds(patience) +
         ", so the report was kept; the server may have it already, and it may be sent again";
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
  return StopRemoval(false);
}

String ReportFate::SettleAfterWindow(bool& kept)
{
  kept = false;
  NoteWindowEnds();
  std::lock_guard<std::mutex> lock(m_fateLock);
  if (m_bSettled.exchange(true))
    return String();
  const String said = m_pFile->RemoveAfterWindow(kept);
  m_bRemoved.store(said.IsEmpty());
  return said;
}

String ReportFate::SettleRefused()
{
  NoteWindowEnds();
  std::lock_guard<std::mutex> lock(m_fateLock);
  m_bSettled.store(true);
  return m_pFile->Refuse();
}

String ReportFate::RemoveTakenLocked(bool& removed)
{
  bool kept = false;
  const String said = m_pFile->RemoveAfterWindow(kept);
  removed = said.IsEmpty();
  m_bRemoved.store(removed);
  return said;
}

std::vector<std::string> ReportFate::SettleFromOutside(const std::string& why, std::chrono::milliseconds patience)
{
  const bool answered = EndSends(patience);
  const std::string ended = "CrashReporter: " + why;
  std::lock_guard<std::mutex> lock(m_fateLock);
  if (m_bSettled.exchange(true))
    return {ended + DescribeFateSoFar()};
  if (!IsTaken())
    return {ended + "; " + (answered ? std::string("the report was kept") : NoAnswer(patience))};
  // The removal goes aside, so that a file system that hangs holds neither the line nor the process's end.
  const std::shared_ptr<ReportFate> self = shared_from_this();
  Util::AsideCallOf<String> removal;
  const auto remove = [self] {
    bool removed = false;
    return self->RemoveTakenLocked(removed);
  };
  String said;
  if (!removal.Start(remove))
    said = remove();
  else if (!Util::WaitRunning(patience, [&removal](std::chrono::milliseconds step) { return removal.WaitFor(step); }))
    return {ended + " after the report was sent; its removal did not finish within " + Seconds(patience) +
            StopRemoval(true)};
  else
    said = removal.TakeResult();
  if (said.IsEmpty())
    return {ended + " after the report was sent; it was removed"};
  return {ended + " after the report was sent; it was not removed", said.c_str()};
}

ReportFate::Settled ReportFate::SettleAskedToEnd(std::chrono::seconds patience)
{
  const bool answered = EndSends(patience);
  const std::shared_ptr<ReportFate> self = shared_from_this();
  Util::AsideCallOf<Settled> work;
  // Under the fate's lock, which the end of the run holds while it removes the report: taken aside, so
  // that a removal on a file system that hangs does not hold the request past its patience.
  const auto settle = [self, answered, patience]() -> Settled {
    std::lock_guard<std::mutex> lock(self->m_fateLock);
    if (self->m_bSettled.exchange(true))
    {
      const bool removed = self->m_bRemoved.load();
      if (self->IsTaken())
        return {removed ? " after the report was sent; it was removed" : " after the report was sent", String()};
      return {removed ? "; the report was removed" : "", String()};
    }
    if (!self->IsTaken())
      return {answered ? "; the report was kept" : "; " + NoAnswer(patience), String()};
    bool removed = false;
    const String said = self->RemoveTakenLocked(removed);
    if (removed)
      return {" after the report was sent; it was removed", String()};
    return {" after the report was sent; it was not removed", said};
  };
  // Without a thread to spare, the work runs here: the answer was still bounded, the lock is not.
  if (!work.Start(settle))
    return settle();
  const bool settled = Util::WaitRunning(
    patience, [&work](std::chrono::milliseconds step) { return work.WaitFor(step); });
  if (settled)
    return work.TakeResult();
  return DescribeUnsettled(patience);
}

ReportFate::Settled ReportFate::DescribeUnsettled(std::chrono::seconds patience)
{
  const std::string removal = "the report's removal did not finish within " + Seconds(patience);
  if (IsTaken())
    return {" after the report was sent; " + removal + StopRemoval(true), String()};
  return {"; " + removal + StopRemoval(false), String()};
}

} // namespace UI
