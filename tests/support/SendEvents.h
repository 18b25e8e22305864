#pragma once

#include "CrashReporter/SendObserver.h"

#include "PrintReach.h"

#include <functional>
#include <memory>
#include <mutex>

namespace hc::test {

// A Send's observer that hands each event to the test's own function, where it set one, and keeps the
// Send's word to read.
struct SendEvents : Crash::SendObserver
{
  std::function<bool()> m_begin;
  std::function<bool()> m_onward;
  std::function<void(bool taken)> m_ended;

  bool BeginSend(std::shared_ptr<const Crash::SendWord> word) override
  {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_pWord = std::move(word);
    }
    return !m_begin || m_begin();
  }
  bool MaySendOnward() override { return !m_onward || m_onward(); }
  void NoteSendEnded(bool taken) override
  {
    if (m_ended)
      m_ended(taken);
  }
  // What the Send's word says now; nothing before a Send began.
  Crash::SendWord::Seen GetWord() const
  {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pWord ? m_pWord->Get() : Crash::SendWord::Seen();
  }

private:
  mutable std::mutex m_lock;
  std::shared_ptr<const Crash::SendWord> m_pWord;
};

} // namespace hc::test
