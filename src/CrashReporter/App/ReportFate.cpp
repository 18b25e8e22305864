#include "CrashReporter/App/ReportFate.h"

#include "CrashReporter/App/ReportFile.h"
#include "Util/AsideCall.h"
#include "Util/ShownName.h"

namespace UI {
namespace {

std::string Seconds(std::chrono::seconds patience)
{
  return std::to_string(patience.count()) + (patience.count() == 1 ? " second" : " seconds");
}

} // namespace

ReportFate::ReportFate(std::shared_ptr<ReportFile> file)
  : m_pFile(std::move(file))
{
}

ReportFate::~ReportFate() = default;

void ReportFate::NoteSendStarted()
{
  std::lock_guard<std::mutex> guard(m_sendLock);
  m_bSendUnderWay = true;
}

void ReportFate::NoteTaken()
{
  m_bTaken.store(true);
}

void ReportFate::NoteSendEnded()
{
  {
    std::lock_guard<std::mutex> guard(m_sendLock);
    m_bSendUnderWay = false;
  }
  m_sendEnded.notify_all();
}

bool ReportFate::WaitForSend(std::chrono::steady_clock::time_point deadline)
{
  std::unique_lock<std::mutex> lock(m_sendLock);
  return m_sendEnded.wait_until(lock, deadline, [this] { return !m_bSendUnderWay; });
}

bool ReportFate::IsSendUnderWay()
{
  std::lock_guard<std::mutex> guard(m_sendLock);
  return m_bSendUnderWay;
}

String ReportFate::SettleAfterWindow(bool& kept)
{
  kept = false;
  std::lock_guard<std::mutex> lock(m_fateLock);
  const String said = m_bRemovalTaken.exchange(true) ? String() : m_pFile->RemoveAfterWindow(kept);
  if (said.IsEmpty())
    m_pFateSoFar.store("; the report was removed");
  m_bDealtWith.store(true);
  return said;
}

String ReportFate::SettleRefused()
{
  std::lock_guard<std::mutex> lock(m_fateLock);
  const String said = m_pFile->Refuse();
  m_bDealtWith.store(true);
  return said;
}

void ReportFate::SayEndFromOutside(const std::string& why, std::chrono::milliseconds patience)
{
  std::lock_guard<std::mutex> lock(m_fateLock);
  if (m_bDealtWith.load())
  {
    Util::SayLine("CrashReporter: %s", why.c_str());
    return;
  }
  if (!m_bTaken.load())
  {
    Util::SayLine("CrashReporter: %s; the report was kept", why.c_str());
    return;
  }
  Util::SayLine("CrashReporter: %s after the report was sent", why.c_str());
  if (m_bRemovalTaken.exchange(true))
    return;
  const std::shared_ptr<ReportFile> file = m_pFile;
  Util::AsideCallOf<String> removal;
  const auto remove = [file] {
    bool kept = false;
    return file->RemoveAfterWindow(kept);
  };
  String said;
  if (!removal.Start(remove))
    said = remove();
  else if (removal.WaitFor(patience))
    said = removal.TakeResult();
  else
    said = String(("CrashReporter: the report's removal did not finish within " +
                   Seconds(std::chrono::duration_cast<std::chrono::seconds>(patience)) +
                   "; it may stay and be sent again")
                    .c_str());
  if (!said.IsEmpty())
    Util::SayLine("%s", said.c_str());
}

ReportFate::Settled ReportFate::SettleAskedToEnd(std::chrono::seconds patience)
{
  const auto deadline = std::chrono::steady_clock::now() + patience;
  const std::shared_ptr<ReportFate> self = shared_from_this();
  Util::AsideCallOf<Settled> work;
  const auto settle = [self, patience, deadline] { return self->SettleAskedToEndAside(patience, deadline); };
  // Without a thread to spare, the work runs here: a Send's answer and a removal are still bounded, the
  // fate's lock alone is not.
  if (!work.Start(settle))
    return settle();
  if (work.WaitUntil(deadline))
    return work.TakeResult();
  return DescribeUnsettled(patience);
}

ReportFate::Settled ReportFate::SettleAskedToEndAside(std::chrono::seconds patience,
                                                     std::chrono::steady_clock::time_point deadline)
{
  const bool answered = WaitForSend(deadline);
  std::lock_guard<std::mutex> lock(m_fateLock);
  if (m_bDealtWith.load())
  {
    const bool removed = *m_pFateSoFar.load() != '\0';
    return {m_bTaken.load() && removed ? " after the report was sent; it was removed" : m_pFateSoFar.load(), String()};
  }
  if (!m_bTaken.load())
    return {answered ? "; the report was kept"
                     : "; the crash server had not answered within " + Seconds(patience) + ", so the report was kept",
            String()};
  // A lost display's end took the removal and ends the process itself.
  if (m_bRemovalTaken.exchange(true))
    return {" after the report was sent", String()};
  bool kept = false;
  const String said = m_pFile->RemoveAfterWindow(kept);
  m_bDealtWith.store(true);
  if (said.IsEmpty())
  {
    m_pFateSoFar.store("; the report was removed");
    return {" after the report was sent; it was removed", String()};
  }
  return {" after the report was sent; it was not removed", said};
}

ReportFate::Settled ReportFate::DescribeUnsettled(std::chrono::seconds patience)
{
  if (IsSendUnderWay())
    return {"; the crash server had not answered within " + Seconds(patience) + ", so the report was kept", String()};
  const std::string removal = "the report's removal did not finish within " + Seconds(patience);
  if (m_bTaken.load())
    return {" after the report was sent; " + removal + ", so it may stay and be sent again", String()};
  return {"; " + removal, String()};
}

} // namespace UI
