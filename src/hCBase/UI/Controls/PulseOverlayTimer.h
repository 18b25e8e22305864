#pragma once

#include "UI/Window.h"

#include <cstdint>
#include <vector>

namespace UI {

class PulseOverlayTimerClient;

// One pulse that any number of clients share, so that their overlays fade in step. It cycles through
// four states of 500 ms each on the frame's animator: 1 hold visible (alpha 255), 2 fade out,
// 3 hold hidden (alpha 0), 4 fade in; 0 means stopped. The cycle runs only while clients are
// registered. A client that joins while the others are fading or hidden shows fully until the next
// common fade-out begins. Clients are not owned.
class PulseOverlayTimer : public Window
{
public:
  static constexpr unsigned int kAnimationGroup = 3214783;
  static constexpr int kStateDurationMs = 500;

  struct ClientEntry
  {
    PulseOverlayTimerClient* m_pClient;
    bool m_bJoinedMidCycle;
  };

  PulseOverlayTimer(Frame* frame, Window* parent, const String& name);
  // Stops its own cycle and tells the clients still registered that it is gone.
  ~PulseOverlayTimer() override;

  // Nothing for a client already registered. The first client starts the cycle, hidden or visible.
  void Register(PulseOverlayTimerClient* client, bool startHidden);
  // The last client leaving stops the cycle without completing the running state.
  void Unregister(PulseOverlayTimerClient* client);
  bool IsRegistered(const PulseOverlayTimerClient* client) const;

  int GetClientState(const PulseOverlayTimerClient* client) const;
  // 0 while stopped or disabled.
  uint8_t GetClientAlpha(const PulseOverlayTimerClient* client) const;
  // Switches the pulse itself (not the window's input, which Window::SetEnabled governs): a disabled
  // timer reports every client hidden.
  void SetEnabled(bool enabled);
  bool IsPulseEnabled() const { return m_bPulseEnabled; }
  void NotifyClients();

  int GetState() const { return m_nState; }
  uint8_t GetAlpha() const { return m_uAlpha; }
  size_t GetClientCount() const { return m_clients.size(); }

  // --- Window ---
  void OnAnimatedValueChanged() override;

  bool m_bPulseEnabled = true;
  std::vector<ClientEntry> m_clients;
  int m_nState = 0;
  uint8_t m_uAlpha = 0;

private:
  void SetState(int state);
  void StartStateAnimation(float from, float to, int next);
  void StopAnimation();
  void NotifyClient(const ClientEntry& entry);
  const ClientEntry* FindEntry(const PulseOverlayTimerClient* client) const;
};

} // namespace UI
