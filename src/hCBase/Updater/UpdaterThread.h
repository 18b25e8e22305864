#pragma once

#include "Updater/UpdateEntry.h"
#include "Util/String.h"
#include "Util/Thread.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Atomic {
class CriticalSection;
}

namespace Network {
class Http;
}

namespace Util {
class ConfigFile;
}

namespace Updater {

// Asks the update server once which versions of the maker's products are current and keeps an
// UpdateEntry for every installed product (the sub-keys of "InstalledProducts" in the preference
// domain 'com.halcyra.updater') that has a newer one. Start it with Util::Thread::Start, poll
// Util::Thread::IsRunning, and take the entries with GetUpdates once it has ended.
class UpdaterThread : public Util::Thread
{
public:
  static constexpr int kDefaultTimeoutMs = 60000;

  // A null or empty url means the version list of the configured update server (GetDefaultURL).
  // When doNotRecord is set nothing is written to the preferences. The last flag is accepted for
  // callers that pass it and changes nothing.
  UpdaterThread(const String& threadName, const char* url, bool doNotRecord, int priority, bool reserved = false);
  // Stops a running check and waits for it before anything is freed.
  ~UpdaterThread() override;

  // Asks the check to stop and frees it once its run has ended, without waiting here: for an owner on
  // the window's thread, which never waits for the network. The run may outlive the call by as long as
  // cancelling its request takes.
  static void Release(std::unique_ptr<UpdaterThread> thread);
  // Waits at most milliseconds for every released check to be freed; true when none is left. A
  // process must not run its exit-time cleanup under a check that still runs: when this answers
  // false, it ends without that cleanup.
  static bool WaitForReleased(int milliseconds);

  // The version list on the update server: the preference "UpdateServer" of the updater's domain,
  // or the address built in (HC_UPDATE_SERVER_DEFAULT), followed by "/products/versions/?v=2".
  static String GetDefaultURL();

  // How long a check waits for the server; set it before Start.
  void SetTimeout(int timeoutMs) { m_iTimeoutMs = timeoutMs; }
  const String& GetURL() const { return m_url; }

  // Asks a running check to end soon (it also cancels the request); does not wait.
  void RequestStop();
  bool IsStopRequested();

  void SetResult(bool succeeded, const String& message);
  const String& GetResultMessage() const { return m_resultMessage; }

  // False while the check runs or when its last run failed; otherwise out becomes the entries
  // (sharing them), in the order of the server's reply.
  bool GetUpdates(std::vector<std::shared_ptr<UpdateEntry>>& out);

protected:
  void Run() override;

private:
  void Check();

  String m_url;
  std::atomic<bool> m_bStopRequested{false};
  bool m_bSucceeded = true;
  bool m_bDoNotRecord;
  String m_resultMessage;
  std::shared_ptr<Network::Http> m_pHttp;
  std::shared_ptr<Util::ConfigFile> m_pPreferences;
  std::shared_ptr<Atomic::CriticalSection> m_pLock;
  std::vector<std::shared_ptr<UpdateEntry>> m_entries;
  int m_iTimeoutMs = kDefaultTimeoutMs;
};

} // namespace Updater
