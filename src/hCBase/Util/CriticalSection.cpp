/*
 * Locks through a heap-allocated pthread mutex that lives as long as its object; the constructor
 * creates it and the destructor frees it.
 */
#include "Util/CriticalSection.h"

namespace Atomic {

CriticalSection::CriticalSection(const String& name)
  : m_sName(name)
  , m_pMutex(new pthread_mutex_t())
{
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(m_pMutex, &attributes);
  // The mutex keeps its own settings after pthread_mutex_init, so the attributes can go.
  pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection()
{
  pthread_mutex_destroy(m_pMutex);
  delete m_pMutex;
}

void CriticalSection::Lock()
{
  pthread_mutex_lock(m_pMutex);
}

void CriticalSection::Unlock()
{
  pthread_mutex_unlock(m_pMutex);
}

bool CriticalSection::TryLock()
{
  return pthread_mutex_trylock(m_pMutex) == 0;
}

} // namespace Atomic
