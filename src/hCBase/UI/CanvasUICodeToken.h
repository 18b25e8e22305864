#pragma once

#include <cstdint>

namespace UI {

// A use-counted bracket around every entry into user-interface code from the native layer (window and
// view callbacks, the idle timer). Only the outermost bracket calls the hooks, so nested entries only
// count. The count changes atomically, so brackets may be entered on any thread; a hook runs on the
// thread that made the transition.
class CanvasUICodeToken
{
public:
  CanvasUICodeToken() = default;
  virtual ~CanvasUICodeToken();

  // An integer of the platform's own meaning; nothing in the framework asks for it.
  virtual int GetPlatformValue() = 0;
  // Called on the transition from idle (0) to in use (1).
  virtual void OnFirstEnter() = 0;
  // Called on the transition from in use (1) back to idle (0).
  virtual void OnLastLeave() = 0;

  void Enter();
  // A Leave without its Enter drives the count below zero; no hook runs then.
  void Leave();

  int32_t GetUseCount() const;

  CanvasUICodeToken(const CanvasUICodeToken&) = delete;
  CanvasUICodeToken& operator=(const CanvasUICodeToken&) = delete;

protected:
  volatile int32_t m_nUseCount = 0;
};

} // namespace UI
