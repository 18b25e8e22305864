#include "Updater/UpdaterThread.h"

#include "Network/HTTP.h"
#include "Updater/VersionList.h"
#include "Util/AsideCall.h"
#include "Util/ConfigFile.h"
#include "Util/CriticalSection.h"
#include "Util/ShownName.h"
#include "Util/Time.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Updater {
namespace {

const int kPollMs = 10;
const char* const kVersionListPath = "/products/versions/?v=2";

// The checks released and not yet freed. Never destroyed: a check may end after the statics are gone.
struct ReleasedChecks
{
  std::mutex mutex;
  std::condition_variable freed;
  int count = 0;
};

ReleasedChecks& Released()
{
  static ReleasedChecks* released = new ReleasedChecks;
  return *released;
}

void Freed()
{
  ReleasedChecks& released = Released();
  std::lock_guard<std::mutex> guard(released.mutex);
  --released.count;
  released.freed.notify_all();
}

String PreferenceDomain()
{
  return String("com.%1.%2").Arg(String("Halcyra").ToLower()).Arg(String("Updater").ToLower());
}

// A check that fails says nothing: the window goes on without a notice. A secure connection that could not
// be made is said, with its cause, as it is no passing fault of the network: a server that is not to be
// trusted, or the user's own SSL_CERT_FILE or SSL_CERT_DIR, which no other word would point to. So is a
// proxy that cannot be reached or that refuses the way to the server (its tunnel refused, or credentials
// asked for), named by its variable: the user's own setting as well.
void SayWhyNotChecked(Network::Http& http)
{
  using Platform::UrlFailure;
  UrlFailure failure = UrlFailure::Other;
  String words;
  if (!http.GetFailure(failure, words))
    return;
  const String why = Util::ShownText(words);
  switch (failure)
  {
    case UrlFailure::UnusableCertificates:
      Util::SayLine("Update check: the update server was not asked, because %s", why.c_str());
      return;
    case UrlFailure::CertificateRefused:
      Util::SayLine("Update check: no secure connection to the update server could be made: its certificate was "
                    "refused (%s)",
                    why.c_str());
      return;
    case UrlFailure::TlsAlert:
      Util::SayLine("Update check: the update server refused the secure connection with the TLS alert \"%s\"",
                    why.c_str());
      return;
    case UrlFailure::Insecure:
      Util::SayLine("Update check: no secure connection to the update server could be made (%s)", why.c_str());
      return;
    case UrlFailure::HandshakeStalled:
    case UrlFailure::TunnelStalled:
    case UrlFailure::TunnelBroken:
      Util::SayLine("Update check: %s", why.c_str());
      return;
    case UrlFailure::ProxyGateway:
      Util::SayLine("Update check: the proxy that the environment names answered with %s, as a proxy or gateway does "
                    "that reached no update server that answered",
                    why.c_str());
      return;
    case UrlFailure::SecureConnectionFailed:
      Util::SayLine("Update check: the secure connection to the update server failed (%s)", why.c_str());
      return;
    case UrlFailure::ProxyInsecure:
    case UrlFailure::ProxyUnreachable:
    case UrlFailure::ProxyFailed:
    case UrlFailure::ProxyAuthentication:
      Util::SayLine("Update check: %s", why.c_str());
      return;
    default:
      return;
  }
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
    SayWhyNotChecked(*m_pHttp);
    SetResult(false, error);
    return;
  }
  const String reply = m_pHttp->GetResponseText();
  if (reply.IsEmpty())
  {
    SetResult(false, "Update file empty.");
    return;
  }

  std::vector<String> names;
  m_pPreferences->GetSubKeys(names, "InstalledProducts");
  std::vector<InstalledProduct> installed;
  for (const String& name : names)
    installed.push_back(
      {name, m_pPreferences->GetString(String("%1/%2/CurrentVersion").Args({"InstalledProducts", name}), "")});
  // A malformed line is noted in passing; a reply of a million malformed lines writes its note once.
  const auto complain = [this](const String& message) {
    if (m_bSucceeded || m_resultMessage != message)
      SetResult(false, message);
  };
  if (!VersionList::Parse(reply.c_str(), reply.Length(), installed, m_bStopRequested, m_entries, complain))
    return;
  // Once the reply has been read to its end the check counts as done, malformed lines or not.
  SetResult(true, "");
}

void UpdaterThread::Release(std::unique_ptr<UpdaterThread> thread)
{
  if (!thread)
    return;
  thread->RequestStop();
  UpdaterThread* running = thread.release();
  {
    ReleasedChecks& released = Released();
    std::lock_guard<std::mutex> guard(released.mutex);
    ++released.count;
  }
  // The destructor joins the run; a thread of its own waits for that, so the owner never does.
  const auto free = [running] {
    delete running;
    Freed();
  };
  Util::AsideCall freeing;
  if (!freeing.Start(free))
    free();
}

bool UpdaterThread::WaitForReleased(int milliseconds)
{
  ReleasedChecks& released = Released();
  std::unique_lock<std::mutex> lock(released.mutex);
  return released.freed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&released] { return released.count == 0; });
}

} // namespace Updater
