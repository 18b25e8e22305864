#pragma once

#include "UI/LifeFlag.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>

typedef struct _GSource GSource;

namespace UI {

class CanvasUICodeToken;

namespace Native {
class HostWindow;
}

// The repeating idle tick of a host window: the host's idle hook, then the canvas's idle step, inside
// the canvas's code token. It is one GLib source on the default main context, allowed to recurse, so
// it keeps ticking inside every nested loop (message boxes, menus, the dialog shell). Each tick first
// moves its next ready time on by whole intervals, so a nested loop run from inside a tick sees the
// next tick one interval later instead of spinning on it.
class UpdateTimer
{
public:
  UpdateTimer(Native::HostWindow* owner, int intervalMs);
  ~UpdateTimer();
  UpdateTimer(const UpdateTimer&) = delete;
  UpdateTimer& operator=(const UpdateTimer&) = delete;

  void SetCodeToken(boost::shared_ptr<CanvasUICodeToken> token);

  // The first tick comes on the main loop's next pass, without waiting one interval.
  void Start();
  void Stop();
  // Keeps the timer running with the new period; while stopped only stores it for the next Start.
  void SetInterval(int intervalMs);

  // One tick (the source calls it; tests may too).
  void OnTick();

  bool IsRunning() const { return m_bRunning; }
  int GetInterval() const { return m_nIntervalMs; }
  // How many ticks the source has run, nested ones included (diagnostics and tests).
  unsigned long GetTickCount() const { return m_uTicks; }

private:
  struct Source;
  static int Dispatch(GSource* source, int (*callback)(void*), void* userData);
  void Schedule();
  void Unschedule();
  int64_t IntervalUs() const;

  Native::HostWindow* m_pHostWindow;
  boost::shared_ptr<CanvasUICodeToken> m_pToken;
  int m_nIntervalMs;
  bool m_bRunning = false;
  GSource* m_timer = nullptr;
  int64_t m_nextReadyUs = 0;
  unsigned long m_uTicks = 0;
  // A tick whose hook deleted the owner (and with it this timer) ends without touching either.
  LifeFlag m_life;
};

} // namespace UI
