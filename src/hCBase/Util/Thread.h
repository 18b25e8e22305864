#pragma once

#include "Util/CheckedValue.h"
#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <memory>

namespace Atomic {
class CriticalSection;
}

namespace Util {

// Base of the worker threads. A subclass implements Run; the owner starts a run with Start, polls
// IsRunning and waits with Join. An object may run many times, one run at a time. The owner's
// operations serialise on the thread's own critical section; the worker never takes it.
//
// The base destructor waits for an active run, but by then the subclass's members are gone: a
// subclass whose Run uses its members must stop and join the run before it is destroyed.
class Thread : private noncopyable
{
public:
  enum State
  {
    Idle = 0,
    Starting = 1,
    Running = 2,
    Finished = 3
  };

  // Priorities 0, 1 and 2 lower the worker's scheduling precedence (0 the most); any other value
  // keeps the default.
  Thread(const String& name, int priority);
  virtual ~Thread();

  // Starts a run; an active run is waited for first. When no thread can be created the object
  // stays idle.
  void Start();
  // True when no run is active any more; false when the time-out (milliseconds) ran out first, in
  // which case the run goes on untouched. An absent time-out waits as long as it takes, so Join()
  // always ends with true.
  bool Join(checked_value<unsigned int> timeoutMs = checked_value<unsigned int>());
  bool IsRunning();

  const String& GetName() const { return m_sName; }
  int GetPriority() const { return m_nPriority; }
  const Atomic::CriticalSection& GetCriticalSection() const { return *m_pLock; }

  static pthread_t GetCurrentThreadId();
  static void Sleep(int milliseconds);
  static void Yield();
  static bool IsMainThread();
  // The calling thread's scheduling priority: its nice value under the time-sharing policy, its
  // real-time priority under the round-robin and first-in-first-out policies, absent otherwise.
  // Linux never depresses a thread's priority, so the flag changes nothing.
  static checked_value<int> GetCurrentPriority(bool depressed);
  // Names the calling thread (the system keeps 15 bytes, cut here on a character boundary; text
  // that is not UTF-8 gives an empty name). Does nothing when a thread is given.
  static void SetCurrentThreadName(const String& name,
                                   checked_value<pthread_t> thread = checked_value<pthread_t>());
  // The thread given by pointer: a null pointer names the calling thread.
  static void SetCurrentThreadName(const String& name, std::nullptr_t) { SetCurrentThreadName(name); }
  template <class T>
  static void SetCurrentThreadName(const String& name, T* thread)
  {
    if (!thread)
      SetCurrentThreadName(name);
  }

protected:
  // Called on the worker right after Run has returned.
  virtual void OnRunComplete();
  virtual void Run() = 0;

private:
  static void* ThreadStart(void* argument);
  void ApplyPriority() const;
  void ReapFinished();
  void WaitForRun();

  String m_sName;
  int m_nPriority;
  std::unique_ptr<Atomic::CriticalSection> m_pLock;
  std::atomic<int> m_nState{ Idle };
  pthread_t m_handle{};
  bool m_bHasHandle = false;
};

} // namespace Util
