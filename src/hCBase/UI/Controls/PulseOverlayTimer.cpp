#include "UI/Controls/PulseOverlayTimer.h"

#include "UI/AnimationHandler.h"
#include "UI/Controls/PulseOverlayTimerClient.h"
#include "UI/Frame.h"

#include <algorithm>

namespace UI {

PulseOverlayTimer::PulseOverlayTimer(Frame* frame, Window* parent, const String& name)
  : Window(frame, parent, name)
{
}

PulseOverlayTimer::~PulseOverlayTimer()
{
  StopAnimation();
  // Clients hold a pointer to this timer: each is told to drop it before the memory goes.
  std::vector<ClientEntry> clients;
  clients.swap(m_clients);
  for (const ClientEntry& entry : clients)
    entry.m_pClient->OnPulseOverlayTimerDestroyed(this);
}

const PulseOverlayTimer::ClientEntry* PulseOverlayTimer::FindEntry(const PulseOverlayTimerClient* client) const
{
  for (const ClientEntry& entry : m_clients)
  {
    if (entry.m_pClient == client)
      return &entry;
  }
  return nullptr;
}

bool PulseOverlayTimer::IsRegistered(const PulseOverlayTimerClient* client) const
{
  return FindEntry(client) != nullptr;
}

void PulseOverlayTimer::Register(PulseOverlayTimerClient* client, bool startHidden)
{
  if (client == nullptr || IsRegistered(client))
    return;
  const bool midCycle = !m_clients.empty() && (m_nState == 2 || m_nState == 3 || m_nState == 4);
  m_clients.push_back(ClientEntry{ client, midCycle });
  if (m_clients.size() == 1)
    SetState(startHidden ? 3 : 1);
}

void PulseOverlayTimer::Unregister(PulseOverlayTimerClient* client)
{
  auto found = std::find_if(m_clients.begin(), m_clients.end(),
                            [client](const ClientEntry& entry) { return entry.m_pClient == client; });
  if (found == m_clients.end())
    return;
  m_clients.erase(found);
  if (!m_clients.empty())
    return;
  StopAnimation();
  SetState(0);
}

int PulseOverlayTimer::GetClientState(const PulseOverlayTimerClient* client) const
{
  if (m_nState == 0)
    return 0;
  if (!m_bPulseEnabled)
    return 3;
  const ClientEntry* entry = FindEntry(client);
  if (entry != nullptr && entry->m_bJoinedMidCycle)
    return 1;
  return m_nState;
}

uint8_t PulseOverlayTimer::GetClientAlpha(const PulseOverlayTimerClient* client) const
{
  // A disabled timer answers as its notifications do: hidden.
  if (m_nState == 0 || !m_bPulseEnabled)
    return 0;
  const ClientEntry* entry = FindEntry(client);
  if (entry != nullptr && entry->m_bJoinedMidCycle)
    return 255;
  return m_uAlpha;
}

void PulseOverlayTimer::SetEnabled(bool enabled)
{
  if (enabled == m_bPulseEnabled)
    return;
  m_bPulseEnabled = enabled;
  NotifyClients();
}

void PulseOverlayTimer::NotifyClient(const ClientEntry& entry)
{
  if (!m_bPulseEnabled)
    entry.m_pClient->OnPulseOverlay(3, 0);
  else if (entry.m_bJoinedMidCycle && m_nState != 0)
    entry.m_pClient->OnPulseOverlay(1, 255);
  else
    entry.m_pClient->OnPulseOverlay(m_nState, m_uAlpha);
}

void PulseOverlayTimer::NotifyClients()
{
  // A client may register or unregister others (or itself) from its notification: the walk goes over
  // a snapshot and skips whoever has left meanwhile.
  const std::vector<ClientEntry> snapshot = m_clients;
  for (const ClientEntry& noted : snapshot)
  {
    const ClientEntry* entry = FindEntry(noted.m_pClient);
    if (entry != nullptr)
      NotifyClient(*entry);
  }
}

void PulseOverlayTimer::StopAnimation()
{
  // Only this timer's own animation goes: other timers of the frame share the group key.
  AnimationHandler* animator = m_pFrame != nullptr ? m_pFrame->GetAnimator() : nullptr;
  if (animator != nullptr)
    animator->RemoveWindow(this);
}

void PulseOverlayTimer::StartStateAnimation(float from, float to, int next)
{
  AnimationHandler* animator = m_pFrame != nullptr ? m_pFrame->GetAnimator() : nullptr;
  if (animator == nullptr)
    return;
  // Forced: an animation applied at once (animator switched off) would complete inside this call and
  // enter the next state from there, round the cycle for ever.
  animator->AnimateValue(AnimationHandler::Group(kAnimationGroup), this, kStateDurationMs, from, to,
                         AnimationHandler::AnimationId(),
                         AnimationHandler::OptionalCompletion(AnimationHandler::Completion([this, next]() { SetState(next); })),
                         true);
}

void PulseOverlayTimer::SetState(int state)
{
  if (state == m_nState)
    return;
  m_nState = state;
  if (state > 4 || state < 0)
    return;
  if (state == 2)
  {
    for (ClientEntry& entry : m_clients)
      entry.m_bJoinedMidCycle = false;
  }
  switch (state)
  {
  case 0:
    m_uAlpha = 0;
    break;
  case 1:
    m_uAlpha = 255;
    StartStateAnimation(255.0f, 255.0f, 2);
    break;
  case 2:
    m_uAlpha = 255;
    StartStateAnimation(255.0f, 0.0f, 3);
    break;
  case 3:
    m_uAlpha = 0;
    StartStateAnimation(0.0f, 0.0f, 4);
    break;
  case 4:
    m_uAlpha = 0;
    StartStateAnimation(0.0f, 255.0f, 1);
    break;
  }
  NotifyClients();
}

void PulseOverlayTimer::OnAnimatedValueChanged()
{
  const float value = m_fAnimatedValue;
  const float rounded = value >= 0.0f ? value + 0.5f : value - 0.5f;
  const int alpha = static_cast<int>(rounded);
  m_uAlpha = static_cast<uint8_t>(std::min(255, std::max(0, alpha)));
  NotifyClients();
}

} // namespace UI
