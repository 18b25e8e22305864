/*
 * Compares what Util::System reports with the same facts read straight from sysconf, getpid and
 * uname, then checks the text form, creation and ordering of UUID. The process name is compared
 * with a fixed string, so the test program has to be built as test_Util.
 */
#include "Util/SystemInfo.h"
#include "Util/UUID.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sys/utsname.h>
#include <unistd.h>

namespace System = Util::System;
using Util::UUID;

namespace {

TEST(SystemInfo, ProcessorCountIsWhatTheSystemReports)
{
  // sysconf returns -1 when it cannot tell, and the expected count is then 1.
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  EXPECT_EQ(System::GetProcessorCount(), online > 0 ? online : 1);
  EXPECT_GE(System::GetProcessorCount(), 1);
}

TEST(SystemInfo, ProcessAndApplication)
{
  EXPECT_STREQ(System::GetProcessName().c_str(), "test_Util");
  EXPECT_EQ(System::GetProcessID(), static_cast<int>(::getpid()));
  // This program never named itself, so the process name stands in.
  EXPECT_STREQ(System::GetApplicationName().c_str(), "test_Util");
  EXPECT_STREQ(System::GetApplicationVersion().c_str(), HC_APP_VERSION);
  EXPECT_FALSE(System::HasGraphicsContext()) << "no display is opened by the plain tests";
}

TEST(SystemInfo, VersionComesFromTheKernelRelease)
{
  struct utsname names;
  ASSERT_EQ(::uname(&names), 0);
  int expected[3] = {-1, -1, -1};
  // Scanning stops after the third number, so a release such as "6.1.0-13-amd64" gives 6, 1 and 0.
  ASSERT_EQ(std::sscanf(names.release, "%d.%d.%d", &expected[0], &expected[1], &expected[2]), 3);

  int major = -1, minor = -1, bugfix = -1;
  ASSERT_TRUE(System::GetOSVersion(major, minor, bugfix));
  EXPECT_EQ(major, expected[0]);
  EXPECT_EQ(minor, expected[1]);
  EXPECT_EQ(bugfix, expected[2]);

  const std::string text = System::GetOSVersionText().c_str();
  const std::string kernel = "Linux " + std::to_string(major) + "." + std::to_string(minor) + "." +
                             std::to_string(bugfix);
  ASSERT_GE(text.size(), kernel.size());
  // Only the end of the text is fixed; what stands before the kernel part may vary.
  EXPECT_EQ(text.substr(text.size() - kernel.size()), kernel) << text;
  EXPECT_EQ(System::GetOSRelease(), System::OSReleaseUnknown) << "only the old 10.x releases are numbered";
}

TEST(UUID, TextFormGroupsUpperCaseHex)
{
  const struct
  {
    uint8_t bytes[16];
    const char* text;
  } cases[] = {
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "00010203-0405-0607-0809-0A0B0C0D0E0F"},
    {{0xFF, 0xFE, 0xAB, 0xCD, 0xEF, 0x10, 0x4A, 0x5B, 0x80, 0x9C, 0, 0, 0, 0, 0, 0xA0},
     "FFFEABCD-EF10-4A5B-809C-0000000000A0"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(UUID(c.bytes).ToString().c_str(), c.text);
}

TEST(UUID, CreateGivesDistinctRandomVersion4Identifiers)
{
  EXPECT_EQ(UUID::GetSize(), 16u);
  std::set<std::string> texts;
  for (int i = 0; i < 100; ++i) {
    UUID id = UUID::Create();
    uint8_t bytes[16];
    id.GetBytes(bytes);
    // The version is the high half of byte 6: 0x4A >> 4 is 4.
    EXPECT_EQ(bytes[6] >> 4, 4) << "version";
    // The variant is the top two bits of byte 8, binary 10, so the byte lies between 0x80 and
    // 0xBF.
    EXPECT_EQ(bytes[8] >> 6, 2) << "variant";
    EXPECT_EQ(UUID(bytes), id);
    const std::string text = id.ToString().c_str();
    // 32 hex digits and 4 hyphens.
    EXPECT_EQ(text.size(), 36u);
    texts.insert(text);
  }
  // The set drops duplicates, so 100 entries mean that no two texts were equal.
  EXPECT_EQ(texts.size(), 100u);
  UUID first = UUID::Create();
  EXPECT_NE(first, UUID::Create());
}

TEST(UUID, ComparesBytesAsUnsigned)
{
  uint8_t low[16] = {};
  uint8_t high[16] = {};
  low[3] = 0x7F;
  high[3] = 0x80; // would be negative as a signed byte
  high[15] = 0x00;
  low[15] = 0xFF; // later bytes do not matter
  EXPECT_TRUE(UUID(low) < UUID(high));
  EXPECT_FALSE(UUID(high) < UUID(low));
  EXPECT_FALSE(UUID(low) < UUID(low));
  EXPECT_TRUE(UUID(low) != UUID(high));
  EXPECT_TRUE(UUID(low) == UUID(low));
}

} // namespace
