/*
 * Runs one piece of work at a time on a POSIX thread and lets the same object be started again.
 * The state goes from Idle to Starting, Running and Finished, and back to Idle once the thread has
 * been joined. Callers that start, join, query or destroy the object hold its lock, which also
 * guards the handle; the worker takes no lock here and reports through the atomic state alone.
 */
#include "Util/Thread.h"

#include "Util/CriticalSection.h"
#include "Util/Time.h"
#include "Util/Utf.h"

#include <cxxabi.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace Util {

namespace {

// Linux allows 16 bytes for a thread name, the terminating zero included; pthread_setname_np
// refuses a longer one.
const size_t kMaxThreadNameBytes = 15;

bool IsActive(int state)
{
  return state == Thread::Starting || state == Thread::Running;
}

// Marks the run finished however the worker leaves it, also by cancellation.
class FinishedMarker
{
public:
  explicit FinishedMarker(std::atomic<int>& state)
    : m_state(state)
  {
  }
  ~FinishedMarker() { m_state.store(Thread::Finished); }

private:
  std::atomic<int>& m_state;
};

} // namespace

Thread::Thread(const String& name, int priority)
  : m_sName(name.IsNull() ? String("") : name)
  , m_nPriority(priority)
  , m_pLock(new Atomic::CriticalSection(String("%1 critical section").Arg(m_sName)))
{
}

Thread::~Thread()
{
  Atomic::CriticalSection::Locker locker(*m_pLock);
  ReapFinished();
  // The worker uses this object through a raw pointer, so destruction blocks until the run has
  // ended.
  WaitForRun();
}

// Called on the worker thread after Run returns; skipped when Run throws or is cancelled.
void Thread::OnRunComplete()
{
}

void Thread::Start()
{
  Atomic::CriticalSection::Locker locker(*m_pLock);
  ReapFinished();
  WaitForRun();

  // Set before the thread exists: the worker may reach Running or even Finished before
  // pthread_create returns, and a later store would overwrite that.
  m_nState.store(Starting);
  pthread_t handle;
  if (pthread_create(&handle, nullptr, &Thread::ThreadStart, this) != 0)
  {
    // Without a thread there is no run to wait for; leaving the object idle keeps Join and the
    // destructor away from a handle that was never made.
    m_nState.store(Idle);
    return;
  }
  m_handle = handle;
  m_bHasHandle = true;
}

void* Thread::ThreadStart(void* argument)
{
  Thread* self = static_cast<Thread*>(argument);
  FinishedMarker marker(self->m_nState);
  try
  {
    self->ApplyPriority();
    SetCurrentThreadName(self->m_sName);
    self->m_nState.store(Running);
    self->Run();
    self->OnRunComplete();
  }
  catch (abi::__forced_unwind&)
  {
    // glibc cancels a thread by this unwinding and aborts the process if it is swallowed, so it
    // must not reach the handler below.
    throw;
  }
  catch (...)
  {
    // An error escaping the work ends the run; it must not end the process.
  }
  return nullptr;
}

void Thread::ApplyPriority() const
{
  if (m_nPriority < 0 || m_nPriority > 2)
    return;
  // Relative to the process's own niceness: priority 0 is the lowest of the three.
  errno = 0;
  int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (base == -1 && errno != 0)
    return;
  // Priorities 0, 1 and 2 add 3, 2 and 1 to the niceness. Linux keeps niceness per thread, so
  // passing the thread id leaves the other threads alone.
  int increment = 3 - m_nPriority;
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), base + increment);
}

void Thread::ReapFinished()
{
  if (m_nState.load() != Finished)
    return;
  if (m_bHasHandle)
  {
    pthread_join(m_handle, nullptr);
    // A thread may be joined only once; clearing the flag keeps later calls off the old handle.
    m_bHasHandle = false;
  }
  m_nState.store(Idle);
}

void Thread::WaitForRun()
{
  if (m_bHasHandle)
  {
    pthread_join(m_handle, nullptr);
    m_bHasHandle = false;
  }
  m_nState.store(Idle);
}

bool Thread::Join(checked_value<unsigned int> timeoutMs)
{
  Atomic::CriticalSection::Locker locker(*m_pLock);
  ReapFinished();
  if (!IsActive(m_nState.load()))
    return true;
  if (!timeoutMs.m_bValid)
  {
    WaitForRun();
    return true;
  }

  uint32_t start = static_cast<uint32_t>(Time::GetMilliseconds());
  for (;;)
  {
    ReapFinished();
    if (!IsActive(m_nState.load()))
      break;
    // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 is 32 ms.
    uint32_t elapsed = static_cast<uint32_t>(Time::GetMilliseconds()) - start;
    if (elapsed >= timeoutMs.m_val)
      return false;
    Sleep(10);
  }
  // The worker may finish between the reap and the state check above, leaving its handle unjoined;
  // this joins it.
  WaitForRun();
  return true;
}

bool Thread::IsRunning()
{
  Atomic::CriticalSection::Locker locker(*m_pLock);
  ReapFinished();
  return IsActive(m_nState.load());
}

pthread_t Thread::GetCurrentThreadId()
{
  return pthread_self();
}

void Thread::Sleep(int milliseconds)
{
  if (milliseconds <= 0)
    return;
  timespec remaining;
  remaining.tv_sec = milliseconds / 1000;
  remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // A signal ends nanosleep early with the unslept time written back, so the loop sleeps only the
  // rest.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
  {
  }
}

void Thread::Yield()
{
  sched_yield();
}

bool Thread::IsMainThread()
{
  return gettid() == getpid();
}

checked_value<int> Thread::GetCurrentPriority(bool depressed)
{
  int policy = 0;
  sched_param parameters{};
  if (pthread_getschedparam(pthread_self(), &policy, &parameters) != 0)
    return checked_value<int>();
  switch (policy)
  {
  case SCHED_OTHER:
  {
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (nice == -1 && errno != 0)
      return checked_value<int>();
    // A niceness, where lower is stronger; the real-time policies below return a priority where
    // higher is stronger.
    return nice;
  }
  case SCHED_RR:
  case SCHED_FIFO:
    return parameters.sched_priority;
  default:
    return checked_value<int>();
  }
}

void Thread::SetCurrentThreadName(const String& name, checked_value<pthread_t> thread)
{
  if (thread.m_bValid)
    return;
  std::string text(name.c_str());
  if (!Utf::IsValidUtf8(text.data(), text.size()))
    text.clear();
  if (text.size() > kMaxThreadNameBytes)
  {
    size_t cut = kMaxThreadNameBytes;
    // Steps back to the start of a character: with 14 ASCII letters and a two-byte "é", byte 15 is
    // a continuation byte, so the cut moves to 14.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
      --cut;
    text.resize(cut);
  }
  pthread_setname_np(pthread_self(), text.c_str());
}

} // namespace Util
