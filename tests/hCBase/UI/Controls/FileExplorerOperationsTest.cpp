#include "UI/Controls/FileExplorerOperations.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using UI::FileExplorerOperations;
using Outcome = UI::FileExplorerOperations::Outcome;

class FileExplorerOperationsOnDisk : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_base = hc::test::MakeTempSubdir(std::string("operations-") +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    m_root = m_base + "/shown";
    for (const std::string& folder : {m_root, m_root + "/a\\b", m_base + "/outside"})
      ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700)) << folder;
    ASSERT_EQ(0, ::symlink((m_base + "/outside").c_str(), (m_root + "/away").c_str()));
  }

  String P(const std::string& relative) const { return (m_root + "/" + relative).c_str(); }
  std::string Read(const std::string& relative) const
  {
    std::string text;
    FILE* file = ::fopen((m_root + "/" + relative).c_str(), "rb");
    if (!file)
      return "(none)";
    for (int c = ::fgetc(file); c != EOF; c = ::fgetc(file))
      text += static_cast<char>(c);
    ::fclose(file);
    return text;
  }

  std::string m_base;
  std::string m_root;
};

TEST_F(FileExplorerOperationsOnDisk, OnlyItemsWhoseFolderLiesInTheShownFolderMayBeActedOn)
{
  const FileExplorerOperations operations(String((m_root + "/").c_str()));
  struct Case
  {
    std::string path;
    bool may;
  };
  const Case cases[] = {
    {m_root + "/x.xml", true},
    // The folder "a\b" itself, not "a/b", which does not exist.
    {m_root + "/a\\b/x.xml", true},
    {m_root + "/a/b/x.xml", false},
    {m_root + "/away", true},
    {m_root + "/away/x.xml", false},
    {m_root + "/../outside/x.xml", false},
    {m_root + "/..", false},
    {m_root + "/.", false},
    {m_root, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.may, operations.MayActOn(c.path.c_str())) << c.path;
  EXPECT_FALSE(FileExplorerOperations(String()).MayActOn(P("x.xml")));
}

TEST_F(FileExplorerOperationsOnDisk, AMoveReplacesOnlyWhenToldAndNothingChangesOtherwise)
{
  hc::test::WriteFileBytes(m_root + "/B.xml", "B");
  hc::test::WriteFileBytes(m_root + "/b.xml", "b");
  // A case twin is another file: a move that may not replace stops at it.
  EXPECT_EQ(Outcome::TargetTaken, FileExplorerOperations::Move(P("B.xml"), P("b.xml"), false));
  EXPECT_EQ("B", Read("B.xml"));
  EXPECT_EQ("b", Read("b.xml"));
  EXPECT_EQ(Outcome::Done, FileExplorerOperations::Move(P("B.xml"), P("a\\b/B.xml"), false));
  EXPECT_EQ("B", Read("a\\b/B.xml"));
  EXPECT_EQ(Outcome::Done, FileExplorerOperations::Move(P("a\\b/B.xml"), P("b.xml"), true));
  EXPECT_EQ("B", Read("b.xml"));
  EXPECT_EQ(Outcome::Failed, FileExplorerOperations::Move(P("gone.xml"), P("c.xml"), false));
  EXPECT_EQ(Outcome::Failed, FileExplorerOperations::Move(P("a\\b"), P("a\\b/inside"), false));
  EXPECT_TRUE(FileExplorerOperations::FolderExists(P("a\\b")));
  // Folders are made once, in a parent that exists.
  EXPECT_TRUE(FileExplorerOperations::CreateFolder(P("a\\b/New Folder")));
  EXPECT_FALSE(FileExplorerOperations::CreateFolder(P("a\\b/New Folder")));
  EXPECT_FALSE(FileExplorerOperations::CreateFolder(P("a/b/New Folder")));
  EXPECT_FALSE(FileExplorerOperations::Exists(P("a")));
}

// GIO folds ".." in a path's text; the kernel follows a link first and then goes up from its target.
// Through "hop", a link to "deep/er" inside the shown folder, the Trash must take the item the checks
// judged, never its textual namesake (which for "hop/../../" lies outside the shown folder).
TEST_F(FileExplorerOperationsOnDisk, TheTrashTakesTheItemTheChecksJudged)
{
  if (std::string(g_get_user_data_dir()) != ::getenv("XDG_DATA_HOME"))
    GTEST_SKIP() << "GLib already settled on another data folder in this process";
  const FileExplorerOperations operations(String((m_root + "/").c_str()));
  ASSERT_EQ(0, ::mkdir((m_root + "/deep").c_str(), 0700));
  ASSERT_EQ(0, ::mkdir((m_root + "/deep/er").c_str(), 0700));
  ASSERT_EQ(0, ::symlink((m_root + "/deep/er").c_str(), (m_root + "/hop").c_str()));
  const std::string trash = std::string(g_get_user_data_dir()) + "/Trash/files/";
  struct Case
  {
    std::string name;
    std::string path;
    // What the checks judge and the Trash takes, and the namesake the text's folding would name.
    std::string judged;
    std::string namesake;
  };
  const Case cases[] = {
    {"x.xml", m_root + "/hop/../../x.xml", m_root + "/x.xml", m_base + "/x.xml"},
    {"y.xml", m_root + "/hop/../y.xml", m_root + "/deep/y.xml", m_root + "/y.xml"},
  };
  for (const Case& c : cases)
  {
    hc::test::WriteFileBytes(c.judged, "judged");
    hc::test::WriteFileBytes(c.namesake, "namesake");
    EXPECT_TRUE(operations.MayActOn(c.path.c_str())) << c.path;
    EXPECT_TRUE(FileExplorerOperations::MoveToTrash(c.path.c_str())) << c.path;
    EXPECT_FALSE(FileExplorerOperations::Exists(c.judged.c_str())) << c.path;
    EXPECT_TRUE(FileExplorerOperations::Exists(c.namesake.c_str())) << c.path;
    FILE* file = ::fopen((trash + c.name).c_str(), "rb");
    ASSERT_NE(file, nullptr) << c.path;
    char text[16] = {};
    EXPECT_EQ(6u, ::fread(text, 1, sizeof(text), file));
    ::fclose(file);
    EXPECT_STREQ("judged", text) << c.path;
  }
  // A name that is no item, or a folder that cannot be resolved, sends nothing.
  EXPECT_FALSE(FileExplorerOperations::MoveToTrash(P("hop/..")));
  EXPECT_FALSE(FileExplorerOperations::MoveToTrash(P("gone/x.xml")));
  EXPECT_TRUE(FileExplorerOperations::Exists(P("deep/er")));
}

} // namespace
