#pragma once

#include "Util/Noncopyable.h"

#include <chrono>
#include <functional>
#include <memory>

namespace Util {

// A call run on a thread of its own, waited for at most as long as the caller likes. Whatever may hold
// a call for good (a file system that hangs, a lock another process keeps, a desktop that never
// answers) is run this way, so that the caller is never held past its own bound. The thread is never
// joined: a call given up on goes on to its end, and everything it uses (the callable and what it
// captured, the result's place) stays alive until then, whoever gave up on it and whatever ended
// meanwhile. The caller's own locals must therefore reach the call only through what it captures by
// value (shared pointers), never by reference.
class AsideCall : private noncopyable
{
public:
  AsideCall();
  ~AsideCall();

  // Starts call on a new thread. False when the system gives no thread (the process's thread limit):
  // the call has not run and never will, and GetStartError tells why; the caller decides whether to
  // run it where it is or to do without.
  bool Start(std::function<void()> call);
  // The same, the thread named first (at most 15 bytes, as the system keeps): Start returns once the
  // thread bears its name, so that whoever looks at the process from then on (a debugger, /proc) sees it.
  bool Start(std::function<void()> call, const char* name);
  int GetStartError() const { return m_iStartError; }

  // Whether threads more can run beside the process's own at this moment: starts them, each held until
  // the last one is there, then lets them end. False, with the system's reason in error, when the system
  // gives fewer (the process's thread limit, its user's process limit). A program whose libraries end it
  // when they cannot start a thread of theirs (GLib, the C++ library's threads) asks this at its start
  // for as many as it runs at once, so that it can end with a line instead.
  static bool HasRoomFor(unsigned threads, int& error);

  // True once the call has returned, waiting at most until then for it.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) const;
  bool WaitFor(std::chrono::milliseconds most) const;
  bool HasEnded() const;

private:
  struct Shared;
  std::shared_ptr<Shared> m_pShared;
  int m_iStartError = 0;
};

// An AsideCall whose call answers a value, handed over once the call has ended.
template <typename Result>
class AsideCallOf : private noncopyable
{
public:
  bool Start(std::function<Result()> call)
  {
    const std::shared_ptr<Result> place = m_pResult;
    return m_call.Start([place, call = std::move(call)] { *place = call(); });
  }
  int GetStartError() const { return m_call.GetStartError(); }
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) const { return m_call.WaitUntil(deadline); }
  bool WaitFor(std::chrono::milliseconds most) const { return m_call.WaitFor(most); }
  bool HasEnded() const { return m_call.HasEnded(); }
  // The call's answer once it has ended; otherwise fallback, and the answer, should it come, is dropped.
  Result TakeResult(Result fallback = Result())
  {
    return m_call.HasEnded() ? std::move(*m_pResult) : std::move(fallback);
  }

private:
  AsideCall m_call;
  std::shared_ptr<Result> m_pResult = std::make_shared<Result>();
};

} // namespace Util
