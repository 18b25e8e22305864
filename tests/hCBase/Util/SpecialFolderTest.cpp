/*
 * Checks the Util::Path functions that locate standard folders, and MakeUniqueFilePath, which
 * finds an unused name for a file. The folder tests set HOME, TMPDIR and the XDG variables through
 * ScopedEnv and compare the answers as text, where a folder ends in a slash. The file name tests
 * create real files in a temporary folder and look at which candidate is returned next.
 */
#include "Util/File.h"
#include "Util/Path.h"

#include "ScopedEnv.h"
#include "TestEnvironment.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using hc::test::Std;
using Util::FilePath;
using Util::FolderPath;

// Finds the folder of the running test program through the /proc/self/exe link, as a value to
// compare with that does not come from Util::Path. Returns an empty string when the link cannot be
// read.
std::string ExecutableFolderWithSlash()
{
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0)
    return std::string();
  std::string path(buffer, static_cast<size_t>(length));
  // Keeps the slash: /a/b/test becomes /a/b/.
  return path.substr(0, path.rfind('/') + 1);
}

// A home folder of our own for each test, inside the test's folder.
class SpecialFolders : public ::testing::Test
{
protected:
  SpecialFolders() : m_home(hc::test::MakeTempSubdir("home")), m_homeEnv("HOME", m_home.c_str()) {}

  // Must stay declared before m_homeEnv, whose initializer reads this string; members are
  // initialized in the order of their declaration.
  std::string m_home;
  hc::test::ScopedEnv m_homeEnv;
};

TEST_F(SpecialFolders, ApplicationFolderIsTheExecutablesFolder)
{
  const std::string folder = ExecutableFolderWithSlash();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder, Std(Util::Path::GetApplicationFolder(true)));
  // With false the expected answer is one level higher, so for a program in /a/b/ it is /a/.
  EXPECT_EQ(Std(FolderPath(folder.c_str()).GetParent().GetString()), Std(Util::Path::GetApplicationFolder(false)));
  // The name passed first must have no effect with these two flags.
  EXPECT_EQ(folder, Std(Util::Path::GetApplicationFolder("ignored", false, true)));
}

TEST_F(SpecialFolders, TemporaryFolder)
{
  {
    hc::test::ScopedEnv tmp("TMPDIR", hc::test::TempDir().c_str());
    EXPECT_EQ(hc::test::TempDir() + "/", Std(Util::Path::GetTemporaryFolder().GetString()));
  }
  {
    hc::test::ScopedEnv tmp("TMPDIR", nullptr);
    EXPECT_EQ("/tmp/", Std(Util::Path::GetTemporaryFolder().GetString()));
  }
  {
    // A folder that does not exist counts the same as no setting, so the answer falls back to
    // /tmp/.
    hc::test::ScopedEnv tmp("TMPDIR", "/no/such/folder");
    EXPECT_EQ("/tmp/", Std(Util::Path::GetTemporaryFolder().GetString()));
  }
}

TEST_F(SpecialFolders, UserApplicationSupportFollowsTheDataHome)
{
  // Relies on the data home being set already to the data folder below TempDir, which this fixture
  // does not do itself.
  EXPECT_EQ(hc::test::TempDir() + "/data/", Std(Util::Path::GetUserApplicationSupportFolder().GetString()));
  hc::test::ScopedEnv data("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(m_home + "/.local/share/", Std(Util::Path::GetUserApplicationSupportFolder().GetString()));
  // A relative value is not a valid data home.
  hc::test::ScopedEnv relative("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(m_home + "/.local/share/", Std(Util::Path::GetUserApplicationSupportFolder().GetString()));
}

TEST_F(SpecialFolders, MachineWideApplicationSupport)
{
  {
    hc::test::ScopedEnv dirs("XDG_DATA_DIRS", "/opt/share:/usr/share");
    // The variable holds a list separated by colons, of which the first entry is taken.
    EXPECT_EQ("/opt/share/", Std(Util::Path::GetApplicationSupportFolder().GetString()));
  }
  hc::test::ScopedEnv dirs("XDG_DATA_DIRS", nullptr);
  EXPECT_EQ("/usr/local/share/", Std(Util::Path::GetApplicationSupportFolder().GetString()));
}

TEST_F(SpecialFolders, HomeAndRoot)
{
  EXPECT_EQ(m_home + "/", Std(Util::Path::GetHomeFolder().GetString()));
  EXPECT_EQ("/", Std(Util::Path::GetRootFolder().GetString()));
  EXPECT_TRUE(Util::Path::GetRootFolder().IsRoot());
}

TEST_F(SpecialFolders, DocumentsAndDesktopAreUserFolders)
{
  // Pairs each folder with GLib's constant for it and with the name it has under the home folder
  // when nothing else is configured.
  struct Case
  {
    FolderPath folder;
    GUserDirectory directory;
    const char* usualName;
  } cases[] = {{Util::Path::GetDocumentsFolder(), G_USER_DIRECTORY_DOCUMENTS, "Documents"},
               {Util::Path::GetDesktopFolder(), G_USER_DIRECTORY_DESKTOP, "Desktop"}};
  for (const Case& c : cases)
  {
    // GLib returns null when the desktop has no such folder configured, and it caches its answers,
    // so they need not follow this test's HOME. Either GLib's folder or the usual one under the
    // home is therefore accepted.
    const char* special = g_get_user_special_dir(c.directory);
    std::string text = Std(c.folder.GetString());
    bool fromDesktop = special != nullptr && text == Std(FolderPath(special).GetString());
    bool usual = text == m_home + "/" + c.usualName + "/";
    EXPECT_TRUE(fromDesktop || usual) << text;
    EXPECT_FALSE(c.folder.IsRoot());
  }
}

TEST_F(SpecialFolders, FontFoldersUserFirstThenMachine)
{
  std::vector<FolderPath> folders = Util::Path::GetFontFolders();
  ASSERT_EQ(3u, folders.size());
  // The folder is listed although nothing has created it in this new home, so the list does not
  // promise that its folders exist.
  EXPECT_EQ(m_home + "/.local/share/fonts/", Std(folders[0].GetString()));
  EXPECT_EQ("/usr/local/share/fonts/", Std(folders[1].GetString()));
  EXPECT_EQ("/usr/share/fonts/", Std(folders[2].GetString()));
}

TEST_F(SpecialFolders, FontFolderFallsBackWhenMissing)
{
  FolderPath fallback("/fallback");
  // A domain number that matches no known domain yields the fallback.
  EXPECT_EQ("/fallback/", Std(Util::Path::GetFontFolder(12345, fallback).GetString()));
  // The domain is known this time, but its folder is still missing, which yields the fallback too.
  EXPECT_EQ("/fallback/", Std(Util::Path::GetFontFolder(Util::Path::FontDomainUser, fallback).GetString()));
  std::string fonts = m_home + "/.local/share/fonts";
  // mkdir creates one level at a time, so each parent is made first. Once the fonts folder exists
  // it is returned instead of the fallback.
  ASSERT_EQ(0, ::mkdir((m_home + "/.local").c_str(), 0700));
  ASSERT_EQ(0, ::mkdir((m_home + "/.local/share").c_str(), 0700));
  ASSERT_EQ(0, ::mkdir(fonts.c_str(), 0700));
  EXPECT_EQ(fonts + "/", Std(Util::Path::GetFontFolder(Util::Path::FontDomainUser, fallback).GetString()));
}

TEST_F(SpecialFolders, SourceFolderIsKnownToDeveloperBuildsOnly)
{
#ifdef NDEBUG
  EXPECT_TRUE(Util::Path::GetSourceFolder().IsEmpty());
#else
  // HC_SOURCE_DIR has to be defined by the build for this branch; with NDEBUG set, the folder must
  // be empty instead.
  EXPECT_EQ(Std(FolderPath(HC_SOURCE_DIR).GetString()), Std(Util::Path::GetSourceFolder().GetString()));
#endif
}

// Gives each test its own folder to fill. After the path, the calls to MakeUniqueFilePath say
// whether to remove an existing file, how far to try numbered names, and whether to add a random
// suffix.
class UniqueFilePath : public ::testing::Test
{
protected:
  // Creates a small file under the given name, which makes that name taken, and returns its full
  // path.
  std::string Touch(const std::string& name)
  {
    std::string path = m_folder + "/" + name;
    hc::test::WriteFileBytes(path, "x");
    return path;
  }

  std::string m_folder = hc::test::MakeTempSubdir("unique");
};

TEST_F(UniqueFilePath, FreeNameIsKept)
{
  std::string path = m_folder + "/report.txt";
  EXPECT_EQ(path, Std(Util::Path::MakeUniqueFilePath(path.c_str(), false, 3, false).GetString()));
}

TEST_F(UniqueFilePath, NumberedCandidates)
{
  std::string path = Touch("report.txt");
  // Numbering starts at 2 and goes before the extension, separated by a space.
  EXPECT_EQ(m_folder + "/report 2.txt", Std(Util::Path::MakeUniqueFilePath(path.c_str(), false, 3, false).GetString()));
  Touch("report 2.txt");
  EXPECT_EQ(m_folder + "/report 3.txt", Std(Util::Path::MakeUniqueFilePath(path.c_str(), false, 3, false).GetString()));
  Touch("report 3.txt");
  // With a limit of 3, "report 3.txt" is the last candidate. As all three names are taken, an
  // empty path reports the failure.
  EXPECT_TRUE(Util::Path::MakeUniqueFilePath(path.c_str(), false, 3, false).IsEmpty());
}

TEST_F(UniqueFilePath, RemovesTheExistingFileWhenAsked)
{
  std::string path = Touch("report.txt");
  EXPECT_EQ(path, Std(Util::Path::MakeUniqueFilePath(path.c_str(), true, 3, false).GetString()));
  // The original name is returned, and the file that held it is really gone from the disk.
  EXPECT_NE(0, ::access(path.c_str(), F_OK));
}

TEST_F(UniqueFilePath, NameWithoutExtensionGetsNoDot)
{
  std::string path = m_folder + "/README";
  EXPECT_EQ(path, Std(Util::Path::MakeUniqueFilePath(path.c_str(), false, 3, false).GetString()));
  Touch("README");
  EXPECT_EQ(m_folder + "/README 2", Std(Util::Path::MakeUniqueFilePath(path.c_str(), false, 3, false).GetString()));
  std::string dotted = Touch("notes.");
  // A dot at the very end counts as an empty extension: the number goes before it and the dot is
  // kept.
  EXPECT_EQ(m_folder + "/notes 2.", Std(Util::Path::MakeUniqueFilePath(dotted.c_str(), false, 3, false).GetString()));
}

TEST_F(UniqueFilePath, NoTriesEndsAfterTheFirstCandidate)
{
  std::string path = Touch("report.txt");
  // A limit of 0 still tries the plain name but no numbered one, so a taken name gives an empty
  // path and a free one is returned as it is.
  EXPECT_TRUE(Util::Path::MakeUniqueFilePath(path.c_str(), false, 0, false).IsEmpty());
  std::string free = m_folder + "/free.txt";
  EXPECT_EQ(free, Std(Util::Path::MakeUniqueFilePath(free.c_str(), false, 0, false).GetString()));
}

TEST_F(UniqueFilePath, RandomSuffixIsHexadecimal)
{
  std::string path = m_folder + "/report.txt";
  // The name is free, yet the suffix is added anyway: random names do not wait for a clash.
  std::string name = Std(Util::Path::MakeUniqueFilePath(path.c_str(), false, 3, true).GetFileName());
  // Stops the test on a name that is too short, since the length computed for the suffix below
  // would otherwise wrap around.
  ASSERT_GT(name.size(), std::string("report.txt").size());
  EXPECT_EQ(0u, name.find("report"));
  EXPECT_EQ(name.size() - 4, name.rfind(".txt"));
  // Cuts off the 6 characters of "report" and the 4 of ".txt": a name like report1A.txt has 12
  // characters and leaves 1A. Only uppercase digits pass, so a space in front of the suffix would
  // fail as well.
  std::string suffix = name.substr(6, name.size() - 10);
  EXPECT_EQ(std::string::npos, suffix.find_first_not_of("0123456789ABCDEF")) << suffix;
}

} // namespace
