#include "CrashReporter/UploadTransfer.h"

#include "CrashReporter/CrashReportUploader.h"
#include "CrashReporter/UploadDelegate.h"
#include "Util/AsideCall.h"

#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace Crash {
namespace {

// The exchanges whose thread has not ended yet.
struct Running
{
  std::mutex m_lock;
  std::condition_variable m_changed;
  unsigned m_uCount = 0;
};

Running& RunningExchanges()
{
  // Never destroyed: an exchange's thread may end while the process ends.
  static Running* const running = new Running;
  return *running;
}

void CountRunning(int change)
{
  Running& running = RunningExchanges();
  {
    std::lock_guard<std::mutex> guard(running.m_lock);
    running.m_uCount = static_cast<unsigned>(static_cast<int>(running.m_uCount) + change);
  }
  running.m_changed.notify_all();
}

std::string Bytes(const String& text)
{
  return std::string(text.c_str(), text.Length());
}

} // namespace

UploadTransfer::UploadTransfer(int timeoutSeconds, int timeLimitSeconds, AnswerHook hook,
                               std::function<void(bool whole)> gone, Finish finish)
  : m_iTimeoutSeconds(timeoutSeconds)
  , m_iTimeLimitSeconds(timeLimitSeconds)
  , m_hook(std::move(hook))
  , m_gone(std::move(gone))
  , m_finish(std::move(finish))
  , m_pContext(g_main_context_new())
{
}

UploadTransfer::~UploadTransfer()
{
  m_pConnection.reset();
  m_pDelegate.reset();
  g_main_context_unref(m_pContext);
}

bool UploadTransfer::Start(Platform::UrlRequest request)
{
  if (m_pConnection)
    return false;
  // Set up here, so that a request that cannot be is known at once; its sources go to the exchange's own
  // context, which its thread then takes over.
  g_main_context_push_thread_default(m_pContext);
  m_pDelegate = std::make_unique<UploadDelegate>(this);
  m_pConnection = std::make_unique<Platform::UrlConnection>(std::move(request), m_pDelegate.get());
  const bool prepared = m_pConnection->Start();
  g_main_context_pop_thread_default(m_pContext);
  if (!prepared)
  {
    m_pConnection.reset();
    return false;
  }
  const std::shared_ptr<UploadTransfer> self = shared_from_this();
  CountRunning(+1);
  Util::AsideCall thread;
  if (thread.Start(
        [self] {
          self->Run();
          CountRunning(-1);
        },
        "hc-upload"))
    return true;
  CountRunning(-1);
  m_pConnection.reset();
  return false;
}

void UploadTransfer::Run()
{
  g_main_context_push_thread_default(m_pContext);
  while (!m_bEnded.load() && !m_bCancelRequested.load())
    g_main_context_iteration(m_pContext, TRUE);
  // Gone on the thread that ran it, a transfer cancelled included.
  m_pConnection.reset();
  m_pDelegate.reset();
  g_main_context_pop_thread_default(m_pContext);
}

void UploadTransfer::Cancel()
{
  m_bCancelled = true;
  m_bCancelRequested.store(true);
  g_main_context_wakeup(m_pContext);
}

void UploadTransfer::OnUploadFinished(const std::string& body)
{
  Tell(0, CrashReportUploader::CrashIDFrom(body), String());
}

void UploadTransfer::OnUploadFailed(const String& message)
{
  Tell(1, String(), message);
}

void UploadTransfer::OnReportTaken()
{
  if (m_hook)
    m_hook(true);
}

void UploadTransfer::OnRequestGone(bool whole)
{
  if (m_gone)
    m_gone(whole);
}

void UploadTransfer::Tell(int code, const String& crashID, const String& message)
{
  m_bEnded.store(true);
  if (m_hook)
    m_hook(code == 0);
  {
    std::lock_guard<std::mutex> guard(m_toldLock);
    m_told.m_iCode = code;
    m_told.m_bHasID = !crashID.IsNull();
    m_told.m_crashID = Bytes(crashID);
    m_told.m_bHasMessage = !message.IsNull();
    m_told.m_message = Bytes(message);
    // Held until the main thread has been told, or its loop let the telling go.
    m_pHeldForTelling = shared_from_this();
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, &UploadTransfer::TellMainThread, this, &UploadTransfer::LetGoOfTelling);
}

gboolean UploadTransfer::TellMainThread(gpointer data)
{
  UploadTransfer& transfer = *static_cast<UploadTransfer*>(data);
  std::unique_lock<std::mutex> lock(transfer.m_toldLock);
  const Told told = transfer.m_told;
  lock.unlock();
  if (!transfer.m_bCancelled && transfer.m_finish)
    transfer.m_finish(told.m_iCode,
                      told.m_bHasID ? String(told.m_crashID.data(), told.m_crashID.size()) : String(),
                      told.m_bHasMessage ? String(told.m_message.data(), told.m_message.size()) : String());
  return G_SOURCE_REMOVE;
}

void UploadTransfer::LetGoOfTelling(gpointer data)
{
  UploadTransfer& transfer = *static_cast<UploadTransfer*>(data);
  std::shared_ptr<UploadTransfer> held;
  {
    std::lock_guard<std::mutex> guard(transfer.m_toldLock);
    held = std::move(transfer.m_pHeldForTelling);
  }
  // The last hold may go here, and the transfer with it: outside its own lock.
  held.reset();
}

bool UploadTransfer::WaitForAllEnded(int milliseconds)
{
  Running& running = RunningExchanges();
  std::unique_lock<std::mutex> lock(running.m_lock);
  return running.m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                    [&running] { return running.m_uCount == 0; });
}

} // namespace Crash
