#include "UI/Controls/PressRepeatTimer.h"

#include "UI/Frame.h"
#include "UI/Window.h"

namespace UI {

PressRepeatTimer::PressRepeatTimer(Window* owner)
  : m_pOwner(owner)
{
}

PressRepeatTimer::~PressRepeatTimer()
{
  Stop();
}

void PressRepeatTimer::Start(int delayMs, int intervalMs)
{
  Stop();
  Frame* frame = m_pOwner->GetFrame();
  if (!frame)
    return;
  m_nIntervalMs = intervalMs;
  m_bDelaying = true;
  m_timer = frame->AddTimer(m_pOwner, delayMs, true);
}

PressRepeatTimer::Tick PressRepeatTimer::OnTimer(int timerId)
{
  if (!m_timer.IsValid() || timerId != m_timer.GetValue())
    return Tick::Other;
  if (!m_bDelaying)
    return Tick::Interval;
  // The frame removes the one-shot delay once this tick returns.
  m_bDelaying = false;
  m_timer.Reset();
  if (Frame* frame = m_pOwner->GetFrame())
    m_timer = frame->AddTimer(m_pOwner, m_nIntervalMs, false);
  return Tick::DelayOver;
}

void PressRepeatTimer::Stop()
{
  if (!m_timer.IsValid())
    return;
  const int id = m_timer.GetValue();
  m_timer.Reset();
  m_bDelaying = false;
  Frame* frame = m_pOwner->GetFrame();
  if (!frame)
    return;
  // An id the frame has given to another window since is not this repeat's to remove.
  for (const Frame::TimerInfo& timer : frame->GetTimers())
  {
    if (timer.m_nID == id && timer.m_pWindow == m_pOwner)
    {
      frame->RemoveTimer(id);
      return;
    }
  }
}

} // namespace UI
