/*
 * Checks paths as text: first the functions that work on plain strings, then the file and folder
 * values. A value keeps a stored text, made absolute when it is set, while GetString() gives the
 * canonical form, and comparisons follow that form. Most cases need nothing on disk. HOME and the
 * working folder belong to the whole process, so tests that change them do so through scoped
 * objects that must live until the last check.
 */
#include "Util/Path.h"

#include "ScopedEnv.h"
#include "TestEnvironment.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using hc::test::Std;
using Util::FilePath;
using Util::FolderPath;

// Gives an empty string when getcwd fails, as it does for a folder whose path does not fit the
// buffer.
std::string WorkingFolder()
{
  char buffer[4096];
  return ::getcwd(buffer, sizeof(buffer)) != nullptr ? std::string(buffer) : std::string();
}

// Changes the working folder for one test.
class ScopedWorkingFolder
{
public:
  // The old folder is read in the initializer, before the body leaves it. getcwd gives an absolute
  // path, so the way back does not depend on where the test ends up.
  explicit ScopedWorkingFolder(const std::string& folder) : m_old(WorkingFolder())
  {
    EXPECT_EQ(0, ::chdir(folder.c_str()));
  }
  ~ScopedWorkingFolder() { (void)::chdir(m_old.c_str()); }

private:
  std::string m_old;
};

// A row for the parameterized suites below: the text given and the text wanted.
struct TextCase
{
  const char* input;
  const char* expected;
};

class CanonicalizeTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(CanonicalizeTest, GivesTheNormalForm)
{
  EXPECT_EQ(GetParam().expected, Std(Util::Path::Canonicalize(GetParam().input)));
}

// Each result ends in a slash, even where the text looks like a file. A ".." removes the name
// before it and a "." stays: "/a/./b/../c" loses "b" and becomes "/a/./c/". At the root a ".." has
// nothing to remove and is dropped, but in a relative text one can remain: "x/../../y" gives
// "../y/". Runs of slashes shrink to one inside the text, yet stay as they are in front of a name,
// as in "//srv/x/".
INSTANTIATE_TEST_SUITE_P(Table, CanonicalizeTest,
                         ::testing::Values(TextCase{"a\\b//c/", "a/b/c/"}, TextCase{"", "/"}, TextCase{"/", "/"},
                                           TextCase{"////", "/"}, TextCase{"/a/./b/../c", "/a/./c/"},
                                           TextCase{"../..", "/"}, TextCase{"/../a", "/a/"},
                                           TextCase{"/..", "/"}, TextCase{"/a/../../b", "/b/"},
                                           TextCase{"/a/b/..", "/a/"}, TextCase{"x/../../y", "../y/"},
                                           TextCase{"//srv//x", "//srv/x/"}, TextCase{"///x", "///x/"},
                                           TextCase{"/a/b/", "/a/b/"}, TextCase{"C:\\dir\\f", "C:/dir/f/"},
                                           TextCase{"/a//b///c", "/a/b/c/"}));

TEST(PathText, CanonicalizeOfNullIsTheRoot)
{
  EXPECT_EQ("/", Std(Util::Path::Canonicalize(String())));
}

class LastComponentTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(LastComponentTest, TakesTheTextAfterTheLastSeparator)
{
  EXPECT_EQ(GetParam().expected, Std(Util::Path::GetLastComponent(GetParam().input)));
}

// Slash, backslash and the colon of "C:name" all separate here. Separators at the end are passed
// over first, so "/a/b/" gives "b", and a text of nothing else gives an empty name.
INSTANTIATE_TEST_SUITE_P(Table, LastComponentTest,
                         ::testing::Values(TextCase{"/a/b.txt", "b.txt"}, TextCase{"/a/b/", "b"},
                                           TextCase{"a\\b\\\\", "b"}, TextCase{"///", ""},
                                           TextCase{"C:name", "name"}, TextCase{"name", "name"},
                                           TextCase{"/a\\b/c", "c"}, TextCase{"/a/b\\c", "c"}));

TEST(PathText, ListedNamesSplitOnlyAtSlashes)
{
  // A backslash is an ordinary character of a name here, unlike in GetLastComponent: "/a/b\c.png"
  // has the name "b\c.png", not "c.png". The folder keeps its text as written, doubled slashes
  // included. A null folder in a row means that the text has no slash and so no folder.
  struct Case
  {
    const char* text;
    const char* folder;
    const char* name;
  } cases[] = {{"/a/b\\c.png", "/a/", "b\\c.png"}, {"/a\\\\b/", "/", "a\\\\b"}, {"/x%2/t ", "/x%2/", "t "},
               {"/a//B", "/a//", "B"}, {"name\\x", nullptr, "name\\x"}, {"/", "/", ""}};
  for (const Case& c : cases)
  {
    const String folder = Util::Path::GetListedFolder(c.text);
    EXPECT_EQ(c.folder == nullptr, folder.IsNull()) << c.text;
    if (c.folder)
    {
      EXPECT_EQ(c.folder, Std(folder)) << c.text;
    }
    EXPECT_EQ(c.name, Std(Util::Path::GetListedName(c.text))) << c.text;
  }
}

TEST(PathText, IsRelative)
{
  // Only the first character counts: a slash or backslash makes the text absolute, so " /a" with
  // its blank is relative, and so are "~/a" and "C:/a". Empty and null text are not relative.
  struct Case
  {
    const char* text;
    bool relative;
  } cases[] = {{"", false}, {"/a", false}, {"\\a", false}, {"a", true}, {" /a", true}, {"~/a", true}, {"C:/a", true}};
  for (const Case& c : cases)
    EXPECT_EQ(c.relative, Util::Path::IsRelative(c.text)) << c.text;
  EXPECT_FALSE(Util::Path::IsRelative(String()));
}

TEST(PathText, MakeAbsoluteExpandsTheHomeFolder)
{
  hc::test::ScopedEnv home("HOME", "/home/tester");
  const std::string cwd = WorkingFolder();
  // Only a "~" that stands alone or before a separator means the home folder; "~user/x" is an
  // ordinary name in the working folder. A bare "~" gains a slash at its end.
  struct Case
  {
    const char* text;
    std::string expected;
  } cases[] = {{"~", "/home/tester/"},        {"~/", "/home/tester/"},
               {"~/x", "/home/tester/x"},     {"~\\x", "/home/tester/x"},
               {"~user/x", cwd + "/~user/x"}, {"/abs/x", "/abs/x"},
               {"rel/x", cwd + "/rel/x"}};
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, Std(Util::Path::MakeAbsolute(c.text))) << c.text;
}

TEST(PathText, MakeAbsoluteWithoutHomeUsesTheRoot)
{
  hc::test::ScopedEnv home("HOME", nullptr);
  // The root takes the place of the home folder, without doubling the slash.
  EXPECT_EQ("/x", Std(Util::Path::MakeAbsolute("~/x")));
  EXPECT_EQ("/x", Std(FilePath("~/x").GetString()));
}

TEST(PathText, TheWorkingFolderIsReadWhateverItsLength)
{
  std::string deep = hc::test::TempDir();
  // Each round adds 101 characters, a slash and a name of 100, until the path has at least 1500.
  // The folders are made one by one because mkdir creates only the last component.
  while (deep.size() < 1500)
  {
    deep += "/" + std::string(100, 'd');
    ASSERT_EQ(0, ::mkdir(deep.c_str(), 0700));
  }
  ScopedWorkingFolder inside(deep);
  EXPECT_EQ(deep + "/x", Std(FilePath("x").GetStoredString()));
}

TEST(FilePathValue, BlankTextGivesTheNullPath)
{
  // Blank text is stored as null, but GetString() still gives an empty text rather than a null
  // one.
  for (const char* text : {"", "   ", "\t\n"})
  {
    FilePath path(text);
    EXPECT_TRUE(path.GetStoredString().IsNull()) << '"' << text << '"';
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ("", Std(path.GetString()));
  }
  FilePath path("/a");
  path.Set("  ");
  EXPECT_TRUE(path.IsEmpty());
  FilePath cleared("/a");
  cleared.Clear();
  EXPECT_TRUE(cleared.GetStoredString().IsNull());
  EXPECT_TRUE(FilePath(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(FilePathValue, LeadingBlanksAreKeptAndMakeTheTextRelative)
{
  FilePath path(" a");
  // The blank comes first, so the text does not start with a separator and the working folder is
  // put before it. What is stored is already absolute, hence IsRelative() is false.
  EXPECT_EQ(WorkingFolder() + "/ a", Std(path.GetStoredString()));
  EXPECT_FALSE(path.IsRelative());
}

TEST(FilePathValue, HomeFolderTextHasNoTrailingSeparator)
{
  hc::test::ScopedEnv home("HOME", "/home/tester");
  EXPECT_EQ("/home/tester/", Std(FilePath("~").GetStoredString()));
  EXPECT_EQ("/home/tester", Std(FilePath("~").GetString()));
  EXPECT_EQ("/home/tester", Std(FilePath("~/").GetString()));
  EXPECT_EQ("/home/tester/", Std(FolderPath("~").GetString()));
}

TEST(FilePathValue, GetStringIsCanonicalWithoutTrailingSeparator)
{
  EXPECT_EQ("/a/b.txt", Std(FilePath("/a//b.txt").GetString()));
  EXPECT_EQ("/a/b", Std(FilePath("/a\\b\\").GetString()));
  EXPECT_EQ("/b", Std(FilePath("/a/../b").GetString()));
  // The canonical "/" consists of the separator that is taken off, so the root gives the same
  // empty text as a null path.
  EXPECT_EQ("", Std(FilePath("/").GetString()));
  EXPECT_EQ("", Std(FilePath().GetString()));
}

TEST(FilePathValue, NamesOfAFile)
{
  struct Case
  {
    const char* path;
    const char* name;
    const char* base;
    // The last dot divides base and extension, so "archive.tar.gz" has the base "archive.tar". For
    // ".profile" that dot comes first and the base is empty. "name." and "README" both have an
    // empty extension, but only the former loses a dot in its base.
    const char* extension;
  } cases[] = {{"/a/archive.tar.gz", "archive.tar.gz", "archive.tar", "gz"},
               {"/a/.profile", ".profile", "", "profile"},
               {"/a/README", "README", "README", ""},
               {"/a/name.", "name.", "name", ""},
               {"/a\\b.c", "b.c", "b", "c"}};
  for (const Case& c : cases)
  {
    FilePath path(c.path);
    EXPECT_EQ(c.name, Std(path.GetFileName())) << c.path;
    EXPECT_EQ(c.base, Std(path.GetBaseName())) << c.path;
    EXPECT_EQ(c.extension, Std(path.GetExtension())) << c.path;
  }
}

TEST(FilePathValue, GetFolder)
{
  EXPECT_EQ("/", Std(FilePath("/x").GetFolder().GetStoredString()));
  EXPECT_TRUE(FilePath("/x").GetFolder().IsRoot());
  EXPECT_EQ("/a/b/", Std(FilePath("/a/b/c.txt").GetFolder().GetStoredString()));
  // The slash at the end does not make "b" the folder: the path still names "b", which lies in
  // "/a/".
  EXPECT_EQ("/a/", Std(FilePath("/a/b/").GetFolder().GetStoredString()));
  EXPECT_TRUE(FilePath().GetFolder().GetStoredString().IsNull());
}

TEST(FilePathValue, ComparesCanonicalTextByteWise)
{
  EXPECT_TRUE(FilePath("/a//b.txt") == FilePath("/a/b.txt"));
  EXPECT_TRUE(FilePath("/a/b") == FilePath("/a/b/"));
  EXPECT_TRUE(FilePath("/a/x/../b") == FilePath("/a/b"));
  // Linux file systems tell letter case apart, so these name two files.
  EXPECT_FALSE(FilePath("/A/B.TXT") == FilePath("/a/b.txt"));
  EXPECT_TRUE(FilePath("/A/B.TXT") != FilePath("/a/b.txt"));
  // Both have an empty GetString(), so they are equal although only one has a null stored text.
  EXPECT_TRUE(FilePath() == FilePath("/"));
  EXPECT_TRUE(FilePath("/a/b") < FilePath("/a/c"));
  EXPECT_FALSE(FilePath("/a/c") < FilePath("/a/b"));
  EXPECT_TRUE(FilePath("/a/b") <= FilePath("/a//b"));
  // In byte order "A" (65) comes before "a" (97).
  EXPECT_TRUE(FilePath("/A") < FilePath("/a"));
}

TEST(FilePathValue, GetURL)
{
  EXPECT_EQ("file:///tmp/a%20b.txt", Std(FilePath("/tmp/a b.txt").GetURL()));
}

TEST(FolderPathValue, TextEndsInASeparator)
{
  EXPECT_EQ("/a/b/", Std(FolderPath("/a/b").GetStoredString()));
  // A backslash already counts as the ending separator, so no slash is added to the stored text;
  // GetString() turns it into one.
  EXPECT_EQ("/a\\", Std(FolderPath("/a\\").GetStoredString()));
  EXPECT_EQ("/a/", Std(FolderPath("/a\\").GetString()));
  EXPECT_TRUE(FolderPath("  ").GetStoredString().IsNull());
  // A null folder gives "/" where a null file path gives an empty text.
  EXPECT_EQ("/", Std(FolderPath().GetString()));
  FolderPath cleared("/a");
  cleared.Clear();
  EXPECT_TRUE(cleared.IsEmpty());
}

TEST(FolderPathValue, ParentsUpToTheRoot)
{
  FolderPath folder("/a/b");
  EXPECT_EQ("/a/", Std(folder.GetParent().GetStoredString()));
  EXPECT_EQ("/", Std(folder.GetParent().GetParent().GetStoredString()));
  EXPECT_TRUE(folder.GetParent().GetParent().IsRoot());
  // Above the root there is only the null path, whose parent is null again. IsRoot() is true for
  // it too, so a walk upwards can stop at IsRoot().
  EXPECT_TRUE(FolderPath("/").GetParent().GetStoredString().IsNull());
  EXPECT_TRUE(FolderPath().GetParent().GetStoredString().IsNull());
}

TEST(FolderPathValue, IsRoot)
{
  EXPECT_TRUE(FolderPath().IsRoot());
  EXPECT_TRUE(FolderPath("/").IsRoot());
  EXPECT_TRUE(FolderPath("//").IsRoot());
  // The canonical text decides: "/a/.." comes to "/".
  EXPECT_TRUE(FolderPath("/a/..").IsRoot());
  EXPECT_FALSE(FolderPath("/a").IsRoot());
}

TEST(FolderPathValue, Names)
{
  EXPECT_EQ("b", Std(FolderPath("/a/b/").GetName()));
  EXPECT_EQ("b.d", Std(FolderPath("/a/b.d").GetName()));
  EXPECT_EQ("b", Std(FolderPath("/a/b.d").GetBaseName()));
  // Root and null path compare equal, yet their names differ: "/" for the one, null for the other.
  EXPECT_EQ("/", Std(FolderPath("/").GetName()));
  EXPECT_TRUE(FolderPath().GetName().IsNull());
}

TEST(FolderPathValue, MakesPathsInside)
{
  FolderPath folder("/a");
  // The folder's text already ends in a separator, so the name follows it directly.
  EXPECT_EQ("/a/f.txt", Std(folder.GetFilePath("f.txt").GetStoredString()));
  EXPECT_EQ("/a/s/", Std(folder.GetSubFolder("s").GetStoredString()));
  EXPECT_EQ("/a/s/t/", Std(folder.GetSubFolder("s").GetSubFolder("t").GetString()));
}

TEST(FolderPathValue, Compares)
{
  EXPECT_TRUE(FolderPath("/a/b") == FolderPath("/a//b/"));
  EXPECT_FALSE(FolderPath("/a/B") == FolderPath("/a/b"));
  EXPECT_TRUE(FolderPath() == FolderPath("/"));
  EXPECT_TRUE(FolderPath("/a") < FolderPath("/b"));
  EXPECT_TRUE(FolderPath("/a") <= FolderPath("/a/"));
}

} // namespace
