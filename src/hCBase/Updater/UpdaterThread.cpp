#include "Updater/UpdaterThread.h"

#include "Network/HTTP.h"
#include "Util/ConfigFile.h"
#include "Util/CriticalSection.h"
#include "Util/Time.h"

namespace Updater {
namespace {

const int kPollMs = 10;
const char* const kVersionListPath = "/products/versions/?v=2";

String PreferenceDomain()
{
  return String("com.%1.%2").Arg(String("Halcyra").ToLower()).Arg(String("Updater").ToLower());
}

} // namespace

UpdaterThread::UpdaterThread(const String& threadName, const char* url, bool doNotRecord, int priority, bool)
  : Util::Thread(threadName, priority)
  , m_url(url)
  , m_bDoNotRecord(doNotRecord)
  , m_pPreferences(std::make_shared<Util::ConfigFile>(PreferenceDomain()))
  , m_pLock(std::make_shared<Atomic::CriticalSection>("UpdaterThread Critical Section"))
{
  if (m_url.IsEmpty())
    m_url = GetDefaultURL();
}

UpdaterThread::~UpdaterThread()
{
  // The run uses every member below; it must be over before the first of them goes.
  RequestStop();
  Join();
}

String UpdaterThread::GetDefaultURL()
{
  String server = Util::ConfigFile(PreferenceDomain()).GetString("UpdateServer", HC_UPDATE_SERVER_DEFAULT);
  if (server.IsEmpty())
    server = HC_UPDATE_SERVER_DEFAULT;
  while (server.EndsWith("/"))
    server = server.Left(server.Length() - 1);
  return server + kVersionListPath;
}

void UpdaterThread::RequestStop()
{
  Atomic::CriticalSection::Locker locker(*m_pLock);
  m_bStopRequested.store(true);
}

bool UpdaterThread::IsStopRequested()
{
  Atomic::CriticalSection::Locker locker(*m_pLock);
  return m_bStopRequested.load();
}

void UpdaterThread::SetResult(bool succeeded, const String& message)
{
  m_bSucceeded = succeeded;
  m_resultMessage = message;
  if (!m_bDoNotRecord)
    m_pPreferences->SetStringForCurrentHost("LastResult", message);
}

bool UpdaterThread::GetUpdates(std::vector<std::shared_ptr<UpdateEntry>>& out)
{
  if (IsRunning() || !m_bSucceeded)
    return false;
  out = m_entries;
  return true;
}

void UpdaterThread::Run()
{
  try
  {
    Check();
  }
  catch (const Network::Exception::ConnectionError& error)
  {
    SetResult(false, String("Connection Error: %1").Arg(error.GetMessage()));
  }
}

void UpdaterThread::Check()
{
  if (!m_bDoNotRecord)
    m_pPreferences->SetInt32ForCurrentHost("LastUpdateCheckTime", int(Util::Time::GetTime()));

  m_pHttp = std::make_shared<Network::Http>();
  m_pHttp->BeginGet(m_url, m_iTimeoutMs);
  while (!m_pHttp->IsDone())
  {
    if (m_bStopRequested.load())
    {
      m_pHttp->Cancel();
      return;
    }
    Util::Thread::Sleep(kPollMs);
  }

  const String error = m_pHttp->GetError();
  if (!error.IsEmpty())
  {
    SetResult(false, error);
    return;
  }
  const String reply = m_pHttp->GetResponseText();
  if (reply.IsEmpty())
  {
    SetResult(false, "Update file empty.");
    return;
  }

  std::vector<String> installed;
  m_pPreferences->GetSubKeys(installed, "InstalledProducts");
  std::vector<String> lines;
  reply.Split('\n', lines);
  for (const String& line : lines)
    ParseLine(line, installed);
  // Once the reply has been read to its end the check counts as done, malformed lines or not.
  SetResult(true, "");
}

void UpdaterThread::ParseLine(const String& rawLine, const std::vector<String>& installed)
{
  // A reply with CR LF line ends must not leave the carriage return in the last field.
  String line = rawLine;
  if (line.EndsWith("\r"))
    line = line.Left(line.Length() - 1);

  std::vector<String> fields;
  line.Split('|', fields);
  if (fields.size() < 3)
  {
    SetResult(false, "Incorrectly formatted version line");
    return;
  }
  for (const String& product : installed)
  {
    if (product != fields[0])
      continue;
    const String installedText =
      m_pPreferences->GetString(String("%1/%2/CurrentVersion").Args({ "InstalledProducts", product }), "");
    const String newText = fields[1];
    const checked_value<float> installedVersion = installedText.ToFloat();
    const checked_value<float> newVersion = newText.ToFloat();
    if (!installedVersion.IsValid() || !newVersion.IsValid())
    {
      SetResult(false,
                String("Incorrectly formatted version for %1 %2 %3").Args({ product, installedText, newText }));
      continue;
    }
    if (!(newVersion.GetValue() > installedVersion.GetValue()))
      continue;
    auto entry = std::make_shared<UpdateEntry>();
    entry->m_product = product;
    entry->m_installedVersion = installedText;
    entry->m_newVersion = newText;
    entry->m_link = fields[2].Replace("\n", "").Replace("\r", "");
    if (fields.size() >= 4)
      fields[3].Split(',', entry->m_productNumbers);
    if (fields.size() >= 5)
      entry->m_edition = fields[4];
    m_entries.push_back(entry);
  }
}

} // namespace Updater
