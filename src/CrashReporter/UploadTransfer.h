#pragma once

#include "CrashReporter/UploadAnswerSink.h"
#include "Platform/UrlConnection.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <glib.h>

namespace Crash {

// One upload's exchange, run on a thread of its own with a GLib main context of its own, so that its
// answer is taken in whatever the window's thread does meanwhile: held in a library, inside the handler
// of a display that went away, or long gone past its loop. The outcome is told twice: at once, on that
// thread, to the answer hook (the owner of what becomes of the report), as soon as the answer shows the
// report taken and again when the exchange ends; then, through the main thread's context, to the finish
// callback, unless the exchange was cancelled by then.
class UploadTransfer : public UploadAnswerSink, public std::enable_shared_from_this<UploadTransfer>
{
public:
  // On the exchange's thread: taken when the crash server took the report (a 2xx answer).
  using AnswerHook = std::function<void(bool taken)>;
  // On the main thread: 0 and the identifier from the answer (null when it held none), or 1 and the
  // sentence that says why the upload failed.
  using Finish = std::function<void(int code, const String& crashID, const String& message)>;

  // gone: on the exchange's thread, once the request has gone out whole, and not whole when a redirect
  // sends it out again.
  UploadTransfer(int timeoutSeconds, int timeLimitSeconds, AnswerHook hook, std::function<void(bool whole)> gone,
                 Finish finish);
  ~UploadTransfer() override;

  // Sets the request up on the calling thread and hands it to a thread of its own. False when it could
  // not be set up, or no thread could be made: then nothing was sent, and nothing is told.
  bool Start(Platform::UrlRequest request);
  // Main thread: no finish is told once this has returned; the exchange ends on its own thread, without
  // anyone waiting for it.
  void Cancel();

  void OnUploadFinished(const std::string& body) override;
  void OnUploadFailed(const String& message) override;
  void OnReportTaken() override;
  void OnRequestGone(bool whole) override;
  int GetTimeoutSeconds() const override { return m_iTimeoutSeconds; }
  int GetTimeLimitSeconds() const override { return m_iTimeLimitSeconds; }

  // Waits at most milliseconds for every exchange's thread to end; true when none is left. The program's
  // end asks it, so that no exchange runs into the libraries' exit-time cleanup.
  static bool WaitForAllEnded(int milliseconds);

private:
  // What is told to the main thread: written on the exchange's thread, read on the main one, as plain
  // bytes, so that nothing shared crosses between the two. It lives in the transfer, which the main
  // thread made, and is guarded by a lock of its own: GLib's queue orders the hand-over as well, but not in
  // a way the thread checker sees.
  struct Told
  {
    int m_iCode = 0;
    bool m_bHasID = false;
    std::string m_crashID;
    bool m_bHasMessage = false;
    std::string m_message;
  };

  void Run();
  void Tell(int code, const String& crashID, const String& message);
  static gboolean TellMainThread(gpointer data);
  static void LetGoOfTelling(gpointer data);

  const int m_iTimeoutSeconds;
  const int m_iTimeLimitSeconds;
  const AnswerHook m_hook;
  const std::function<void(bool whole)> m_gone;
  const Finish m_finish;
  GMainContext* m_pContext = nullptr;
  std::unique_ptr<Platform::UrlConnectionDelegate> m_pDelegate;
  std::unique_ptr<Platform::UrlConnection> m_pConnection;
  std::atomic<bool> m_bEnded{false};
  // Read on the main thread only, where Cancel sets it.
  bool m_bCancelled = false;
  std::atomic<bool> m_bCancelRequested{false};
  std::mutex m_toldLock;
  Told m_told;
  std::shared_ptr<UploadTransfer> m_pHeldForTelling;
};

} // namespace Crash
