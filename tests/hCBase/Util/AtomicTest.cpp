/*
 * Exercises the counter, compare-and-swap, load and store functions of Atomic on plain and
 * volatile integers and on pointers. Most tests run on one thread and pin down return values and
 * argument order; one lets several threads work on a shared counter and checks that no step is
 * lost.
 */
#include "Util/Atomic.h"

#include <gtest/gtest.h>

#include <ostream>

#include <thread>
#include <vector>

namespace {

struct CounterCase
{
  int32_t start;
  bool increment;
  int32_t expected;
};

void PrintTo(const CounterCase& c, std::ostream* os)
{
  *os << (c.increment ? "increment " : "decrement ") << c.start;
}

class AtomicCounterTest : public ::testing::TestWithParam<CounterCase>
{
};

// The returned number and the stored one are checked apart, since returning the old value would
// still leave the right number in memory.
TEST_P(AtomicCounterTest, ReturnsTheNewValue)
{
  int32_t value = GetParam().start;
  int32_t result = GetParam().increment ? Atomic::Increment(&value) : Atomic::Decrement(&value);
  EXPECT_EQ(GetParam().expected, result);
  EXPECT_EQ(GetParam().expected, value);
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicCounterTest,
                         ::testing::Values(CounterCase{ 0, true, 1 }, CounterCase{ 1, false, 0 },
                                           CounterCase{ -1, true, 0 }, CounterCase{ 0, false, -1 },
                                           CounterCase{ 41, true, 42 }));

TEST(AtomicTest, CompareAndSwapTakesTheNewValueFirst)
{
  int32_t target = 5;
  // The order is target, new value, expected value: 5 is not 4, so nothing is stored and false
  // comes back.
  EXPECT_FALSE(Atomic::CompareAndSwap(&target, 9, 4));
  EXPECT_EQ(5, target);
  EXPECT_TRUE(Atomic::CompareAndSwap(&target, 9, 5));
  EXPECT_EQ(9, target);
}

TEST(AtomicTest, LoadAndStore)
{
  int32_t value = 0;
  Atomic::Store(&value, 17);
  EXPECT_EQ(17, Atomic::Load(&value));

  int a = 1;
  int b = 2;
  int* pointer = &a;
  Atomic::Store(&pointer, &b);
  EXPECT_EQ(&b, Atomic::Load(&pointer));
}

TEST(AtomicTest, VolatileCountersAreAccepted)
{
  volatile int32_t counter = 0;
  EXPECT_EQ(1, Atomic::Increment(&counter));
  // The counter is 1 after the increment, so the swap to 5 succeeds.
  EXPECT_TRUE(Atomic::CompareAndSwap(&counter, 5, 1));
  Atomic::Store(&counter, 3);
  EXPECT_EQ(3, Atomic::Load(&counter));
  EXPECT_EQ(2, Atomic::Decrement(&counter));
}

TEST(AtomicTest, CountersAreExactAcrossThreads)
{
  const int kThreads = 8;
  const int kSteps = 20000;
  int32_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
  {
    threads.emplace_back([&counter, t] {
      for (int i = 0; i < kSteps; ++i)
      {
        // Odd threads add one per step; even threads add two and take one away. Both gain one per
        // step, so the total is 8 * 20000 = 160000.
        if (t % 2)
          Atomic::Increment(&counter);
        else
        {
          Atomic::Increment(&counter);
          Atomic::Increment(&counter);
          Atomic::Decrement(&counter);
        }
      }
    });
  }
  // The counter is read without an atomic load below, which is sound only once all threads have
  // been joined.
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(kThreads * kSteps, counter);
}

TEST(AtomicTest, PointerStoreTakesNull)
{
  int a = 1;
  int* pointer = &a;
  // A bare nullptr has a type of its own, so the call must compile without a cast to int*.
  Atomic::Store(&pointer, nullptr);
  EXPECT_EQ(nullptr, Atomic::Load(&pointer));
  const char* text = "x";
  const char* const* constTarget = &text;
  EXPECT_EQ(text, Atomic::Load(constTarget));
}

} // namespace
