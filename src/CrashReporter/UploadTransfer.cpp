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

// What is told to the main thread: made on the exchange's thread, read on the main one. Plain bytes, so
// that nothing shared crosses between the two.
struct Told
{
  std::shared_ptr<UploadTransfer> m_pTransfer;
  int m_iCode = 0;
  bool m_bHasID = false;
  std::string m_crashID;
  bool m_bHasMessage = false;
  std::string m_message;
};

std::string Bytes(const String& text)
{
  return std::string(text.c_str(), text.Length());
}

} // namespace

UploadTransfer::UploadTransfer(int timeoutSeconds, int timeLimitSeconds, AnswerHook hook, Finish finish)
  : m_iTimeoutSeconds(timeoutSeconds)
  , m_iTimeLimitSeconds(timeLimitSeconds)
  , m_hook(std::move(hook))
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

void UploadTransfer::Tell(int code, const String& crashID, const String& message)
{
  m_bEnded.store(true);
  if (m_hook)
    m_hook(code == 0);
  auto* told = new Told{shared_from_this(), code, !crashID.IsNull(), Bytes(crashID), !message.IsNull(), Bytes(message)};
  g_idle_add_full(
    G_PRIORITY_DEFAULT,
    [](gpointer data) -> gboolean {
      const Told& outcome = *static_cast<Told*>(data);
      UploadTransfer& transfer = *outcome.m_pTransfer;
      if (!transfer.m_bCancelled && transfer.m_finish)
        transfer.m_finish(outcome.m_iCode,
                          outcome.m_bHasID ? String(outcome.m_crashID.data(), outcome.m_crashID.size()) : String(),
                          outcome.m_bHasMessage ? String(outcome.m_message.data(), outcome.m_message.size())
                                                : String());
      return G_SOURCE_REMOVE;
    },
    told, [](gpointer data) { delete static_cast<Told*>(data); });
}

bool UploadTransfer::WaitForAllEnded(int milliseconds)
{
  Running& running = RunningExchanges();
  std::unique_lock<std::mutex> lock(running.m_lock);
  return running.m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                    [&running] { return running.m_uCount == 0; });
}

} // namespace Crash
