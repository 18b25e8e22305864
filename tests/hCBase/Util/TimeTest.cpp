/*
 * Checks the clocks of Util::Time against the system clocks, and its start and stop timing against
 * the text that StopTiming produces. Timing statistics build up over a whole process, so their
 * test runs in a child process. There WriteStatisticsInFreshProcess picks a folder and
 * CheckStatisticsFiles takes the measurements, then reads both files back through Lines and
 * CheckStatistics. The outcome returns to the parent as an exit code, where 0 means that all
 * checks held.
 */
#include "Util/Thread.h"
#include "Util/Time.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(TimeTest, MillisecondsAdvanceWithSleeps)
{
  uint32_t first = static_cast<uint32_t>(Util::Time::GetMilliseconds());
  Util::Thread::Sleep(2);
  uint32_t second = static_cast<uint32_t>(Util::Time::GetMilliseconds());
  // Unsigned differences of the low 32 bits, as every caller computes them.
  EXPECT_GE(second - first, 1u);
  uint64_t previous = Util::Time::GetMilliseconds();
  for (int i = 0; i < 1000; ++i)
  {
    uint64_t now = Util::Time::GetMilliseconds();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

TEST(TimeTest, MillisecondsFollowTheMonotonicClock)
{
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t expected = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  // Read after the reference and cut to whole milliseconds like it, so it cannot be the smaller
  // one. The wide upper bound tolerates a slow machine but not a clock with another starting
  // point.
  uint64_t reading = Util::Time::GetMilliseconds();
  EXPECT_GE(reading, expected);
  EXPECT_LT(reading - expected, 60000u);
}

TEST(TimeTest, OtherClocks)
{
  int64_t before = static_cast<int64_t>(std::time(nullptr));
  int64_t seconds = Util::Time::GetTime();
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, static_cast<int64_t>(std::time(nullptr)));

  double uptime = Util::Time::GetUptimeSeconds();
  EXPECT_GT(uptime, 0.0);
  EXPECT_GE(Util::Time::GetUptimeSeconds(), uptime);

  EXPECT_GE(Util::Time::GetCpuFrequency(), 0.0);
}

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line))
    lines.push_back(line);
  return lines;
}

// The whole line must match, for example "2.100  mean = 2.1000  max = 2.1000  sum = 2.100". The
// mean is captured but not compared.
const std::regex kStatisticsLine(
  "([0-9]+\\.[0-9]{3})  mean = ([0-9]+\\.[0-9]{4})  max = ([0-9]+\\.[0-9]{4})  sum = ([0-9]+\\.[0-9]{3})");

// Checks the statistics lines from the first on; returns the last sum, or -1 when a line is wrong.
double CheckStatistics(const std::vector<std::string>& lines, size_t first, double previousSum)
{
  double previousMax = 0.0;
  for (size_t i = first; i < lines.size(); ++i)
  {
    std::smatch match;
    if (!std::regex_match(lines[i], match, kStatisticsLine))
      return -1.0;
    double elapsed = std::stod(match[1]);
    double max = std::stod(match[3]);
    double sum = std::stod(match[4]);
    // The tolerance covers rounding: a maximum of 2.0996 prints as 2.0996, but the same time as
    // elapsed prints as 2.100.
    if (elapsed < 1.0 || max < previousMax || max + 0.001 < elapsed || sum <= previousSum)
      return -1.0;
    previousSum = sum;
    previousMax = max;
  }
  return previousSum;
}

int CheckStatisticsFiles(const std::string& first, const std::string& second);

// Runs in a fresh process, whose first statistics write starts its file afresh; later writes append,
// to that file or another, and the statistics cover every measurement of the process.
int WriteStatisticsInFreshProcess()
{
  // The child of a death test gets no per-test folder: it makes its own, so that parallel runs do
  // not share one file.
  std::string folder = hc::test::TempDir();
  bool ownFolder = folder.empty();
  if (ownFolder)
  {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/hctiming-XXXXXX";
    // mkdtemp writes the final name over the six X characters, so the pattern must be writable and
    // then holds the folder. Code 5 keeps this failure apart from codes 1 to 4.
    if (!mkdtemp(&pattern[0]))
      return 5;
    folder = pattern;
  }
  const std::string first = folder + "/timing.txt";
  const std::string second = folder + "/timing2.txt";
  int result = CheckStatisticsFiles(first, second);
  if (ownFolder)
  {
    std::remove(first.c_str());
    std::remove(second.c_str());
    rmdir(folder.c_str());
  }
  return result;
}

int CheckStatisticsFiles(const std::string& first, const std::string& second)
{
  hc::test::WriteFileBytes(first, "old line\nanother old line\n");
  hc::test::WriteFileBytes(second, "kept line\n");
  for (int i = 0; i < 3; ++i)
  {
    Util::Time::StartTiming();
    Util::Thread::Sleep(2);
    Util::Time::StopTiming(first.c_str());
  }
  Util::Time::StartTiming();
  Util::Thread::Sleep(2);
  Util::Time::StopTiming(second.c_str());

  std::vector<std::string> firstLines = Lines(hc::test::ReadFileBytes(first));
  // Exactly three lines show that the first write dropped the two old lines and that the next two
  // appended.
  if (firstLines.size() != 3)
    return 1;
  double sum = CheckStatistics(firstLines, 0, 0.0);
  if (sum < 0.0)
    return 2;
  std::vector<std::string> secondLines = Lines(hc::test::ReadFileBytes(second));
  if (secondLines.size() != 2 || secondLines[0] != "kept line")
    return 3;
  // Starts behind the kept line; the sum must exceed the last one of the first file, because it
  // runs on across files.
  if (CheckStatistics(secondLines, 1, sum) < 0.0)
    return 4;
  return 0;
}

TEST(TimeTest, StopTimingWritesStatisticsLines)
{
  // This style starts the test binary again for the child, so timings taken by earlier tests do
  // not enter its statistics.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(WriteStatisticsInFreshProcess()), ::testing::ExitedWithCode(0), "");
}

TEST(TimeTest, StopTimingIntoAFolderThatCannotBeOpenedWritesNothing)
{
  Util::Time::StartTiming();
  Util::Time::StopTiming((hc::test::TempDir() + "/missing/folder/timing.txt").c_str());
}

TEST(TimeTest, StopTimingWithoutPathGoesToTheAlertHandler)
{
  std::vector<std::string> alerts;
  Util::Time::SetAlertHandler([&alerts](const String& message) { alerts.push_back(message.c_str()); });
  Util::Time::StartTiming();
  Util::Time::StopTiming(nullptr);
  // The handler refers to the local vector, so it is removed before an assertion can leave the
  // test.
  Util::Time::SetAlertHandler(nullptr);
  ASSERT_EQ(1u, alerts.size());
  EXPECT_TRUE(std::regex_match(alerts[0], std::regex("Time elapsed: [0-9]+\\.[0-9] ms"))) << alerts[0];

  // Without a handler nothing is shown and nothing fails.
  Util::Time::StartTiming();
  Util::Time::StopTiming(nullptr);
  EXPECT_EQ(1u, alerts.size());
}

} // namespace
