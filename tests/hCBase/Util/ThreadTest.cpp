/*
 * Runs Util::Thread on real system threads and checks starting, joining with and without a time
 * limit, restarting, naming, priority and calls made from several threads at once. TestThread runs
 * a callable and counts its runs, while Gate holds a run open so that a test can examine a running
 * object at a known point. A test that uses a gate must open it before the TestThread is
 * destroyed, because that destructor joins. Gates, logs and flags are declared ahead of the thread
 * that uses them, so they outlive its run.
 */
#include "Util/CriticalSection.h"
#include "Util/Thread.h"
#include "Util/Time.h"

#include <gtest/gtest.h>

#include <ostream>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A gate that workers wait at until the test opens it.
class Gate
{
public:
  void Open()
  {
    // The flag changes under the mutex, so a waiter cannot read it as closed and then miss the
    // notification. Nothing closes the gate again, so late arrivals pass straight through.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = true;
    m_condition.notify_all();
  }
  void Wait()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers both a spurious wake-up and a gate opened before the wait began.
    m_condition.wait(lock, [this] { return m_bOpen; });
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_condition;
  bool m_bOpen = false;
};

class TestThread : public Util::Thread
{
public:
  TestThread(std::function<void()> work, const char* name = "Test Thread", int priority = 3)
    : Util::Thread(String(name), priority)
    , m_work(std::move(work))
  {
  }
  // The work lives in this part, so the run must end before it goes.
  ~TestThread() override { Join(); }

  // Atomic because the worker increments it while the test thread may be reading.
  std::atomic<int> m_nRuns{ 0 };
  // Counted apart from m_nRuns because a run that ends in an exception raises only that one.
  std::atomic<int> m_nCompletions{ 0 };

protected:
  void Run() override
  {
    // Counted before the work, so a run that throws is included. The check below permits an empty
    // callable, which would otherwise throw when called.
    ++m_nRuns;
    if (m_work)
      m_work();
  }
  void OnRunComplete() override { ++m_nCompletions; }

private:
  std::function<void()> m_work;
};

std::string CurrentThreadName()
{
  // Linux thread names hold at most 15 bytes and a terminator, so 32 is ample.
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return name;
}

TEST(ThreadTest, JoinWithoutStartReturnsAtOnce)
{
  TestThread thread(nullptr);
  // With nothing started, each way of giving the limit, or none, reports success at once.
  EXPECT_TRUE(thread.Join(checked_value<unsigned int>()));
  EXPECT_TRUE(thread.Join(0u));
  EXPECT_TRUE(thread.Join(50));
  EXPECT_TRUE(thread.Join());
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(0, thread.m_nRuns.load());
}

TEST(ThreadTest, RunsAndCanRunAgain)
{
  TestThread thread(nullptr);
  thread.Start();
  EXPECT_TRUE(thread.Join(checked_value<unsigned int>()));
  EXPECT_EQ(1, thread.m_nRuns.load());
  EXPECT_EQ(1, thread.m_nCompletions.load());
  EXPECT_FALSE(thread.IsRunning());

  // The join has left the object idle, so it can start again; the counters carry on from the first
  // run.
  thread.Start();
  EXPECT_TRUE(thread.Join());
  EXPECT_EQ(2, thread.m_nRuns.load());
}

TEST(ThreadTest, IsRunningReapsAFinishedRun)
{
  std::atomic<bool> done{ false };
  TestThread thread([&done] { done = true; });
  thread.Start();
  while (!done.load())
    Util::Thread::Yield();
  // The run may still be finishing; once IsRunning says false the object is idle and startable.
  while (thread.IsRunning())
    Util::Thread::Sleep(1);
  thread.Start();
  thread.Join();
  EXPECT_EQ(2, thread.m_nRuns.load());
}

TEST(ThreadTest, JoinTimesOutWhileTheRunGoesOn)
{
  Gate gate;
  TestThread thread([&gate] { gate.Wait(); });
  thread.Start();

  // Both readings are cut to 32 bits. Unsigned subtraction stays right if the value wraps in
  // between: from 0xFFFFFFF0 to 0x30 is 64.
  uint32_t start = static_cast<uint32_t>(Util::Time::GetMilliseconds());
  EXPECT_FALSE(thread.Join(50u));
  uint32_t waited = static_cast<uint32_t>(Util::Time::GetMilliseconds()) - start;
  EXPECT_GE(waited, 50u);
  EXPECT_TRUE(thread.IsRunning());
  // A limit of zero only polls: the closed gate still holds the run, so the answer is false.
  EXPECT_FALSE(thread.Join(0u));

  gate.Open();
  EXPECT_TRUE(thread.Join(checked_value<unsigned int>()));
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(1, thread.m_nRuns.load());
}

TEST(ThreadTest, JoinWithGenerousTimeOutSeesTheEnd)
{
  Gate gate;
  TestThread thread([&gate] { gate.Wait(); });
  thread.Start();
  std::thread opener([&gate] {
    Util::Thread::Sleep(20);
    gate.Open();
  });
  // The gate opens after about 20 ms, so success has to come from the end of the run and not from
  // the minute running out.
  EXPECT_TRUE(thread.Join(60000u));
  EXPECT_FALSE(thread.IsRunning());
  opener.join();
}

TEST(ThreadTest, StartOnARunningObjectWaitsForTheRun)
{
  Gate gate;
  std::mutex logMutex;
  std::vector<std::string> log;
  auto note = [&](const std::string& entry) {
    std::lock_guard<std::mutex> lock(logMutex);
    log.push_back(entry);
  };
  std::atomic<int> run{ 0 };
  TestThread thread([&] {
    int n = ++run;
    note("begin " + std::to_string(n));
    // Only the first run waits at the gate; the second passes without it.
    if (n == 1)
      gate.Wait();
    note("end " + std::to_string(n));
  });
  thread.Start();

  std::atomic<bool> restarted{ false };
  std::thread restarter([&] {
    thread.Start();
    restarted = true;
  });
  // The first run cannot end before the gate opens, so the second Start cannot have returned.
  Util::Thread::Sleep(20);
  EXPECT_FALSE(restarted.load());
  gate.Open();
  // Waits until the second Start has returned, so the Join below applies to the second run.
  restarter.join();
  thread.Join();

  // If Start did not wait, "begin 2" could appear before "end 1".
  EXPECT_EQ((std::vector<std::string>{ "begin 1", "end 1", "begin 2", "end 2" }), log);
}

TEST(ThreadTest, ExceptionEscapingRunEndsTheRunAsFinished)
{
  TestThread throwsStd([] { throw std::runtime_error("broken"); });
  throwsStd.Start();
  EXPECT_TRUE(throwsStd.Join(checked_value<unsigned int>()));
  EXPECT_FALSE(throwsStd.IsRunning());
  // The completion hook is skipped when Run ends in an exception.
  EXPECT_EQ(0, throwsStd.m_nCompletions.load());

  // An int does not derive from std::exception, so this needs a catch for any type. The object
  // must remain startable afterwards.
  TestThread throwsInt([] { throw 42; });
  throwsInt.Start();
  throwsInt.Join();
  EXPECT_FALSE(throwsInt.IsRunning());
  throwsInt.Start();
  throwsInt.Join();
  EXPECT_EQ(2, throwsInt.m_nRuns.load());
}

TEST(ThreadTest, DestructorWaitsForTheRun)
{
  Gate gate;
  std::atomic<bool> finished{ false };
  auto* thread = new TestThread([&] {
    gate.Wait();
    Util::Thread::Sleep(5);
    finished = true;
  });
  thread->Start();
  std::thread opener([&gate] {
    Util::Thread::Sleep(20);
    gate.Open();
  });
  // Must block through the gate and the 5 ms sleep after it; if it returned early, finished would
  // still be false.
  delete thread;
  EXPECT_TRUE(finished.load());
  opener.join();
}

TEST(ThreadTest, NameGoesToLockAndSystemThread)
{
  std::string seen;
  TestThread thread([&seen] { seen = CurrentThreadName(); }, "Updater Thread", 2);
  EXPECT_STREQ("Updater Thread", thread.GetName().c_str());
  EXPECT_STREQ("Updater Thread critical section", thread.GetCriticalSection().GetName().c_str());
  thread.Start();
  thread.Join();
  // At 14 bytes the name fits the system limit and arrives uncut.
  EXPECT_EQ("Updater Thread", seen);
}

TEST(ThreadTest, NullNameIsEmpty)
{
  // Never started, so it can do without the joining destructor that TestThread has.
  class Unnamed : public Util::Thread
  {
  public:
    Unnamed()
      : Util::Thread(String(), 3)
    {
    }

  protected:
    void Run() override {}
  } thread;
  EXPECT_FALSE(thread.GetName().IsNull());
  EXPECT_STREQ(" critical section", thread.GetCriticalSection().GetName().c_str());
}

struct NameCase
{
  const char* name;
  const char* expected;
};

// Lets the test framework print a length in place of raw bytes, some of which are not valid UTF-8.
void PrintTo(const NameCase& c, std::ostream* os)
{
  *os << std::strlen(c.name) << "-byte name";
}

class ThreadNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ThreadNameTest, SystemNameIsCutOnACharacterBoundary)
{
  std::string seen;
  // A separate thread is used so that the test's own thread keeps its name.
  std::thread worker([&seen] {
    Util::Thread::SetCurrentThreadName(String(GetParam().name));
    seen = CurrentThreadName();
  });
  worker.join();
  EXPECT_EQ(std::string(GetParam().expected), seen);
}

// Seven two-byte characters fill 14 bytes and the eighth would need bytes 15 and 16, so it is
// dropped whole. In the same way 13 letters and a three-byte character make 16, which leaves the
// letters. Invalid UTF-8 gives an empty name, not the one inherited from the creating thread.
INSTANTIATE_TEST_SUITE_P(
  Cases, ThreadNameTest,
  ::testing::Values(NameCase{ "HTTP Helper Thread", "HTTP Helper Thr" }, NameCase{ "short", "short" },
                    NameCase{ "exactly15bytes!", "exactly15bytes!" },
                    // Eight two-byte characters: the eighth would straddle the limit.
                    NameCase{ "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4",
                              "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4" },
                    NameCase{ "abcdefghijklm\xE2\x82\xAC", "abcdefghijklm" },
                    NameCase{ "bad \xFF\xFE text", "" }, NameCase{ "", "" }));

TEST(ThreadTest, NamingAnotherThreadDoesNothing)
{
  std::string seen;
  std::thread worker([&seen] {
    Util::Thread::SetCurrentThreadName(String("before"));
    // These three calls pass the caller's own id in different forms, and the name still stays as
    // it was: once a thread is given, the request has no effect.
    Util::Thread::SetCurrentThreadName(String("after"), checked_value<pthread_t>(pthread_self()));
    Util::Thread::SetCurrentThreadName(String("after"), pthread_self());
    pthread_t self = pthread_self();
    Util::Thread::SetCurrentThreadName(String("after"), &self);
    seen = CurrentThreadName();
  });
  worker.join();
  EXPECT_EQ("before", seen);
}

TEST(ThreadTest, NullThreadNamesTheCallingThread)
{
  std::string seen;
  std::thread worker([&seen] {
    // A null pointer, typed or not, counts as no thread given, so the caller is renamed.
    Util::Thread::SetCurrentThreadName(String("first"), nullptr);
    seen = CurrentThreadName();
    Util::Thread::SetCurrentThreadName(String("second"), static_cast<pthread_t*>(nullptr));
    seen += " " + CurrentThreadName();
  });
  worker.join();
  EXPECT_EQ("first second", seen);
}

struct PriorityCase
{
  int priority;
  // Expected rise of the nice value; 0 marks a priority that leaves the inherited value alone.
  int increment;
};

void PrintTo(const PriorityCase& c, std::ostream* os)
{
  *os << "priority " << c.priority;
}

class ThreadPriorityTest : public ::testing::TestWithParam<PriorityCase>
{
};

TEST_P(ThreadPriorityTest, PriorityBecomesANiceIncrement)
{
  errno = 0;
  int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  // Lies outside the range of nice values, so a run that never stored its result cannot pass.
  std::atomic<int> seen{ -100 };
  TestThread thread([&seen] { seen = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }, "Priority", GetParam().priority);
  thread.Start();
  thread.Join();
  // Other values keep what the new thread inherits from its creator.
  int expected = GetParam().increment ? std::min(processNice + GetParam().increment, 19) : ownNice;
  // With a process nice of 0, priority 0 gives 3. With 18 the sum of 21 is held at 19, the highest
  // nice value.
  EXPECT_EQ(expected, seen.load());
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadPriorityTest,
                         ::testing::Values(PriorityCase{ 0, 3 }, PriorityCase{ 1, 2 }, PriorityCase{ 2, 1 },
                                           PriorityCase{ 3, 0 }, PriorityCase{ -1, 0 }));

TEST(ThreadTest, CurrentThreadQueries)
{
  EXPECT_TRUE(Util::Thread::IsMainThread());
  EXPECT_TRUE(pthread_equal(pthread_self(), Util::Thread::GetCurrentThreadId()));
  checked_value<int> priority = Util::Thread::GetCurrentPriority(false);
  ASSERT_TRUE(priority.m_bValid);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), priority.m_val);
  EXPECT_EQ(priority, Util::Thread::GetCurrentPriority(true));

  // Both flags start with the wrong answer, so a worker that failed to set them is noticed.
  bool workerIsMain = true;
  bool idMatches = false;
  std::thread worker([&] {
    workerIsMain = Util::Thread::IsMainThread();
    idMatches = pthread_equal(pthread_self(), Util::Thread::GetCurrentThreadId());
  });
  worker.join();
  EXPECT_FALSE(workerIsMain);
  EXPECT_TRUE(idMatches);
}

TEST(ThreadTest, SleepLastsAtLeastItsTime)
{
  uint64_t start = Util::Time::GetMilliseconds();
  Util::Thread::Sleep(25);
  EXPECT_GE(Util::Time::GetMilliseconds() - start, 24u);
  Util::Thread::Sleep(0);
  // A negative time must return as well; taken as unsigned it would be an enormous wait.
  Util::Thread::Sleep(-5);
}

TEST(ThreadTest, OwnerOperationsFromSeveralThreads)
{
  Gate gate;
  TestThread thread([&gate] { gate.Wait(); });
  thread.Start();
  std::atomic<int> sawRunning{ 0 };
  std::vector<std::thread> pollers;
  for (int t = 0; t < 4; ++t)
  {
    pollers.emplace_back([&] {
      if (thread.IsRunning())
        ++sawRunning;
      // Times out while the gate is closed. These calls overlap with IsRunning on the other
      // threads, and none of them may disturb the run.
      thread.Join(5u);
    });
  }
  // All pollers finish before the gate opens, so each must have seen the run going, which makes
  // the count exactly 4.
  for (std::thread& poller : pollers)
    poller.join();
  EXPECT_EQ(4, sawRunning.load());
  gate.Open();
  std::vector<std::thread> joiners;
  // A system thread can be joined only once, yet all four callers must be told that the run has
  // ended.
  for (int t = 0; t < 4; ++t)
    joiners.emplace_back([&] { EXPECT_TRUE(thread.Join(60000u)); });
  for (std::thread& joiner : joiners)
    joiner.join();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(1, thread.m_nRuns.load());
}

} // namespace
