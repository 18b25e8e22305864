#pragma once

#include "CrashReporter/SendObserver.h"

#include "PrintReach.h"

#include <functional>
#include <memory>

namespace hc::test {

// A Send's observer that hands each event to the test's own function, where it set one.
struct SendEvents : Crash::SendObserver
{
  std::function<bool()> m_begin;
  std::function<void(bool taken)> m_ended;
  // whole: the request went out whole; not whole: a redirect sends it out again.
  std::function<void(bool whole)> m_gone;
  // How far the request got, as the exchange ended.
  std::function<void(Platform::RequestReach reach)> m_reach;

  bool BeginSend() override { return !m_begin || m_begin(); }
  void NoteRequestGoneWhole() override { Tell(m_gone, true); }
  void NoteRequestSentAgain() override { Tell(m_gone, false); }
  void NoteRequestEnded(Platform::RequestReach reach) override
  {
    if (m_reach)
      m_reach(reach);
  }
  void NoteSendEnded(bool taken) override { Tell(m_ended, taken); }

private:
  static void Tell(const std::function<void(bool)>& function, bool value)
  {
    if (function)
      function(value);
  }
};

} // namespace hc::test
