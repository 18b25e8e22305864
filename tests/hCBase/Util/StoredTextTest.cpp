/*
 * Runs file, folder, library, XML and resource operations on names that hold backslashes or pass
 * through a link, inside a temporary directory. The fixture builds the tree, and its helpers turn
 * one relative name into either a raw system path or a FilePath or FolderPath. Tests prepare and
 * check the disk mostly through raw paths and act through the path objects, so a wrong translation
 * shows up as a missing item or as a changed decoy. Steps within a test build on the disk state
 * left by earlier ones.
 */
#include "Util/Dir.h"
#include "Util/Exception.h"
#include "Util/File.h"
#include "Util/Library.h"
#include "Util/Path.h"
#include "Util/ResourceManager.h"
#include "Util/XMLSAXParser.h"

#include "ResourcePacker.h"
#include "TestEnvironment.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

// Files and folders are acted on by the text they were given, as the system reads it: a backslash is
// a letter of a name, and ".." leaves the folder a link leads to. The path's canonical text reads the
// backslash as a separator and folds ".." without asking the disk, and so names another item, which
// must stay untouched.
namespace {

using hc::test::Std;
using Util::Dir;
using Util::File;
using Util::FilePath;
using Util::FolderPath;

// The member initializer of m_root runs before the constructor body, so the directory name is
// ready when the subfolders are made. "/deep" has to come before "/deep/sub", since mkdir makes
// one level only.
class StoredTextTest : public ::testing::Test
{
protected:
  StoredTextTest()
  {
    for (const char* folder : {"/a", "/deep", "/deep/sub"})
      EXPECT_EQ(0, mkdir((m_root + folder).c_str(), 0700));
    // The link leads to deep/sub, so the system resolves "link/../c.txt" to deep/c.txt, while
    // folding the text alone would give c.txt.
    EXPECT_EQ(0, symlink((m_root + "/deep/sub").c_str(), (m_root + "/link").c_str()));
  }

  std::string At(const std::string& relative) const { return m_root + "/" + relative; }
  FilePath FileAt(const std::string& relative) const { return FilePath(String(At(relative).c_str())); }
  FolderPath FolderAt(const std::string& relative) const { return FolderPath(String(At(relative).c_str())); }
  // Uses lstat, so a link counts as present by itself, even if its target is gone.
  bool Exists(const std::string& relative) const
  {
    struct stat info;
    return lstat(At(relative).c_str(), &info) == 0;
  }
  // Keeps only the permission bits and drops the file type; a file that can't be read by stat
  // gives 0.
  mode_t Mode(const std::string& relative) const
  {
    struct stat info;
    return stat(At(relative).c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  std::string m_root = hc::test::MakeTempSubdir("stored");
};

// The given text names one file; "other" is where the canonical text leads.
struct FileCase
{
  const char* m_given;
  const char* m_named;
  const char* m_other;
};

const FileCase kFileCases[] = {
  {"a\\b.txt", "a\\b.txt", "a/b.txt"},
  {"link/../c.txt", "deep/c.txt", "c.txt"},
};

TEST_F(StoredTextTest, FilesAreTheOnesTheirTextsName)
{
  for (const FileCase& c : kFileCases)
  {
    SCOPED_TRACE(c.m_given);
    // Only the decoy exists at this point, so the given path must count as missing. Creating the
    // named file earlier would make these three checks meaningless.
    hc::test::WriteFileBytes(At(c.m_other), "the other file");
    EXPECT_FALSE(File::Exists(FileAt(c.m_given)));
    EXPECT_FALSE(File(FileAt(c.m_given)).IsReadable());
    EXPECT_FALSE(File(FileAt(c.m_given)).GetSize().IsValid());

    hc::test::WriteFileBytes(At(c.m_named), "named");
    File file(FileAt(c.m_given));
    EXPECT_TRUE(file.Exists());
    EXPECT_TRUE(file.IsWritable());
    // "named" has five bytes, and the fallback 0 turns an absent size into a failure. The decoy's
    // text is longer, so its size can't pass either.
    EXPECT_EQ(5u, file.GetSize().GetValueOr(0));
    file.Open(File::OpenFlags::Read);
    const std::vector<unsigned char> bytes = file.ReadRemaining();
    EXPECT_EQ("named", std::string(bytes.begin(), bytes.end()));
    file.Close();

    file.SetPermissions(0640);
    EXPECT_EQ(0640u, Mode(c.m_named));
    Util::FileTimes times;
    times.m_iAccessTime = 1000000000;
    times.m_iModificationTime = 1200000000;
    file.SetTimes(times);
    EXPECT_EQ(1200000000, file.GetTimes().m_iModificationTime);

    File::Rename(FileAt(c.m_given), FileAt(std::string(c.m_given) + ".moved"));
    EXPECT_TRUE(Exists(std::string(c.m_named) + ".moved"));
    // The static Rename knows only the two paths, so a new File is built on the moved name before
    // removing it.
    File moved(FileAt(std::string(c.m_given) + ".moved"));
    moved.Remove(true);
    EXPECT_FALSE(Exists(std::string(c.m_named) + ".moved"));
    EXPECT_EQ("the other file", hc::test::ReadFileBytes(At(c.m_other)));
  }
}

TEST_F(StoredTextTest, FoldersAreTheOnesTheirTextsName)
{
  // A backslash inside the name and one that ends it; the canonical text leads to "x/y" and "x".
  ASSERT_EQ(0, mkdir(At("x").c_str(), 0700));
  for (const char* given : {"x\\y", "x\\"})
  {
    SCOPED_TRACE(given);
    // The decoy is made anew in each round, because the round ends by removing it.
    ASSERT_EQ(0, mkdir(At(std::string("x/y")).c_str(), 0700));
    const FolderPath folder = FolderAt(given);
    EXPECT_FALSE(Dir::Exists(folder));
    unsigned long long space = 0;
    EXPECT_FALSE(Dir(folder).GetFreeSpace(space));
    EXPECT_TRUE(Dir::Create(folder, false));
    EXPECT_TRUE(Dir::Exists(folder));
    EXPECT_TRUE(Dir(folder).GetFreeSpace(space));
    hc::test::WriteFileBytes(At(given) + "/inside.txt", "in");
    std::vector<String> names;
    Dir(folder).GetFileNames(names, String(), false, false);
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ("inside.txt", Std(names[0]));
    ASSERT_EQ(0, mkdir((At(given) + "/sub").c_str(), 0700));
    // The vector still holds "inside.txt" from the call before; a size of 1 shows that the list is
    // replaced and not extended.
    Dir(folder).GetFolderNames(names, String(), false);
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ("sub", Std(names[0]));
    // Removing an entry changes the modification time of its parent, so this has to happen before
    // SetTimes.
    ASSERT_EQ(0, rmdir((At(given) + "/sub").c_str()));
    Util::FileTimes times;
    times.m_iAccessTime = 1000000000;
    times.m_iModificationTime = 1300000000;
    Dir(folder).SetTimes(times);
    struct stat info;
    ASSERT_EQ(0, stat(At(given).c_str(), &info));
    EXPECT_EQ(1300000000, info.st_mtime);
    // Gives the decoy the current time, so that reading its times by mistake can't return
    // 1300000000.
    ASSERT_EQ(0, utime(At("x/y").c_str(), nullptr));
    Dir(folder).GetTimes(times);
    EXPECT_EQ(1300000000, times.m_iModificationTime);

    Dir moving(folder);
    // The object follows its own rename: the later Remove, called without a path, has to delete
    // the moved folder.
    moving.Rename(FolderAt(std::string(given) + "moved"));
    EXPECT_TRUE(Exists(std::string(given) + "moved/inside.txt"));
    ASSERT_EQ(0, unlink(At(std::string(given) + "moved/inside.txt").c_str()));
    moving.Remove();
    EXPECT_FALSE(Exists(std::string(given) + "moved"));
    // The other folder was never touched.
    ASSERT_EQ(0, rmdir(At("x/y").c_str()));
  }
  // Every level the text names is made, the one that ends in a backslash included.
  EXPECT_TRUE(Dir::Create(FolderAt("p\\q/r\\"), true));
  EXPECT_TRUE(Exists("p\\q/r\\"));
  EXPECT_FALSE(Exists("p"));
}

TEST_F(StoredTextTest, AUniqueNameIsMadeInTheFolderTheTextNames)
{
  hc::test::WriteFileBytes(At("a\\b.txt"), "named");
  hc::test::WriteFileBytes(At("a/b.txt"), "the other file");
  // With true the existing file is gone afterwards and its own name is returned. With false,
  // further down, the file stays and the number 2 goes in before the extension, giving "a\b
  // 2.txt".
  const FilePath unique = Util::Path::MakeUniqueFilePath(FileAt("a\\b.txt"), true, 1, false);
  EXPECT_EQ(At("a\\b.txt"), Std(unique.GetStoredString()));
  EXPECT_FALSE(Exists("a\\b.txt"));
  EXPECT_EQ("the other file", hc::test::ReadFileBytes(At("a/b.txt")));
  hc::test::WriteFileBytes(At("a\\b.txt"), "named");
  const FilePath next = Util::Path::MakeUniqueFilePath(FileAt("a\\b.txt"), false, 2, false);
  EXPECT_EQ(At("a\\b 2.txt"), Std(next.GetStoredString()));
}

TEST_F(StoredTextTest, LibrariesAreLoadedFromTheFileTheirTextNames)
{
  const std::string plugin = hc::test::ReadFileBytes(HC_TEST_PLUGIN_PATH);
  ASSERT_FALSE(plugin.empty());
  hc::test::WriteFileBytes(At("a\\plugin.so"), plugin);
  Util::Library library{FileAt("a\\plugin.so")};
  EXPECT_TRUE(library.Load());
  // A bundle "c\d.bundle" holds its code as "c\d.so".
  ASSERT_EQ(0, mkdir(At("c\\d.bundle").c_str(), 0700));
  hc::test::WriteFileBytes(At("c\\d.bundle/c\\d.so"), plugin);
  Util::Library bundle{FolderAt("c\\d.bundle")};
  EXPECT_TRUE(bundle.Load());
}

TEST_F(StoredTextTest, DocumentsAndResourcesAreReadFromTheFilesTheirTextsName)
{
  hc::test::WriteFileBytes(At("a\\b.xml"), "<named/>");
  // The decoy is malformed, so parsing succeeds only if the named document is the one read.
  hc::test::WriteFileBytes(At("a/b.xml"), "<unclosed");
  Util::XMLSAXParser parser;
  EXPECT_TRUE(parser.ParseFile(FileAt("a\\b.xml")));

  // The application folder "app\" holds its container; "app" holds none.
  ASSERT_EQ(0, mkdir(At("app").c_str(), 0700));
  ASSERT_EQ(0, mkdir(At("app\\").c_str(), 0700));
  ASSERT_EQ(0, mkdir(At("app\\/Resources").c_str(), 0700));
  hc::test::WriteFileBytes(At("app\\/Resources/resources.resembed"), ResourcePacker::Pack({{"n", "named"}}));
  Util::ResourceManager manager;
  ASSERT_TRUE(manager.Load(FolderAt("app\\")));
  const char* data = nullptr;
  uint32_t size = 0;
  manager.Get(String("n"), data, size);
  // The text is built from the pointer and the size, so it doesn't rely on a zero byte after the
  // data.
  EXPECT_EQ("named", std::string(data, size));

  // Loose files of the override folder "o\" beside a folder "o" that holds others.
  for (const char* folder : {"o", "o\\"})
    ASSERT_EQ(0, mkdir(At(folder).c_str(), 0700));
  hc::test::WriteFileBytes(At("o\\/n"), "loose");
  hc::test::WriteFileBytes(At("o/n"), "another loose file");
  Util::ResourceManager::Override settings;
  settings.m_folder = FolderAt("o\\");
  settings.m_bEnabled = true;
  manager.SetOverride(settings);
  // The same manager returned "named" from its container before; with the override enabled, the
  // loose file of the same name wins.
  manager.Get(String("n"), data, size);
  EXPECT_EQ("loose", std::string(data, size));
}

} // namespace
