/*
 * Loads a real test plugin through Util::Library and calls functions found in it, then checks how
 * the class reads executable headers. The loading tests follow one life cycle: a Library is built
 * from a path, a lookup gives null until Load succeeds, and Unload brings that state back. The
 * architecture tests need no loading: small helpers build header bytes in memory, which are
 * written to a file for GetArchitectures to read. Files that cannot be loaded or recognized are
 * expected to give false or an empty list.
 */
#include "Util/Library.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using Util::Library;

namespace {

using AnswerFunction = int (*)();
using AddFunction = int (*)(int, int);

TEST(Library, NothingIsLoadedBeforeLoad)
{
  Library library{String(HC_TEST_PLUGIN_PATH)};
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.GetFunction("hc_test_plugin_answer"), nullptr);
}

TEST(Library, LoadsAndLooksUpFunctions)
{
  Library library{String(HC_TEST_PLUGIN_PATH)};
  ASSERT_TRUE(library.Load());
  EXPECT_TRUE(library.IsLoaded());
  EXPECT_TRUE(library.Load()) << "a second load is a no-op";
  // The lookup returns an untyped pointer, so the alias must match the function's signature in the
  // plugin; nothing checks the cast.
  auto answer = reinterpret_cast<AnswerFunction>(library.GetFunction("hc_test_plugin_answer"));
  auto add = reinterpret_cast<AddFunction>(library.GetFunction("hc_test_plugin_add"));
  // Asserted, not just expected, because the calls below would go through a null pointer.
  ASSERT_NE(answer, nullptr);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(library.GetFunction("no_such_function"), nullptr);
  EXPECT_TRUE(library.GetInfoValue("CFBundleName").IsNull());

  library.Unload();
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.GetFunction("hc_test_plugin_answer"), nullptr);
  // A second Unload must be harmless, just as a second Load is.
  library.Unload();
}

TEST(Library, PathGivenAsPlainText)
{
  Library library(HC_TEST_PLUGIN_PATH);
  ASSERT_TRUE(library.Load());
  EXPECT_NE(library.GetFunction("hc_test_plugin_answer"), nullptr);
  // The cast keeps the argument a const char*, so the plain text constructor is the one given the
  // null pointer; it must end in a failed Load.
  Library none(static_cast<const char*>(nullptr));
  EXPECT_FALSE(none.Load());
}

// The loader knows each library by the descriptor entry it was loaded through: a second file loaded
// while the first is held must be its own object, not the first one found again by that name.
TEST(Library, TwoFilesLoadedAtOnceStayApart)
{
  // The copy has the same bytes under another path. Equal function addresses would therefore mean
  // that the loader returned the first object again instead of mapping the second file.
  const std::string copy = hc::test::MakeTempSubdir("plugins") + "/copy.so";
  hc::test::WriteFileBytes(copy, hc::test::ReadFileBytes(HC_TEST_PLUGIN_PATH));
  Library first{String(HC_TEST_PLUGIN_PATH)};
  Library second{String(copy.c_str())};
  ASSERT_TRUE(first.Load());
  ASSERT_TRUE(second.Load());
  EXPECT_NE(first.GetFunction("hc_test_plugin_answer"), second.GetFunction("hc_test_plugin_answer"));
  // Unloaded and loaded again, the copy is still the copy.
  second.Unload();
  ASSERT_TRUE(second.Load());
  EXPECT_NE(first.GetFunction("hc_test_plugin_answer"), second.GetFunction("hc_test_plugin_answer"));
}

TEST(Library, LoadFromFilePath)
{
  Library library{Util::FilePath(String(HC_TEST_PLUGIN_PATH))};
  ASSERT_TRUE(library.Load());
  EXPECT_NE(library.GetFunction("hc_test_plugin_answer"), nullptr);
}

TEST(Library, LoadFailsForEmptyOrMissingPaths)
{
  for (const char* path : {"", "/nonexistent/libnothing.so"}) {
    Library library{String(path)};
    EXPECT_FALSE(library.Load()) << path;
    EXPECT_FALSE(library.IsLoaded());
  }
  // Braces are needed here: with parentheses this line would declare a function instead of an
  // object.
  Library nullPath{String()};
  EXPECT_FALSE(nullPath.Load());
  // A file that exists but is no shared library must fail like a missing one.
  Library notALibrary{String(HC_SOURCE_DIR "/CMakeLists.txt")};
  EXPECT_FALSE(notALibrary.Load());
}

TEST(Library, BundleFolderLoadsTheLibraryNamedAfterIt)
{
  // The library's name comes from the folder's: Thing.plugin is expected to hold Thing.so. A
  // folder without such a file, like Empty.plugin below, does not load.
  const std::string bundle = hc::test::MakeTempSubdir("Thing.plugin");
  hc::test::WriteFileBytes(bundle + "/Thing.so", hc::test::ReadFileBytes(HC_TEST_PLUGIN_PATH));

  Library library{Util::FolderPath(String(bundle.c_str()))};
  EXPECT_TRUE(library.GetArchitectures().empty()) << "not loaded yet";
  ASSERT_TRUE(library.Load());
  auto answer = reinterpret_cast<AnswerFunction>(library.GetFunction("hc_test_plugin_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);

  Library empty{Util::FolderPath(String(hc::test::MakeTempSubdir("Empty.plugin").c_str()))};
  EXPECT_FALSE(empty.Load());
}

// ---- executable architectures -------------------------------------------------------------------

void PutBig(std::string& bytes, uint32_t v)
{
  // Highest byte first: 0xCAFEBABE is added as CA FE BA BE.
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes += static_cast<char>((v >> shift) & 0xFF);
}

// Lowest byte first: 0xFEEDFACE is added as CE FA ED FE.
void PutLittle(std::string& bytes, uint32_t v)
{
  for (int shift = 0; shift <= 24; shift += 8)
    bytes += static_cast<char>((v >> shift) & 0xFF);
}

// Type and subtype count together: the table below expects no architecture when the type is known
// but the subtype differs.
struct Arch
{
  uint32_t type;
  uint32_t subtype;
};

// Builds 8 bytes of header and 20 for each record, all big-endian. The count written is separate
// from the records given, so a header can promise more than follows: a claim of 2 with one record
// gives 28 bytes where 48 are due.
std::string Universal(uint32_t claimedCount, std::initializer_list<Arch> records)
{
  std::string bytes;
  PutBig(bytes, 0xCAFEBABE);
  PutBig(bytes, claimedCount);
  for (const Arch& a : records) {
    PutBig(bytes, a.type);
    PutBig(bytes, a.subtype);
    PutBig(bytes, 4096); // offset
    PutBig(bytes, 100);  // size
    PutBig(bytes, 12);   // alignment
  }
  return bytes;
}

// A thin header of 28 (32-bit) or 32 (64-bit) bytes, little- or big-endian.
std::string Thin(bool is64, bool bigEndian, Arch arch, size_t length = 0)
{
  std::string bytes;
  auto put = bigEndian ? PutBig : PutLittle;
  put(bytes, is64 ? 0xFEEDFACF : 0xFEEDFACE);
  put(bytes, arch.type);
  put(bytes, arch.subtype);
  // The three fields above take 12 bytes; zeros are added four at a time, which ends exactly on 28
  // or 32.
  while (bytes.size() < (is64 ? 32u : 28u))
    put(bytes, 0);
  // A length other than 0 cuts the header short, for instance to 20 of its 28 bytes; 0 keeps it
  // whole.
  if (length != 0)
    bytes.resize(length);
  return bytes;
}

TEST(Library, ArchitecturesOfExecutableFiles)
{
  const Arch i386{7, 3}, x86_64{0x1000007, 3}, ppc{18, 0}, ppc64{0x1000012, 0};
  using A = Library::Architecture;
  // Results are expected in record order, with duplicates kept and unknown types left out. The
  // limit lies between 19 and 20 records: the file claiming 20 really holds all 20, in 408 bytes,
  // so its empty result comes from the count and not from missing data. A file whose records are
  // cut short gives nothing, not even the record that is complete.
  const struct
  {
    const char* name;
    std::string bytes;
    std::vector<A> expected;
  } cases[] = {
    {"three bytes", std::string("\xCA\xFE\xBA", 3), {}},
    {"text", "hello, world\n", {}},
    {"universal", Universal(2, {x86_64, i386}), {Library::X86_64, Library::I386}},
    {"universal, all four", Universal(4, {i386, x86_64, ppc, ppc64}),
     {Library::I386, Library::X86_64, Library::PPC, Library::PPC64}},
    {"universal, unknown cpu skipped", Universal(2, {{12, 9}, ppc}), {Library::PPC}},
    {"universal, 19 records", Universal(19, {i386, i386, i386, i386, i386, i386, i386, i386, i386, i386,
                                             i386, i386, i386, i386, i386, i386, i386, i386, i386}),
     std::vector<A>(19, Library::I386)},
    {"universal claims 20", Universal(20, {i386, i386, i386, i386, i386, i386, i386, i386, i386, i386,
                                           i386, i386, i386, i386, i386, i386, i386, i386, i386, i386}),
     {}},
    {"universal, records cut short", Universal(2, {i386}), {}},
    {"universal header only", Universal(0, {}), {}},
    {"universal, 7 bytes", Universal(1, {}).substr(0, 7), {}},
    {"32-bit little-endian", Thin(false, false, i386), {Library::I386}},
    {"64-bit little-endian", Thin(true, false, x86_64), {Library::X86_64}},
    {"32-bit big-endian", Thin(false, true, ppc), {Library::PPC}},
    {"64-bit big-endian", Thin(true, true, ppc64), {Library::PPC64}},
    {"subtype with capability bits", Thin(true, false, {0x1000007, 0x80000003}), {}},
    {"i386 type, other subtype", Thin(false, false, {7, 0}), {}},
    {"32-bit header cut short", Thin(false, false, i386, 20), {}},
    {"64-bit header cut short", Thin(true, false, x86_64, 30), {}},
  };
  for (const auto& c : cases) {
    // One path is written anew for each row, so a fresh Library has to read the file as it is now.
    const std::string path = hc::test::TempDir() + "/exe";
    hc::test::WriteFileBytes(path, c.bytes);
    Library library{String(path.c_str())};
    EXPECT_EQ(library.GetArchitectures(), c.expected) << c.name;
  }
}

TEST(Library, ArchitecturesOfMissingOrForeignFilesAreEmpty)
{
  EXPECT_TRUE(Library{String("/nonexistent/file")}.GetArchitectures().empty());
  // The plugin is a loadable library, but its ELF header is none of the kinds built above, so the
  // list stays empty.
  EXPECT_TRUE(Library{String(HC_TEST_PLUGIN_PATH)}.GetArchitectures().empty()) << "an ELF file";
}

} // namespace
