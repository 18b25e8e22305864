#include "CrashReporter/UploadTransfer.h"

#include "CrashReporter/CrashReportUploader.h"
#include "CrashReporter/UploadDelegate.h"
#include "Util/AsideCall.h"
#include "Util/RunningPatience.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace Crash {
namespace {

// The exchanges whose thread has not ended yet.
struct Running
{
  std::mutex m_lock;
  std::condition_variable m_changed;
  unsigned m_uCount = 0;
  std::vector<UploadTransfer*> m_transfers;
};

Running& RunningExchanges()
{
  // Never destroyed: an exchange's thread may end while the process ends.
  static Running* const running = new Running;
  return *running;
}

// The transfer's thread holds it while it is counted.
void CountRunning(UploadTransfer* transfer, bool running)
{
  Running& exchanges = RunningExchanges();
  {
    std::lock_guard<std::mutex> guard(exchanges.m_lock);
    std::vector<UploadTransfer*>& transfers = exchanges.m_transfers;
    if (running)
      transfers.push_back(transfer);
    else
      transfers.erase(std::remove(transfers.begin(), transfers.end(), transfer), transfers.end());
    exchanges.m_uCount = static_cast<unsigned>(transfers.size());
  }
  exchanges.m_changed.notify_all();
}

std::string Bytes(const String& text)
{
  return std::string(text.c_str(), text.Length());
}

} // namespace

// The word of the exchanges an end asked to stop.
struct UploadTransfer::StopAsk
{
  std::mutex m_lock;
  std::condition_variable m_answered;
  size_t m_uWaiting = 0;

  void Answer()
  {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      --m_uWaiting;
    }
    m_answered.notify_all();
  }
};

UploadTransfer::UploadTransfer(int timeoutSeconds, int timeLimitSeconds, std::shared_ptr<SendObserver> observer,
                               Finish finish)
  : m_iTimeoutSeconds(timeoutSeconds)
  , m_iTimeLimitSeconds(timeLimitSeconds)
  , m_finish(std::move(finish))
  , m_pContext(g_main_context_new())
{
  SetObserver(std::move(observer));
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
  // Counted first, so that an end that gives up on the Send from the moment it begins finds the transfer
  // and stops it; the Send begins only now, once it can be stopped, and not at all once the run's end
  // has begun: then nothing ever goes out.
  CountRunning(this, true);
  if (!BeginSend())
  {
    m_bRefusedAsTheRunEnds = true;
    CountRunning(this, false);
    m_pConnection.reset();
    return false;
  }
  const std::shared_ptr<UploadTransfer> self = shared_from_this();
  Util::AsideCall thread;
  if (thread.Start(
        [self] {
          self->Run();
          CountRunning(self.get(), false);
        },
        "hc-upload"))
    return true;
  CountRunning(this, false);
  m_pConnection.reset();
  return false;
}

void UploadTransfer::Run()
{
  g_main_context_push_thread_default(m_pContext);
  bool stopped = false;
  {
    // An end that gave up on the Send before this thread ran has its answer: nothing went out, and nothing
    // will.
    std::lock_guard<std::mutex> guard(m_stopLock);
    stopped = m_bStopped;
    m_bRunning = true;
  }
  while (!stopped && !m_bEnded.load() && !m_bCancelRequested.load() && !m_bStopRequested.load())
    g_main_context_iteration(m_pContext, TRUE);
  if (!stopped)
    AnswerStop();
  // The Send's end is told whichever way the exchange ended, stopped or cancelled before any answer too
  // (before this thread ran, even): an end that waits for it does not wait its whole patience.
  if (!m_bEnded.load())
    NoteSendStopped();
  // Gone on the thread that ran it, a transfer cancelled included.
  m_pConnection.reset();
  m_pDelegate.reset();
  g_main_context_pop_thread_default(m_pContext);
}

void UploadTransfer::AnswerStop()
{
  // Stopped before the connection goes, while its socket can still say what it holds; the stop's answer is
  // the exchange's last word (the one it told already, when it ended first).
  if (m_pConnection)
    OnRequestEnded(m_pConnection->Stop());
  std::vector<std::shared_ptr<StopAsk>> asks;
  {
    std::lock_guard<std::mutex> guard(m_stopLock);
    m_bStopped = true;
    asks.swap(m_stopAsks);
  }
  for (const auto& ask : asks)
    ask->Answer();
}

void UploadTransfer::AskToStop(const std::shared_ptr<StopAsk>& ask)
{
  {
    std::lock_guard<std::mutex> guard(m_stopLock);
    // Its thread has not run yet: the exchange never begins, and nothing of it went out.
    if (!m_bStopped && !m_bRunning)
      m_bStopped = true;
    if (!m_bStopped)
    {
      m_stopAsks.push_back(ask);
      m_bStopRequested.store(true);
      g_main_context_wakeup(m_pContext);
      return;
    }
  }
  ask->Answer();
}

bool UploadTransfer::StopEverySend(std::chrono::milliseconds patience)
{
  std::vector<std::shared_ptr<UploadTransfer>> transfers;
  {
    Running& running = RunningExchanges();
    std::lock_guard<std::mutex> guard(running.m_lock);
    for (UploadTransfer* transfer : running.m_transfers)
      transfers.push_back(transfer->shared_from_this());
  }
  if (transfers.empty())
    return true;
  const auto ask = std::make_shared<StopAsk>();
  ask->m_uWaiting = transfers.size();
  for (const auto& transfer : transfers)
    transfer->AskToStop(ask);
  return Util::WaitRunning(patience, [&ask](std::chrono::milliseconds step) {
    std::unique_lock<std::mutex> lock(ask->m_lock);
    return ask->m_answered.wait_for(lock, step, [&ask] { return ask->m_uWaiting == 0; });
  });
}

bool UploadTransfer::IsRefusedAsTheRunEnds() const
{
  return m_bRefusedAsTheRunEnds;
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

void UploadTransfer::OnUploadTakenWithoutIdentifier(const String& words)
{
  Tell(0, String(), words);
}

void UploadTransfer::Tell(int code, const String& crashID, const String& message)
{
  m_bEnded.store(true);
  NoteSendEnded(code == 0);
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
