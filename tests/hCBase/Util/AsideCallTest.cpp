#include "Util/AsideCall.h"

#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

// A call answers through the primitive once it has ended; before, its caller is told it has not, and a
// caller that gives up takes the fallback.
TEST(AsideCallTest, TheAnswerIsHandedOverOnceTheCallEnded)
{
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  Util::AsideCallOf<std::string> call;
  ASSERT_TRUE(call.Start([released] {
    released.wait();
    return std::string("answered");
  }));
  EXPECT_FALSE(call.WaitFor(std::chrono::milliseconds(20)));
  EXPECT_FALSE(call.HasEnded());
  release.set_value();
  EXPECT_TRUE(call.WaitFor(std::chrono::seconds(60)));
  EXPECT_EQ("answered", call.TakeResult("given up"));
}

// A caller that gave up and went (its primitive, its own locals gone) leaves the call what it captured
// and the place of its answer: the call still reads and writes them when it comes back. (Under the
// address sanitizer a call that used what died would be caught.)
TEST(AsideCallTest, WhatTheCallUsesOutlivesACallerThatGaveUp)
{
  struct Record
  {
    std::atomic<int> value{0};
  };
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto done = std::make_shared<std::promise<int>>();
  std::future<int> seen = done->get_future();
  {
    auto record = std::make_shared<Record>();
    record->value = 41;
    Util::AsideCallOf<std::string> call;
    ASSERT_TRUE(call.Start([record, released, done] {
      released.wait();
      done->set_value(++record->value);
      return std::string(1000, 'x');
    }));
    EXPECT_FALSE(call.WaitFor(std::chrono::milliseconds(10)));
    EXPECT_EQ("given up", call.TakeResult("given up"));
  }
  release.set_value();
  ASSERT_EQ(std::future_status::ready, seen.wait_for(std::chrono::seconds(60)));
  EXPECT_EQ(42, seen.get());
}

// At the process's thread limit no thread is made: the call has not run, and the system's reason is
// told, so that the caller can run it itself or do without.
TEST(AsideCallTest, NoThreadToSpareIsSaidAndTheCallDoesNotRun)
{
  const std::string why = hc::test::RunUnprivileged([] {
    // Root passes over the limit; the unprivileged user already runs this process, so none more fits.
    const rlimit none{0, 0};
    ASSERT_EQ(0, setrlimit(RLIMIT_NPROC, &none));
    auto ran = std::make_shared<std::atomic<bool>>(false);
    Util::AsideCall call;
    EXPECT_FALSE(call.Start([ran] { ran->store(true); }));
    EXPECT_EQ(EAGAIN, call.GetStartError());
    EXPECT_FALSE(call.HasEnded());
    EXPECT_FALSE(ran->load());
  });
  if (!why.empty())
    GTEST_SKIP() << why;
}

} // namespace
