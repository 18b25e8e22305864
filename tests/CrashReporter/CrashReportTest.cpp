#include "CrashReporter/CrashReport.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Part of the sanitizer runtime; not every compiler ships its header.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

// Every fstat of the process passes here, so a test can count how often reading a file asks for its
// size: a reader that asks once per byte spends minutes on a large report.
std::atomic<bool> g_bCountFileStats{false};
std::atomic<long> g_lFileStats{0};

extern "C" int fstat(int descriptor, struct stat* info) noexcept
{
  using Fstat = int (*)(int, struct stat*);
  static const Fstat next = reinterpret_cast<Fstat>(dlsym(RTLD_NEXT, "fstat"));
  if (g_bCountFileStats.load())
    ++g_lFileStats;
  return next(descriptor, info);
}

namespace {

using hc::test::TempDir;
using hc::test::WriteFileBytes;
using StringMap = std::map<std::string, std::string>;

// One record of a report file: key, line feed, decimal length, line feed, the value's bytes.
std::string Record(const std::string& key, const std::string& value)
{
  return key + "\n" + std::to_string(value.size()) + "\n" + value;
}

StringMap ToStdMap(const CrashReport::ParameterMap& map)
{
  StringMap out;
  for (const auto& entry : map)
    out[std::string(entry.first.c_str(), entry.first.Length())] = std::string(entry.second.c_str(), entry.second.Length());
  return out;
}

std::vector<std::string> ByteKeys(const CrashReport& report)
{
  std::vector<std::string> keys;
  for (const auto& entry : report.GetByteValues())
  {
    keys.emplace_back(entry.first.c_str(), entry.first.Length());
    EXPECT_TRUE(entry.second.empty());
  }
  return keys;
}

std::string WriteReport(const std::string& bytes)
{
  const std::string path = TempDir() + "/report.txt";
  WriteFileBytes(path, bytes);
  return path;
}

struct ReadCase
{
  const char* m_name;
  std::string m_file;
  bool m_bRead;
  StringMap m_parameters;
  StringMap m_serverParameters;
  std::vector<std::string> m_byteKeys;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReadCase& test, std::ostream* out)
{
  *out << test.m_name;
}

const std::string kPrefix = "BreakpadServerParameterPrefix_";

const ReadCase kReadCases[] = {
  {"EmptyFile", "", true, {}, {}, {}},
  {"OneRecordWithTrailingLineFeed", "BreakpadProduct\n5\nHello\n", true, {{"BreakpadProduct", "Hello"}}, {}, {}},
  {"BlankLinesBeforeKeyAndBetweenKeyAndLength", "\n\nBreakpadVersion\n\n\n3\n1.0", true, {{"BreakpadVersion", "1.0"}}, {}, {}},
  {"ValueEndsAtZeroByte", Record("A", std::string("ab\0cd", 5)), true, {{"A", "ab"}}, {}, {}},
  {"ValueStartingWithZeroIsEmpty", Record("A", std::string("\0cd", 3)), true, {{"A", ""}}, {}, {}},
  {"ValueKeepsLineFeeds", Record("A", "x\ny\n"), true, {{"A", "x\ny\n"}}, {}, {}},
  {"LengthZeroNotesTheKey", "Flag\n0\nNext\n1\nx", true, {{"Next", "x"}}, {}, {"Flag"}},
  {"MalformedLengthReadsAsZero", "Flag\nabc\nNext\n1\nx", true, {{"Next", "x"}}, {}, {"Flag"}},
  {"ServerPrefixWithLengthZeroIsDropped", kPrefix + "X\n0\n", true, {}, {}, {}},
  {"ServerParameterLosesPrefix", Record(kPrefix + "REFCON_ID", "42"), true, {}, {{"REFCON_ID", "42"}}, {}},
  {"PrefixAloneNamesTheEmptyParameter", Record(kPrefix, "v"), true, {}, {{"", "v"}}, {}},
  {"LowerCasePrefixIsOrdinary", Record("breakpadserverparameterprefix_X", "v"), true,
   {{"breakpadserverparameterprefix_X", "v"}}, {}, {}},
  {"LaterValueWins", Record("A", "first") + Record("A", "second"), true, {{"A", "second"}}, {}, {}},
  {"FinalKeyWithoutLength", Record("A", "x") + "\nLast", true, {{"A", "x"}}, {}, {"Last"}},
  {"CarriageReturnsStayInKeys", "BreakpadURL\r\n5\r\nhttp:", true, {{"BreakpadURL\r", "http:"}}, {}, {}},
  {"LengthBeyondFileFailsKeepingEarlierRecords", Record("A", "x") + "B\n100\n0123456789", false, {{"A", "x"}}, {}, {}},
  {"HugeLengthFails", "A\n4000000000\nabc", false, {}, {}, {}},
};

class CrashReportReadTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(CrashReportReadTest, ReadsTables)
{
  const ReadCase& test = GetParam();
  CrashReport report;
  EXPECT_EQ(test.m_bRead, report.Read(Util::FilePath(WriteReport(test.m_file).c_str())));
  EXPECT_EQ(test.m_parameters, ToStdMap(report.GetParameters()));
  EXPECT_EQ(test.m_serverParameters, ToStdMap(report.GetServerParameters()));
  EXPECT_EQ(test.m_byteKeys, ByteKeys(report));
  EXPECT_FALSE(report.HasData());
  EXPECT_EQ(nullptr, report.GetData());
  EXPECT_EQ(0u, report.GetDataSize());
}

INSTANTIATE_TEST_SUITE_P(Files, CrashReportReadTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.m_name); });

// Records of every length around the reader's block size, so that keys, lengths and values begin and
// end on both sides of a block's end; the last value is longer than a block.
TEST(CrashReportTest, RecordsAcrossBlocksReadWhole)
{
  std::string file;
  StringMap expected;
  for (int i = 0; i < 400; ++i)
  {
    const std::string key = "Key" + std::to_string(i) + std::string(size_t(i % 7), 'k');
    const std::string value = std::string(size_t(i * 37 % 1500 + 1), char('a' + i % 26));
    file += (i % 5 == 0 ? "\n" : "") + Record(key, value) + "\n";
    expected[key] = value;
  }
  const std::string big(200000, 'z');
  file += Record("Big", big);
  expected["Big"] = big;
  CrashReport report;
  ASSERT_TRUE(report.Read(Util::FilePath(WriteReport(file).c_str())));
  EXPECT_EQ(expected, ToStdMap(report.GetParameters()));
}

TEST(CrashReportTest, LargeReportAsksForTheFileSizeRarely)
{
  std::string file;
  while (file.size() < 1000000)
    file += Record("BreakpadProduct", std::string(200, 'p')) + "\n";
  file += Record("Name", std::string(300000, 'n'));
  const std::string path = WriteReport(file);
  CrashReport report;
  g_lFileStats.store(0);
  g_bCountFileStats.store(true);
  const bool read = report.Read(Util::FilePath(path.c_str()));
  g_bCountFileStats.store(false);
  EXPECT_TRUE(read);
  EXPECT_EQ(300000u, report.GetParameters().at("Name").Length());
  EXPECT_LT(g_lFileStats.load(), 100);
}

TEST(CrashReportTest, MissingFileFails)
{
  CrashReport report;
  EXPECT_FALSE(report.Read(Util::FilePath((TempDir() + "/none.txt").c_str())));
}

#if defined(__SANITIZE_ADDRESS__)
std::atomic<bool> g_bWatchAllocations{false};
std::atomic<size_t> g_uLargestAllocation{0};

void NoteAllocation(const volatile void*, size_t size)
{
  if (g_bWatchAllocations.load() && size > g_uLargestAllocation.load())
    g_uLargestAllocation.store(size);
}

void NoteFree(const volatile void*) {}

// A damaged length must not make the reader reserve that much memory before it finds out.
TEST(CrashReportTest, HugeLengthAllocatesNothingLarge)
{
  static const int installed = __sanitizer_install_malloc_and_free_hooks(&NoteAllocation, &NoteFree);
  ASSERT_NE(0, installed);
  const std::string path = WriteReport("A\n4000000000\nabc");
  CrashReport report;
  g_uLargestAllocation.store(0);
  g_bWatchAllocations.store(true);
  const bool read = report.Read(Util::FilePath(path.c_str()));
  g_bWatchAllocations.store(false);
  EXPECT_FALSE(read);
  EXPECT_LT(g_uLargestAllocation.load(), size_t(1) << 20);
}
#endif

TEST(CrashReportTest, DisplayNameFallsBackToProduct)
{
  struct Case
  {
    std::string m_file;
    const char* m_expected;
  } const cases[] = {
    {Record("BreakpadProductDisplay", "Display") + Record("BreakpadProduct", "Y"), "Display"},
    {Record("BreakpadProductDisplay", std::string("\0", 1)) + Record("BreakpadProduct", "Y"), "Y"},
    {Record("BreakpadProduct", "Y"), "Y"},
    {"", ""},
  };
  for (const Case& test : cases)
  {
    CrashReport report;
    ASSERT_TRUE(report.Read(Util::FilePath(WriteReport(test.m_file).c_str())));
    EXPECT_STREQ(test.m_expected, report.GetProductDisplayName().c_str());
  }
}

TEST(CrashReportTest, GettersReadTheirKeys)
{
  CrashReport report;
  ASSERT_TRUE(report.Read(Util::FilePath(
    WriteReport(Record("HostProgramDisplayName", "Host") + Record(kPrefix + "REFCON_ID", "7") +
                Record(kPrefix + "LICENSE_TYPE", "Standard") + Record(kPrefix + "Other", "o") +
                Record("MinidumpID", "abc"))
      .c_str())));
  EXPECT_STREQ("Host", report.GetHostProgramDisplayName().c_str());
  EXPECT_STREQ("7", report.GetRefconID().c_str());
  EXPECT_STREQ("Standard", report.GetLicenseType().c_str());
  EXPECT_STREQ("o", report.GetServerParameter("Other").c_str());
  EXPECT_STREQ("abc", report.GetParameter("MinidumpID").c_str());
}

// Asking for a missing key leaves it behind with a null value; the uploader sends it empty.
TEST(CrashReportTest, MissingKeyLookupInsertsNull)
{
  CrashReport report;
  ASSERT_TRUE(report.Read(Util::FilePath(WriteReport("").c_str())));
  EXPECT_TRUE(report.GetRefconID().IsNull());
  ASSERT_EQ(1u, report.GetServerParameters().count("REFCON_ID"));
  EXPECT_TRUE(report.GetServerParameters().at("REFCON_ID").IsNull());
  EXPECT_TRUE(report.GetHostProgramDisplayName().IsNull());
  EXPECT_EQ(1u, report.GetParameters().count("HostProgramDisplayName"));
}

// The report is the file the system finds at the bytes given: a backslash is a letter of a name and
// ".." leaves the folder a link leads to. The file the path's canonical text names stays unread.
TEST(CrashReportTest, ReadsTheFileTheGivenBytesName)
{
  const std::string dir = hc::test::MakeTempSubdir("named");
  ASSERT_EQ(0, mkdir((dir + "/a").c_str(), 0700));
  ASSERT_EQ(0, mkdir((dir + "/deep").c_str(), 0700));
  ASSERT_EQ(0, mkdir((dir + "/deep/sub").c_str(), 0700));
  ASSERT_EQ(0, symlink((dir + "/deep/sub").c_str(), (dir + "/link").c_str()));
  struct Case
  {
    std::string m_given, m_named, m_other;
  } const cases[] = {
    {dir + "/a\\b.report", dir + "/a\\b.report", dir + "/a/b.report"},
    {dir + "/link/../c.report", dir + "/deep/c.report", dir + "/c.report"},
  };
  for (const Case& c : cases)
  {
    WriteFileBytes(c.m_named, Record("BreakpadProduct", "Named"));
    WriteFileBytes(c.m_other, Record("BreakpadProduct", "Other"));
    CrashReport report;
    EXPECT_TRUE(report.Read(Util::FilePath(String(c.m_given.c_str())))) << c.m_given;
    EXPECT_STREQ("Named", report.GetProductDisplayName().c_str()) << c.m_given;
  }
}

// A crash report is a file that names the crashed product or the crash server, by any value, in what
// was read: also when the read broke off later, in that very record too. Nothing else makes one.
TEST(CrashReportTest, OnlyTheProductOrServerKeysMakeACrashReport)
{
  struct Case
  {
    std::string m_file;
    bool m_bNames;
  } const cases[] = {
    {Record("BreakpadProduct", "P"), true},
    {Record("BreakpadProductDisplay", "D"), true},
    {Record("BreakpadURL", "http://x/"), true},
    {"BreakpadURL\n0\n", true},
    {Record("BreakpadProduct", std::string("\0", 1)), true},
    {Record("BreakpadProduct", "P") + "A\n500\nshort", true},
    {"BreakpadURL\n500\nshort", true},
    {"", false},
    {"My thesis\nChapter 1\nIt was a dark and stormy night.\n", false},
    {"Shopping list\n250\nMilk\nBread\n", false},
    {Record("BreakpadVersion", "1.0") + Record("MinidumpDir", "/tmp") + Record("MinidumpID", "d"), false},
    {Record(kPrefix + "BreakpadURL", "http://x/") + Record("breakpadproduct", "p"), false},
  };
  for (const Case& c : cases)
  {
    CrashReport report;
    report.Read(Util::FilePath(WriteReport(c.m_file).c_str()));
    EXPECT_EQ(c.m_bNames, report.NamesProductOrServer()) << c.m_file;
  }
}

// A report holds at most kMaxRecords records, every key read counting (repeated ones and those of
// length 0 too): the one past them ends the read, and what came before stays.
TEST(CrashReportTest, ARecordPastTheBoundEndsTheRead)
{
  std::string file = Record("BreakpadProduct", "P");
  for (unsigned long i = 2; i < CrashReport::kMaxRecords; ++i)
    file += "A\n0\n";
  file += Record("Last", "l") + Record("Past", "p");
  CrashReport report;
  EXPECT_FALSE(report.Read(Util::FilePath(WriteReport(file).c_str())));
  EXPECT_TRUE(report.HasTooManyRecords());
  EXPECT_EQ(StringMap({{"BreakpadProduct", "P"}, {"Last", "l"}}), ToStdMap(report.GetParameters()));
  EXPECT_EQ(std::vector<std::string>{"A"}, ByteKeys(report));

  CrashReport ordinary;
  EXPECT_TRUE(ordinary.Read(Util::FilePath(WriteReport(Record("BreakpadProduct", "P")).c_str())));
  EXPECT_FALSE(ordinary.HasTooManyRecords());
}

// A FIFO at the report's name is let go at once, and what waits in it stays unread.
TEST(CrashReportTest, FifoIsNeverRead)
{
  const std::string fifo = hc::test::MakeTempSubdir("fifo") + "/crash.report";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // Both ends held here: whatever opens the FIFO gets through at once, so a reader that took it for a
  // file fails this test instead of hanging it.
  const int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string queued = Record("BreakpadProduct", "Queued");
  ASSERT_EQ(ssize_t(queued.size()), write(held, queued.data(), queued.size()));
  CrashReport report;
  EXPECT_FALSE(report.Read(Util::FilePath(fifo.c_str())));
  EXPECT_TRUE(report.GetParameters().empty());
  std::string left(queued.size() + 1, '\0');
  EXPECT_EQ(ssize_t(queued.size()), read(held, &left[0], left.size()));
  close(held);
}

} // namespace
