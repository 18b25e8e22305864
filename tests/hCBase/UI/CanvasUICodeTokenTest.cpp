/*
 * Checks how a token's Enter and Leave count nested use and when they call the OnFirstEnter and
 * OnLastLeave hooks. CountingToken tallies the hook calls, and the tests compare those tallies
 * with GetUseCount after nested, unmatched and concurrent brackets. The last test runs one bracket
 * on ApplicationUICodeToken, looking only at its count and its platform value.
 */
#include "UI/ApplicationUICodeToken.h"
#include "UI/CanvasUICodeToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class CountingToken : public UI::CanvasUICodeToken
{
public:
  int GetPlatformValue() override { return 0; }
  void OnFirstEnter() override { ++m_nFirstEnters; }
  void OnLastLeave() override { ++m_nLastLeaves; }

  // Atomic because the threaded test can reach the hooks from several threads.
  std::atomic<int> m_nFirstEnters{ 0 };
  std::atomic<int> m_nLastLeaves{ 0 };
};

} // namespace

TEST(CanvasUICodeTokenTest, OnlyTheOutermostBracketCallsTheHooks)
{
  CountingToken token;
  token.Enter();
  EXPECT_EQ(token.m_nFirstEnters, 1);
  token.Enter();
  token.Leave();
  EXPECT_EQ(token.m_nFirstEnters, 1);
  EXPECT_EQ(token.m_nLastLeaves, 0);
  token.Leave();
  EXPECT_EQ(token.m_nLastLeaves, 1);
  EXPECT_EQ(token.GetUseCount(), 0);
}

TEST(CanvasUICodeTokenTest, AnUnmatchedLeaveGoesBelowZeroWithoutHooks)
{
  CountingToken token;
  token.Leave();
  EXPECT_EQ(token.GetUseCount(), -1);
  EXPECT_EQ(token.m_nLastLeaves, 0);
  // Back at zero from below: still no hook, since that is an Enter.
  token.Enter();
  EXPECT_EQ(token.GetUseCount(), 0);
  EXPECT_EQ(token.m_nFirstEnters, 0);
  EXPECT_EQ(token.m_nLastLeaves, 0);
}

TEST(CanvasUICodeTokenTest, BracketsFromManyThreadsBalance)
{
  CountingToken token;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
  {
    threads.emplace_back([&token] {
      for (int i = 0; i < 100000; ++i)
      {
        token.Enter();
        token.Leave();
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(token.GetUseCount(), 0);
  // How often the count falls back to zero depends on how the threads overlap, so only a lower
  // bound is known: the very first Enter starts from zero.
  EXPECT_GE(token.m_nFirstEnters, 1);
  EXPECT_EQ(token.m_nFirstEnters.load(), token.m_nLastLeaves.load());
}

TEST(CanvasUICodeTokenTest, TheApplicationTokenStartsIdleAndDoesNothing)
{
  ApplicationUICodeToken token;
  EXPECT_EQ(token.GetUseCount(), 0);
  EXPECT_EQ(token.GetPlatformValue(), 0);
  token.Enter();
  EXPECT_EQ(token.GetUseCount(), 1);
  token.Leave();
  EXPECT_EQ(token.GetUseCount(), 0);
}
