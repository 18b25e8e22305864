#pragma once

#include <cstdint>

namespace UI {

class PulseOverlayTimer;

// What a pulse timer drives: on/off buttons and check boxes whose overlays fade in step.
class PulseOverlayTimerClient
{
public:
  virtual ~PulseOverlayTimerClient() = default;

  // Called by the timer whenever its state or alpha changes.
  virtual void OnPulseOverlay(int state, uint8_t alpha) = 0;
  // Called by a timer that is being destroyed while the client is still registered with it: the client
  // must forget the timer (it no longer exists) and its registration.
  virtual void OnPulseOverlayTimerDestroyed(PulseOverlayTimer* timer) = 0;
};

} // namespace UI
