#pragma once

#include "CrashReporter/UploadAnswerSink.h"
#include "Platform/UrlConnection.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <glib.h>

namespace Crash {

// One upload's exchange, run on a thread of its own with a GLib main context of its own, so that its
// answer is taken in whatever the window's thread does meanwhile: held in a library, inside the handler
// of a display that went away, or long gone past its loop. The outcome is told twice: at once, on that
// thread, to the Send's observer (the owner of what becomes of the report), as soon as the answer shows
// the report taken and again when the exchange ends; then, through the main thread's context, to the
// finish callback, unless the exchange was cancelled by then. Only that thread touches the exchange and
// its connection: an end that gives up on it asks that thread to stop it (StopEverySend).
class UploadTransfer : public UploadAnswerSink, public std::enable_shared_from_this<UploadTransfer>
{
public:
  // On the main thread: 0 and the identifier from the answer (null when it held none, with the words that say
  // why when its answer broke off), or 1 and the sentence that says why the upload failed.
  using Finish = std::function<void(int code, const String& crashID, const String& message)>;

  // observer: told on the exchange's thread (may be null).
  UploadTransfer(int timeoutSeconds, int timeLimitSeconds, std::shared_ptr<SendObserver> observer, Finish finish);
  ~UploadTransfer() override;

  // Sets the request up on the calling thread and hands it to a thread of its own, once the observer let
  // the Send begin (SendObserver::BeginSend). False when it could not be set up, the observer refused it
  // (IsRefusedAsTheRunEnds), or no thread could be made: then nothing was sent, and nothing is told.
  bool Start(Platform::UrlRequest request);
  // Start refused the Send: the run's end had begun.
  bool IsRefusedAsTheRunEnds() const;
  // Main thread: no finish is told once this has returned; the exchange ends on its own thread, without
  // anyone waiting for it.
  void Cancel();

  void OnUploadFinished(const std::string& body) override;
  void OnUploadFailed(const String& message) override;
  void OnUploadTakenWithoutIdentifier(const String& words) override;
  int GetTimeoutSeconds() const override { return m_iTimeoutSeconds; }
  int GetTimeLimitSeconds() const override { return m_iTimeLimitSeconds; }

  // Waits at most milliseconds for every exchange's thread to end; true when none is left. The program's
  // end asks it, so that no exchange runs into the libraries' exit-time cleanup.
  static bool WaitForAllEnded(int milliseconds);
  // Any thread, as an end gives up on the Sends under way: asks each exchange's own thread to stop it,
  // whatever it sent, its connection reset with whatever it had not sent, and waits for their word, at most
  // patience of the time the process ran. Each stop writes its exchange's last word (SendWord: the one told
  // already, when the exchange ended first), which says whether its request may have reached its server.
  // True when every exchange answered in time, or none was under way; false when one did not (its word is
  // then not written: the process's end still resets its connection).
  static bool StopEverySend(std::chrono::milliseconds patience);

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

  struct StopAsk;

  void Run();
  // On the exchange's thread, once its loop ended: stops the exchange, and answers whoever asked.
  void AnswerStop();
  // Any thread: the ask is answered now, when the exchange was stopped already, or by its thread.
  void AskToStop(const std::shared_ptr<StopAsk>& ask);
  void Tell(int code, const String& crashID, const String& message);
  static gboolean TellMainThread(gpointer data);
  static void LetGoOfTelling(gpointer data);

  const int m_iTimeoutSeconds;
  const int m_iTimeLimitSeconds;
  const Finish m_finish;
  GMainContext* m_pContext = nullptr;
  std::unique_ptr<Platform::UrlConnectionDelegate> m_pDelegate;
  std::unique_ptr<Platform::UrlConnection> m_pConnection;
  std::atomic<bool> m_bEnded{false};
  // Read on the main thread only, where Cancel sets it.
  bool m_bCancelled = false;
  // Set and read on the thread that starts the transfer.
  bool m_bRefusedAsTheRunEnds = false;
  std::atomic<bool> m_bCancelRequested{false};
  std::atomic<bool> m_bStopRequested{false};
  // Who asked the exchange to stop, and whether its thread stopped it (the stop's answer is in the Send's
  // word).
  std::mutex m_stopLock;
  std::vector<std::shared_ptr<StopAsk>> m_stopAsks;
  bool m_bStopped = false;
  // Its thread has begun the exchange: until then a stop needs no word from it.
  bool m_bRunning = false;
  std::mutex m_toldLock;
  Told m_told;
  std::shared_ptr<UploadTransfer> m_pHeldForTelling;
};

} // namespace Crash
