#pragma once

#include "Util/CriticalSection.h"

#include <type_traits>
#include <utility>

namespace Atomic {

// Holds a value that every access reaches under a critical section: a call made through the holder
// runs under the lock for the one full expression, while a value copied out of it is used without.
// Without a critical section accesses take no lock.
template <class T>
class LockOnAccessInstance
{
public:
  class Access
  {
  public:
    Access(T& instance, CriticalSection* lock)
      : m_instance(instance)
      , m_pLock(lock)
    {
      if (m_pLock)
        m_pLock->Lock();
    }
    ~Access()
    {
      if (m_pLock)
        m_pLock->Unlock();
    }
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;

    // A held handle (a pointer) is reached through directly: holder->member uses the handle.
    auto operator->() const
    {
      if constexpr (std::is_pointer<T>::value)
        return m_instance;
      else
        return &m_instance;
    }
    T& operator*() const { return m_instance; }
    operator T&() const { return m_instance; }

  private:
    T& m_instance;
    CriticalSection* m_pLock;
  };

  LockOnAccessInstance(T instance, CriticalSection* lock)
    : m_instance(std::move(instance))
    , m_pLock(lock)
  {
  }
  virtual ~LockOnAccessInstance() = default;

  LockOnAccessInstance(const LockOnAccessInstance&) = delete;
  LockOnAccessInstance& operator=(const LockOnAccessInstance&) = delete;

  // The temporary Access lives to the end of the full expression, and with it the lock.
  Access operator->() { return Access(m_instance, m_pLock); }
  Access operator*() { return Access(m_instance, m_pLock); }

  CriticalSection* GetCriticalSection() const { return m_pLock; }

private:
  T m_instance;
  CriticalSection* m_pLock;
};

} // namespace Atomic
