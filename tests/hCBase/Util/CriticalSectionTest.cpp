/*
 * Checks the recursive lock CriticalSection and the holder LockOnAccessInstance, which takes such
 * a lock around an access to the object it holds. Whether a lock is held is judged from a second
 * thread, since the owner could enter again. Counters with a deliberately wide gap between read
 * and write show whether threads are really kept apart.
 */
#include "Util/CriticalSection.h"
#include "Util/LockOnAccessInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

// The async policy forces a new thread; run on the caller's thread, TryLock would succeed for the
// owner. The lock is released by the thread that took it, so the section is left as it was found.
bool TryLockElsewhere(Atomic::CriticalSection& section)
{
  return std::async(std::launch::async, [&section] {
           if (!section.TryLock())
             return false;
           section.Unlock();
           return true;
         })
    .get();
}

TEST(CriticalSectionTest, KeepsItsName)
{
  Atomic::CriticalSection section(String("HTTP Query"));
  EXPECT_STREQ("HTTP Query", section.GetName().c_str());
  EXPECT_NE(nullptr, section.GetHandle());
}

TEST(CriticalSectionTest, RecursiveLockNeedsAsManyUnlocks)
{
  Atomic::CriticalSection section(String("s"));
  section.Lock();
  section.Lock();
  EXPECT_FALSE(TryLockElsewhere(section));
  section.Unlock();
  // Two locks and one unlock leave the section owned; the second unlock frees it.
  EXPECT_FALSE(TryLockElsewhere(section));
  section.Unlock();
  EXPECT_TRUE(TryLockElsewhere(section));
}

TEST(CriticalSectionTest, TryLockByTheHolderSucceeds)
{
  Atomic::CriticalSection section(String("s"));
  section.Lock();
  // A successful TryLock counts like Lock and needs its own Unlock, hence the two that follow.
  EXPECT_TRUE(section.TryLock());
  section.Unlock();
  EXPECT_FALSE(TryLockElsewhere(section));
  section.Unlock();
  EXPECT_TRUE(TryLockElsewhere(section));
}

TEST(CriticalSectionTest, LockerUnlocksOnException)
{
  Atomic::CriticalSection section(String("s"));
  try
  {
    // The locker lives inside the try block, so unwinding has destroyed it before the handler is
    // entered.
    Atomic::CriticalSection::Locker locker(section);
    throw 1;
  }
  catch (int)
  {
  }
  EXPECT_TRUE(TryLockElsewhere(section));
}

TEST(CriticalSectionTest, ExcludesOtherThreads)
{
  Atomic::CriticalSection section(String("s"));
  const int kThreads = 6;
  const int kSteps = 5000;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
  {
    threads.emplace_back([&] {
      for (int i = 0; i < kSteps; ++i)
      {
        Atomic::CriticalSection::Locker locker(section);
        long seen = counter;
        // Yielding between the read and the write invites another thread in. Without exclusion
        // both would store the same seen + 1 and the total would fall below 30000.
        std::this_thread::yield();
        counter = seen + 1;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(kThreads * kSteps, counter);
}

// Reports whether another thread could take the section while a call runs through the holder.
struct Probe
{
  Atomic::CriticalSection* section = nullptr;
  int value = 7;
  bool OthersCanLock() const { return TryLockElsewhere(*section); }
};

TEST(LockOnAccessInstanceTest, CallsRunUnderTheLock)
{
  Atomic::CriticalSection section(String("FreeType Critical Section"));
  Probe probe;
  probe.section = &section;
  Atomic::LockOnAccessInstance<Probe> holder(probe, &section);
  // The lock is held by the temporary that the arrow returns, which lives until the end of the
  // full expression and so covers the call.
  EXPECT_FALSE(holder->OthersCanLock());
  // The star works the same way: its temporary converts to Probe& and keeps the lock until the
  // statement ends.
  EXPECT_FALSE(static_cast<Probe&>(*holder).OthersCanLock());

  // A value read out is used after the lock is gone.
  int value = holder->value;
  EXPECT_EQ(7, value);
  EXPECT_TRUE(TryLockElsewhere(section));
}

TEST(LockOnAccessInstanceTest, WithoutSectionNoLockIsTaken)
{
  Atomic::CriticalSection unrelated(String("unrelated"));
  Probe probe;
  probe.section = &unrelated;
  Atomic::LockOnAccessInstance<Probe> holder(probe, nullptr);
  EXPECT_TRUE(holder->OthersCanLock());
  // With no section there is no lock to lose, so the reference can be kept. The write through it
  // is seen by the next access.
  Probe& reference = *holder;
  reference.value = 3;
  EXPECT_EQ(3, holder->value);
}

TEST(LockOnAccessInstanceTest, SerialisesAccessesFromThreads)
{
  Atomic::CriticalSection section(String("s"));
  struct Counter
  {
    long n = 0;
    void Add()
    {
      long seen = n;
      std::this_thread::yield();
      n = seen + 1;
    }
  };
  // The holder gets a temporary, so it must keep its own copy; the threads share that one.
  Atomic::LockOnAccessInstance<Counter> holder(Counter(), &section);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
  {
    threads.emplace_back([&holder] {
      for (int i = 0; i < 3000; ++i)
        holder->Add();
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // 4 threads with 3000 steps each.
  EXPECT_EQ(12000, holder->n);
}

// A handle type, as a font face is held: calls through the holder reach the pointed-to object.
TEST(LockOnAccessInstanceTest, HeldHandleIsReachedThroughDirectly)
{
  Atomic::CriticalSection section(String("FreeType Critical Section"));
  Probe face;
  face.section = &section;
  Atomic::LockOnAccessInstance<Probe*> holder(&face, &section);
  EXPECT_FALSE(holder->OthersCanLock());
  EXPECT_EQ(7, holder->value);
  // Here the pointer itself is copied out. The lock ends with this statement, so later calls
  // through the copy run unlocked, as the last check shows.
  Probe* copied = *holder;
  EXPECT_EQ(&face, copied);
  EXPECT_TRUE(copied->OthersCanLock());
}

} // namespace
