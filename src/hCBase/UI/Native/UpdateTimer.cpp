#include "UI/Native/UpdateTimer.h"

#include "UI/Canvas.h"
#include "UI/CanvasUICodeToken.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Native/CodeTokenBracket.h"

#include <glib.h>

namespace UI {

struct UpdateTimer::Source
{
  GSource source;
  UpdateTimer* pTimer;
};

UpdateTimer::UpdateTimer(Native::HostWindow* owner, int intervalMs)
  : m_pHostWindow(owner)
  , m_nIntervalMs(intervalMs)
{
}

UpdateTimer::~UpdateTimer()
{
  Stop();
}

void UpdateTimer::SetCodeToken(boost::shared_ptr<CanvasUICodeToken> token)
{
  m_pToken = std::move(token);
}

void UpdateTimer::Start()
{
  if (m_bRunning)
    return;
  m_bRunning = true;
  Schedule();
}

void UpdateTimer::Stop()
{
  if (!m_bRunning)
    return;
  m_bRunning = false;
  Unschedule();
}

void UpdateTimer::SetInterval(int intervalMs)
{
  if (intervalMs == m_nIntervalMs)
    return;
  m_nIntervalMs = intervalMs;
  if (m_bRunning)
  {
    Unschedule();
    Schedule();
  }
}

int64_t UpdateTimer::IntervalUs() const
{
  // A period below 1 ms would make the source ready on every pass of the loop.
  return m_nIntervalMs > 0 ? static_cast<int64_t>(m_nIntervalMs) * 1000 : 1000;
}

void UpdateTimer::Schedule()
{
  static GSourceFuncs funcs = {nullptr, nullptr, reinterpret_cast<gboolean (*)(GSource*, GSourceFunc, gpointer)>(
                                                    &UpdateTimer::Dispatch),
                               nullptr, nullptr, nullptr};
  GSource* source = g_source_new(&funcs, sizeof(Source));
  reinterpret_cast<Source*>(source)->pTimer = this;
  g_source_set_can_recurse(source, TRUE);
  g_source_set_name(source, "UI::UpdateTimer");
  m_nextReadyUs = g_get_monotonic_time();
  g_source_set_ready_time(source, 0);
  g_source_attach(source, nullptr);
  m_timer = source;
}

void UpdateTimer::Unschedule()
{
  if (!m_timer)
    return;
  reinterpret_cast<Source*>(m_timer)->pTimer = nullptr;
  g_source_destroy(m_timer);
  g_source_unref(m_timer);
  m_timer = nullptr;
}

int UpdateTimer::Dispatch(GSource* source, int (*)(void*), void*)
{
  UpdateTimer* pTimer = reinterpret_cast<Source*>(source)->pTimer;
  if (!pTimer)
    return G_SOURCE_CONTINUE;
  // Move the next ready time on before the tick runs: the tick may run a nested loop, in which this
  // source may dispatch again, and it must not find itself still ready.
  const int64_t interval = pTimer->IntervalUs();
  const int64_t now = g_source_get_time(source);
  pTimer->m_nextReadyUs += interval;
  if (pTimer->m_nextReadyUs <= now)
    pTimer->m_nextReadyUs += ((now - pTimer->m_nextReadyUs) / interval + 1) * interval;
  g_source_set_ready_time(source, pTimer->m_nextReadyUs);
  ++pTimer->m_uTicks;
  pTimer->OnTick();
  return G_SOURCE_CONTINUE;
}

void UpdateTimer::OnTick()
{
  const auto pAlive = m_life.Watch();
  Native::CodeTokenBracket bracket(m_pToken);
  Native::HostWindow* pOwner = m_pHostWindow;
  if (!pOwner)
    return;
  pOwner->OnIdleTimer();
  // The hook may have destroyed the owner, and this timer with it.
  if (!*pAlive)
    return;
  if (Frame* pFrame = pOwner->GetFrame())
    if (Canvas* pCanvas = pFrame->GetCanvas())
      pCanvas->OnIdle();
}

} // namespace UI
