/*
 * Runs Util::Dir against real folders on disk and compares its results with what plain system
 * calls report. The base fixture supplies a root folder and helpers that make or inspect entries
 * without going through Dir, so a fault in Dir cannot hide itself in the setup. A derived fixture
 * fills that root with a fixed set of names before each listing test, and the pattern table runs
 * on top of it. Failures appear in two forms: a false result or an empty list, and a FileIO
 * exception whose message, kind and OS error are checked field by field.
 */
#include "Util/Dir.h"
#include "Util/Exception.h"

#include "TestEnvironment.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using hc::test::Std;
using Util::Dir;
using Util::FolderPath;
using Util::Exception::FileIO;

// Converts to std::string so that EXPECT_EQ can compare and print whole lists. Order is kept, so
// the listing tests check the sorting as well as the contents.
std::vector<std::string> Names(const std::vector<String>& names)
{
  std::vector<std::string> result;
  for (const String& name : names)
    result.push_back(Std(name));
  return result;
}

// gtest builds a new fixture object for each test, so m_root is initialised again each time,
// before SetUp runs.
class DirOnDisk : public ::testing::Test
{
protected:
  FolderPath Folder(const std::string& relative) const { return FolderPath((m_root + "/" + relative).c_str()); }
  std::string Path(const std::string& relative) const { return m_root + "/" + relative; }
  void Touch(const std::string& relative) const { hc::test::WriteFileBytes(Path(relative), "x"); }
  // ASSERT_EQ only leaves this helper; the calling test carries on after a failed mkdir. One level
  // is made per call, so a parent has to be made before its child.
  void MakeFolder(const std::string& relative) const { ASSERT_EQ(0, ::mkdir(Path(relative).c_str(), 0700)); }
  bool IsFolder(const std::string& relative) const
  {
    struct stat info;
    // S_ISDIR is reached only when stat succeeded, because info holds nothing usable otherwise.
    // stat follows links, so a link to a folder counts as one.
    return ::stat(Path(relative).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  std::string m_root = hc::test::MakeTempSubdir("dirs");
};

TEST_F(DirOnDisk, Exists)
{
  Touch("file");
  MakeFolder("folder");
  ASSERT_EQ(0, ::symlink(Path("folder").c_str(), Path("link").c_str()));
  EXPECT_TRUE(Dir(Folder("folder")).Exists());
  // A link to a folder exists as a folder, so the answer must come from the link's target and not
  // from the link itself.
  EXPECT_TRUE(Dir(Folder("link")).Exists());
  EXPECT_FALSE(Dir(Folder("file")).Exists());
  EXPECT_FALSE(Dir(Folder("missing")).Exists());
  // A Dir without a path answers false and does not throw.
  EXPECT_FALSE(Dir().Exists());
  EXPECT_TRUE(Dir::Exists(Folder("folder")));
  EXPECT_FALSE(Dir::Exists(FolderPath()));
}

TEST_F(DirOnDisk, CreateRecursiveMakesOnlyWhatIsMissing)
{
  Dir last(Folder("last"));
  EXPECT_TRUE(last.Create(true));
  EXPECT_TRUE(IsFolder("last"));

  // None of the three levels exists yet, so a and a/b have to be made before c.
  EXPECT_TRUE(Dir(Folder("a/b/c")).Create(true));
  EXPECT_TRUE(IsFolder("a/b/c"));
  // Nothing left to make: still true, no mkdir was needed.
  EXPECT_TRUE(Dir(Folder("a/b/c")).Create(true));
  EXPECT_TRUE(Dir::Create(Folder("x/y"), true));
  EXPECT_TRUE(IsFolder("x/y"));
}

TEST_F(DirOnDisk, CreateRecursiveOverAFile)
{
  Touch("plain");
  // A file in the place of the last component gives false, while a file further up the path, as in
  // plain/sub below, makes mkdir fail and throws.
  EXPECT_FALSE(Dir(Folder("plain")).Create(true));

  Dir deeper(Folder("plain/sub"));
  try
  {
    deeper.Create(true);
    FAIL() << "no exception";
  }
  catch (const FileIO& error)
  {
    // For mkdir failures the errno is found only in the message text; GetOSError() stays 0. Rename
    // and Remove report it through GetOSError() instead.
    EXPECT_EQ(String("mkdir() failed with -1/%1").Arg(ENOTDIR), error.GetMessage());
    EXPECT_EQ(FileIO::WriteError, error.GetKind());
    EXPECT_EQ(0, error.GetOSError());
    EXPECT_TRUE(error.GetFolder() == Folder("plain/sub"));
  }
}

TEST_F(DirOnDisk, CreateSingleLevel)
{
  MakeFolder("there");
  // An existing folder gives false here, whereas the recursive form returns true for it.
  EXPECT_FALSE(Dir(Folder("there")).Create(false));
  EXPECT_TRUE(Dir(Folder("new")).Create(false));
  EXPECT_TRUE(IsFolder("new"));
  EXPECT_FALSE(Dir::Create(Folder("new"), false));
  try
  {
    // Without the recursive flag the absent parent is not made, so mkdir fails with ENOENT.
    Dir(Folder("missing/child")).Create(false);
    FAIL() << "no exception";
  }
  catch (const FileIO& error)
  {
    EXPECT_EQ(String("mkdir() failed with -1/%1").Arg(ENOENT), error.GetMessage());
    EXPECT_EQ(FileIO::WriteError, error.GetKind());
  }
}

TEST_F(DirOnDisk, Remove)
{
  // Removing what is not there counts as done, but a folder with contents is kept and throws.
  EXPECT_NO_THROW(Dir(Folder("missing")).Remove());
  MakeFolder("empty");
  Dir(Folder("empty")).Remove();
  EXPECT_FALSE(IsFolder("empty"));

  MakeFolder("full");
  Touch("full/f");
  try
  {
    Dir(Folder("full")).Remove();
    FAIL() << "no exception";
  }
  catch (const FileIO& error)
  {
    EXPECT_EQ(String("rmdir() failed"), error.GetMessage());
    EXPECT_EQ(FileIO::RemoveError, error.GetKind());
    // POSIX lets rmdir report EEXIST as well for a folder with contents; the test expects the
    // platform to choose ENOTEMPTY.
    EXPECT_EQ(ENOTEMPTY, error.GetOSError());
  }
}

TEST_F(DirOnDisk, Rename)
{
  MakeFolder("from");
  Dir folder(Folder("from"));
  folder.Rename(Folder("to"));
  EXPECT_TRUE(IsFolder("to"));
  EXPECT_FALSE(IsFolder("from"));
  // A successful rename also moves the object to the new path, so later calls on it act on the
  // renamed folder.
  EXPECT_TRUE(folder.GetPath() == Folder("to"));

  Dir missing(Folder("missing"));
  try
  {
    missing.Rename(Folder("elsewhere"));
    FAIL() << "no exception";
  }
  catch (const FileIO& error)
  {
    EXPECT_EQ(String("rename() failed"), error.GetMessage());
    EXPECT_EQ(FileIO::RenameError, error.GetKind());
    EXPECT_EQ(ENOENT, error.GetOSError());
    EXPECT_TRUE(error.GetFolder() == Folder("missing"));
  }
  // After a failed rename the object must keep its old path, or it would point at a folder that
  // was never made.
  EXPECT_TRUE(missing.GetPath() == Folder("missing"));
}

TEST_F(DirOnDisk, Times)
{
  MakeFolder("timed");
  Dir folder(Folder("timed"));
  Util::FileTimes set;
  // The two times differ, so mixing up access and modification time on the way in or out would
  // show.
  set.m_iAccessTime = 1000000000;
  set.m_iModificationTime = 1200000000;
  folder.SetTimes(set);
  Util::FileTimes got;
  folder.GetTimes(got);
  EXPECT_EQ(set.m_iAccessTime, got.m_iAccessTime);
  EXPECT_EQ(set.m_iModificationTime, got.m_iModificationTime);

  Dir missing(Folder("missing"));
  Util::FileTimes untouched;
  // A marker value: the failing call must leave it as it is.
  untouched.m_iAccessTime = 7;
  try
  {
    missing.GetTimes(untouched);
    FAIL() << "no exception";
  }
  catch (const FileIO& error)
  {
    EXPECT_EQ(String("Error getting folder time"), error.GetMessage());
    EXPECT_EQ(FileIO::UnexpectedError, error.GetKind());
  }
  EXPECT_EQ(7, untouched.m_iAccessTime);
  EXPECT_THROW(missing.SetTimes(set), FileIO);
}

TEST_F(DirOnDisk, FreeSpace)
{
  unsigned long long bytes = 12345;
  EXPECT_TRUE(Dir(FolderPath(m_root.c_str())).GetFreeSpace(bytes));
  // On failure the result is false and the argument keeps its former value, so callers have to
  // look at the return value before using the number.
  unsigned long long unchanged = 12345;
  EXPECT_FALSE(Dir(Folder("missing")).GetFreeSpace(unchanged));
  EXPECT_EQ(12345u, unchanged);
  // On 64-bit Linux uint64_t is unsigned long, a different type from unsigned long long, so this
  // covers a second argument type. The check below needs a volume with some space left.
  uint64_t sized = 0;
  EXPECT_TRUE(Dir(FolderPath(m_root.c_str())).GetFreeSpace(sized));
  EXPECT_GT(sized, 0u);
}

class DirListing : public DirOnDisk
{
protected:
  // The names mix upper and lower case so that byte order and alphabetical order differ: B.Png
  // sorts before a.png. Abyss shares the prefix ab with three files, so a folder slipping into a
  // file listing would be noticed.
  void SetUp() override
  {
    for (const char* name : {"a.png", "B.Png", "abc.txt", "ABx", "aba", "zeta"})
      Touch(name);
    MakeFolder("sub");
    MakeFolder("Abyss");
  }
};

// The expected files are listed in byte order, upper case first, because the comparison includes
// the order.
struct PatternCase
{
  const char* pattern;
  std::vector<std::string> files;
};

// WithParamInterface only adds the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from DirListing.
class DirPattern : public DirListing, public ::testing::WithParamInterface<PatternCase>
{
};

TEST_P(DirPattern, FileNamesMatchIgnoringCase)
{
  std::vector<String> names;
  // The first false replaces the contents of names instead of appending; the second keeps folders
  // out.
  Dir(FolderPath(m_root.c_str())).GetFileNames(names, GetParam().pattern, false, false);
  EXPECT_EQ(GetParam().files, Names(names));
}

// A pattern without a star matches as a prefix, so ab finds abc.txt, and an empty one matches like
// a lone star. In ab*ba the two ends may share a letter: aba fits although it has only three.
// a*b*c finds nothing, even though abc.txt starts with those letters.
INSTANTIATE_TEST_SUITE_P(Table, DirPattern,
                         ::testing::Values(PatternCase{"*.PNG", {"B.Png", "a.png"}},
                                           PatternCase{"ab", {"ABx", "aba", "abc.txt"}},
                                           PatternCase{"", {"ABx", "B.Png", "a.png", "aba", "abc.txt", "zeta"}},
                                           PatternCase{"*", {"ABx", "B.Png", "a.png", "aba", "abc.txt", "zeta"}},
                                           PatternCase{"ab*ba", {"aba"}}, PatternCase{"a*b*c", {}},
                                           PatternCase{"*x", {"ABx"}}));

TEST_F(DirListing, FolderNamesAreSortedByteWise)
{
  std::vector<String> names;
  Dir(FolderPath(m_root.c_str())).GetFolderNames(names, "", false);
  EXPECT_EQ((std::vector<std::string>{"Abyss", "sub"}), Names(names));
  // The list still holds two names from the call before; without append they are dropped, leaving
  // only the match.
  Dir(FolderPath(m_root.c_str())).GetFolderNames(names, "AB", false);
  EXPECT_EQ((std::vector<std::string>{"Abyss"}), Names(names));
}

TEST_F(DirListing, AppendSortsOldAndNewNamesTogether)
{
  // The old names start out of order, and the result is one sorted list: 0 is 0x30, A is 0x41, s
  // and z come later.
  std::vector<String> names{String("zz-old"), String("0-old")};
  Dir(FolderPath(m_root.c_str())).GetFolderNames(names, "", true);
  EXPECT_EQ((std::vector<std::string>{"0-old", "Abyss", "sub", "zz-old"}), Names(names));
}

TEST_F(DirListing, MissingFolderGivesNoNames)
{
  std::vector<String> names{String("old")};
  Dir(Folder("missing")).GetFileNames(names, "", false, false);
  EXPECT_TRUE(names.empty());
  names = {String("z"), String("a")};
  // With append, a folder that can't be listed leaves the vector alone. The order z, a shows that
  // it is not even sorted.
  Dir(Folder("missing")).GetFileNames(names, "", true, false);
  EXPECT_EQ((std::vector<std::string>{"z", "a"}), Names(names));
  Dir().GetFolderNames(names, "", false);
  EXPECT_TRUE(names.empty());
  Dir::ListFileNames(Path("missing").c_str(), names, "", false, true);
  EXPECT_TRUE(names.empty());
}

TEST_F(DirListing, LinksCountAsWhatTheyPointTo)
{
  MakeFolder("links");
  ASSERT_EQ(0, ::symlink(Path("sub").c_str(), Path("links/to-folder").c_str()));
  ASSERT_EQ(0, ::symlink(Path("zeta").c_str(), Path("links/to-file").c_str()));
  // The target is never made, so this link must turn up in none of the three listings below.
  ASSERT_EQ(0, ::symlink(Path("nothing").c_str(), Path("links/dangling").c_str()));
  std::vector<String> names;
  Dir links(Folder("links"));
  links.GetFolderNames(names, "", false);
  EXPECT_EQ((std::vector<std::string>{"to-folder"}), Names(names));
  links.GetFileNames(names, "", false, false);
  EXPECT_EQ((std::vector<std::string>{"to-file"}), Names(names));
  // The last argument lets folders into the file listing, here by way of a link.
  links.GetFileNames(names, "", false, true);
  EXPECT_EQ((std::vector<std::string>{"to-file", "to-folder"}), Names(names));
}

TEST_F(DirListing, OnlyDirectoriesAreFolders)
{
  MakeFolder("special");
  // A fifo is neither a folder nor a regular file, so it tests that entries are not sorted into
  // just those two groups.
  ASSERT_EQ(0, ::mkfifo(Path("special/pipe").c_str(), 0600));
  MakeFolder("special/real");
  std::vector<String> names;
  Dir(Folder("special")).GetFolderNames(names, "", false);
  EXPECT_EQ((std::vector<std::string>{"real"}), Names(names));
  Dir::ListFolderNames(Path("special").c_str(), names, "", false);
  EXPECT_EQ((std::vector<std::string>{"real"}), Names(names));
  Dir(Folder("special")).GetFileNames(names, "", false, false);
  EXPECT_TRUE(names.empty());
  // With the last argument set, the pipe is listed too, not only the folder: the flag widens the
  // listing beyond regular files and folders.
  Dir(Folder("special")).GetFileNames(names, "", false, true);
  EXPECT_EQ((std::vector<std::string>{"pipe", "real"}), Names(names));
}

TEST_F(DirListing, StaticFormsTakeTheGivenText)
{
  std::vector<String> names;
  Dir::ListFileNames(m_root.c_str(), names, "*.png", false, false);
  EXPECT_EQ((std::vector<std::string>{"B.Png", "a.png"}), Names(names));
  // The trailing slash must make no difference to the names found.
  Dir::ListFolderNames((m_root + "/").c_str(), names, "", false);
  EXPECT_EQ((std::vector<std::string>{"Abyss", "sub"}), Names(names));
}

} // namespace
