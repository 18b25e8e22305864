#pragma once

#include "Util/String.h"

#include <pthread.h>

namespace Atomic {

// A named recursive mutex: the thread that holds it may lock it again and must unlock it as often.
// The name only identifies it when debugging. Pair Lock and Unlock in one scope through
// CriticalSection::Locker so that an exception also unlocks.
class CriticalSection
{
public:
  explicit CriticalSection(const String& name);
  // Must not be held when destroyed.
  ~CriticalSection();

  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Lock();
  void Unlock();
  // True when taken (also when the calling thread already held it; that needs its own Unlock).
  bool TryLock();

  pthread_mutex_t* GetHandle() const { return m_pMutex; }
  const String& GetName() const { return m_sName; }

  // Holds a critical section for the lifetime of a scope.
  class Locker
  {
  public:
    explicit Locker(CriticalSection& section)
      : m_section(section)
    {
      m_section.Lock();
    }
    ~Locker() { m_section.Unlock(); }

    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

  private:
    CriticalSection& m_section;
  };

private:
  String m_sName;
  pthread_mutex_t* m_pMutex;
};

} // namespace Atomic
