#include "Platform/WindowThreadWatch.h"

#include <glib.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace Platform {

struct WindowThreadWatch::Shared
{
  std::mutex mutex;
  std::condition_variable stopped;
  bool bStopped = false;
  bool bTurned = false;
  // Set by LastFor: every tick counts from then on, up to uLastTicks, and Stop no longer ends the watch.
  std::function<void()> onLate;
  unsigned uLastTicks = 0;
  // Set by LastFor until the watching thread starts its first tick of the last ones: the tick under way
  // then counts for nothing.
  bool bRestart = false;
};

WindowThreadWatch::WindowThreadWatch(std::chrono::milliseconds tick, unsigned patience,
                                     std::function<void(const ThreadWait& wait)> onStuck)
  : m_pShared(std::make_shared<Shared>())
{
  const std::shared_ptr<Shared> shared = m_pShared;
  try
  {
    // Made here, on the window's thread, which it looks at; read only by the watching thread.
    auto wait = std::make_shared<ThreadWait>(ThreadWait::CallingThread());
    // The watching thread is never joined: it holds what it shares, and ends at the next tick once
    // stopped.
    std::thread([shared, wait, tick, patience, onStuck] {
      unsigned missed = 0;
      bool last = false;
      std::unique_lock<std::mutex> lock(shared->mutex);
      for (;;)
      {
        const bool woken = shared->stopped.wait_for(
          lock, tick, [&shared] { return (shared->bStopped && !shared->onLate) || shared->bRestart; });
        if (woken && shared->bRestart)
        {
          shared->bRestart = false;
          last = true;
          missed = 0;
          continue;
        }
        if (woken)
          return;
        missed = shared->bTurned && !last ? 0 : missed + 1;
        shared->bTurned = false;
        if (missed < (last ? shared->uLastTicks : patience))
          continue;
        // What it waits in now, for the line.
        wait->Sample();
        // Under the lock: a Stop now waits for the call.
        if (last)
          shared->onLate();
        else
          onStuck(*wait);
        shared->bStopped = true;
        return;
      }
    }).detach();
  }
  catch (const std::system_error&)
  {
    // No thread to spare: nothing is watched.
    return;
  }
  // Twice a tick, so that a loop that turns is seen in every tick.
  const GSourceFunc noteTurn = [](gpointer data) -> gboolean {
    Shared& turned = **static_cast<std::shared_ptr<Shared>*>(data);
    std::lock_guard<std::mutex> guard(turned.mutex);
    turned.bTurned = true;
    return G_SOURCE_CONTINUE;
  };
  const GDestroyNotify forget = [](gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); };
  m_uTimer = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(tick.count() / 2 + 1), noteTurn,
                                new std::shared_ptr<Shared>(shared), forget);
}

WindowThreadWatch::~WindowThreadWatch()
{
  Stop();
}

void WindowThreadWatch::LastFor(unsigned ticks, std::function<void()> onLate)
{
  {
    std::lock_guard<std::mutex> guard(m_pShared->mutex);
    if (m_pShared->bStopped)
      return;
    m_pShared->uLastTicks = ticks;
    m_pShared->onLate = std::move(onLate);
    m_pShared->bRestart = true;
  }
  m_pShared->stopped.notify_all();
  // The loop's turns count no more.
  if (m_uTimer != 0)
    g_source_remove(m_uTimer);
  m_uTimer = 0;
}

void WindowThreadWatch::Stop()
{
  {
    std::lock_guard<std::mutex> guard(m_pShared->mutex);
    m_pShared->bStopped = true;
  }
  m_pShared->stopped.notify_all();
  if (m_uTimer != 0)
    g_source_remove(m_uTimer);
  m_uTimer = 0;
}

} // namespace Platform
