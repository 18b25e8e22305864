/*
 * Runs the explorer against real folders in a temporary directory and compares what it shows as
 * one line of text. MakeTree puts items on the disk, a test hands the root to an explorer, and
 * Rows flattens the rows it builds into a string such as "1+s 2+!t 3f". Several tests change the
 * disk between two calls, which reveals when the explorer reads folders again and when it shows
 * what it already holds. Apart from the filter table and the expansion calls, tests rely on the
 * explorer's initial state, in which the root is open and .xml files are listed.
 */
#include "UI/Controls/FileExplorer.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using UI::FileExplorer;
using UI::FileExplorerRow;

// Makes a tree under root: "a/" a folder, "a/b.xml" a file, "l->target" a symbolic link.
void MakeTree(const std::string& root, const std::vector<std::string>& items)
{
  // Items are made in list order and mkdir makes one level only, so a folder must come before what
  // lies in it. An item must not be empty, since its last character is read. A failed assertion
  // leaves only this helper, and the calling test goes on.
  for (const std::string& item : items)
  {
    // A link's target is stored as written and need not exist. A relative one is resolved from the
    // folder that holds the link, so "ln->real" points to root/real.
    const size_t arrow = item.find("->");
    if (arrow != std::string::npos)
      ASSERT_EQ(0, ::symlink(item.substr(arrow + 2).c_str(), (root + "/" + item.substr(0, arrow)).c_str()));
    else if (item.back() == '/')
      ASSERT_EQ(0, ::mkdir((root + "/" + item).c_str(), 0700)) << item;
    else
      hc::test::WriteFileBytes(root + "/" + item, "x");
  }
}

// The rows as "depth name" with "+" for an expanded folder, "-" for a collapsed one, "!" for a folder
// without sub-folders, "#" for a root entry.
std::string Rows(const FileExplorer& explorer)
{
  // The root folder has no row of its own; its direct contents are at depth 1.
  std::vector<FileExplorerRow> rows;
  explorer.BuildRows(rows);
  std::string out;
  for (const FileExplorerRow& row : rows)
  {
    out += out.empty() ? "" : " ";
    out += std::to_string(row.m_nDepth);
    if (row.m_bRootEntry)
      out += "#";
    // "!" speaks of sub-folders only: a folder that holds just files has it too, as t does in
    // "2+!t 3f".
    if (row.m_bFolder)
      out += std::string(row.m_bExpanded ? "+" : "-") + (row.m_bHasChildren ? "" : "!");
    out += row.m_name.c_str();
  }
  return out;
}

// One row of the filter and order table: what to put on the disk, how to set up the explorer and
// the text Rows must give.
struct TreeCase
{
  const char* what;
  std::vector<std::string> items;
  std::vector<std::string> filters;
  // Relative to the case's root and with a leading "/", because they are appended to a root that
  // has no slash at its end.
  std::vector<std::string> expanded;
  std::string rows;
};

class FileExplorerOnDisk : public ::testing::Test
{
protected:
  // Set when the fixture is constructed, before the test body runs. The test's name in the folder
  // name keeps the tests' trees apart.
  std::string m_root =
    hc::test::MakeTempSubdir(std::string("explorer-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(FileExplorerOnDisk, ReadsTheTreeInNaturalOrderThroughTheFilters)
{
  // Digits compare as numbers, so b9 comes before b10. Folders count case, which puts B1 before a,
  // while files ignore it, which puts alpha before Zeta. In "1 1a.b" the lone "1" is the file
  // ".xml", whose shown name is empty. Without a filter the names keep their extensions.
  const std::vector<TreeCase> cases = {
    {"folders in natural order, case counting", {"b10/", "b9/", "B1/", "a/"}, {".xml"}, {}, "1-!B1 1-!a 1-!b9 1-!b10"},
    {"default filter takes .xml only", {"x.xml", "y.XML", "z.txt"}, {".xml"}, {}, "1x"},
    {"no filter lists every file", {"x.xml", "y.XML", "z.txt"}, {}, {}, "1x.xml 1y.XML 1z.txt"},
    {"display names lose the last extension", {"a.b.xml", ".xml"}, {".xml"}, {}, "1 1a.b"},
    {"a lone dot filter takes names without a dot", {"plain", "dotted.txt"}, {"."}, {}, "1plain"},
    {"files sort case-blind, after the folders", {"Zeta.xml", "alpha.xml", "f10.xml", "f9.xml", "sub/"}, {".xml"}, {},
     "1-!sub 1alpha 1f9 1f10 1Zeta"},
    {"hidden names are listed", {".hidden/", ".h.xml"}, {".xml"}, {}, "1-!.hidden 1.h"},
    {"expanded sub-folders show their contents", {"s/", "s/t/", "s/t/f.xml", "s/g.xml"}, {".xml"}, {"/s", "/s/t"},
     "1+s 2+!t 3f 2g"},
    {"a link to a folder is a folder, a link to a file a file", {"real/", "real/in.xml", "ln->real", "f.xml", "lf.xml->f.xml"},
     {".xml"}, {"/ln"}, "1+!ln 2in 1-!real 1f 1lf"},
    {"a dangling link is neither", {"gone->nowhere", "gone.xml->nowhere.xml"}, {".xml"}, {}, ""},
  };
  int index = 0;
  for (const TreeCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A folder for each case, so that no case lists the items of an earlier one.
    const std::string root = hc::test::MakeTempSubdir("tree" + std::to_string(index++));
    MakeTree(root, c.items);
    FileExplorer explorer;
    std::vector<String> filters;
    for (const std::string& filter : c.filters)
      filters.push_back(filter.c_str());
    // The filters go in before the root, so the scan that setting the root starts already uses
    // them. The expanded paths follow once there is a tree to open.
    explorer.SetFilters(filters);
    explorer.SetRootFolder((root + "/").c_str());
    std::vector<String> expanded;
    for (const std::string& path : c.expanded)
      expanded.push_back((root + path).c_str());
    explorer.SetExpandedPaths(expanded);
    EXPECT_EQ(c.rows, Rows(explorer));
  }
}

TEST_F(FileExplorerOnDisk, TheSameRootSpelledOtherwiseIsNotReadAgain)
{
  MakeTree(m_root, {"a.xml"});
  FileExplorer explorer;
  explorer.SetRootFolder(m_root.c_str());
  EXPECT_EQ((m_root + "/").c_str(), std::string(explorer.GetRootFolder().c_str()));
  MakeTree(m_root, {"b.xml"});
  // b.xml is on the disk by now, so a second read would show it. The added "/" names the same
  // root, and the rows stay "1a" until Rescan.
  explorer.SetRootFolder((m_root + "/").c_str());
  EXPECT_EQ("1a", Rows(explorer));
  explorer.Rescan(false);
  EXPECT_EQ("1a 1b", Rows(explorer));
  // Folder paths are equal only byte for byte: another case names another folder (here, none).
  std::string upper = m_root;
  for (char& c : upper)
    c = static_cast<char>(::toupper(c));
  // A root that does not exist leaves no rows, not those of the root before it.
  explorer.SetRootFolder(upper.c_str());
  EXPECT_EQ("", Rows(explorer));
  // Nor does a backslash stand for a "/".
  MakeTree(m_root, {"x\\y/", "x\\y/in.xml", "x/", "x/y/", "x/y/other.xml"});
  // Both "x\y" and "x/y" exist and hold different files, so taking one for the other would show
  // the wrong name.
  explorer.SetRootFolder((m_root + "/x\\y").c_str());
  EXPECT_EQ("1in", Rows(explorer));
  explorer.SetRootFolder((m_root + "/x/y").c_str());
  EXPECT_EQ("1other", Rows(explorer));
}

TEST_F(FileExplorerOnDisk, FoldersAreReadWhenOpenedOrRescannedNotAtEveryRowBuild)
{
  MakeTree(m_root, {"a/", "a/x/", "b/", "c/", "c/y/"});
  FileExplorer explorer;
  explorer.SetRootFolder(m_root.c_str());
  EXPECT_EQ("1-a 1-!b 1-c", Rows(explorer));
  // Sub-folders made on the disk: opening another folder does not read b again.
  MakeTree(m_root, {"b/new/", "a/x/deep/"});
  // b/new exists by now, yet b keeps its "!" because only c was opened.
  EXPECT_TRUE(explorer.ToggleExpanded((m_root + "/c").c_str()));
  EXPECT_EQ("1-a 1-!b 1+c 2-!y", Rows(explorer));
  // Opening a reads what its rows show of their folders.
  EXPECT_TRUE(explorer.ToggleExpanded((m_root + "/a").c_str()));
  // x has no "!" here: opening a found the new folder deep inside it.
  EXPECT_EQ("1+a 2-x 1-!b 1+c 2-!y", Rows(explorer));
  explorer.Rescan(false);
  // The rescan finds b/new, so b loses its "!". It also closes a and c, which were open before.
  EXPECT_EQ("1-a 1-b 1-c", Rows(explorer));
}

TEST_F(FileExplorerOnDisk, RootEntriesComeFirstAndACollapsedRootShowsOnlyThem)
{
  MakeTree(m_root, {"a.xml", "d/"});
  FileExplorer explorer;
  explorer.AddRootEntry("Factory", nullptr, nullptr);
  explorer.SetRootFolder(m_root.c_str());
  EXPECT_TRUE(explorer.HasRootEntry("Factory"));
  EXPECT_EQ("1#Factory 1-!d 1a", Rows(explorer));
  // The root starts open, so the first toggle closes it.
  EXPECT_TRUE(explorer.ToggleExpanded(m_root.c_str()));
  EXPECT_EQ("1#Factory", Rows(explorer));
}

TEST_F(FileExplorerOnDisk, FoldersAreReadToDepthNineAndALinkLoopEnds)
{
  std::string path;
  for (int depth = 1; depth <= 11; ++depth)
  {
    // The path grows by one level each round, up to d1/.../d11, so two levels lie beyond the depth
    // limit.
    path += "d" + std::to_string(depth) + "/";
    MakeTree(m_root, {path, path + "f.xml"});
  }
  // A link back to the root makes an endless tree on the disk.
  MakeTree(m_root, {"loop->."});
  FileExplorer explorer;
  explorer.SetRootFolder(m_root.c_str());
  const std::vector<String> nothing;
  // Even with no paths given, this opens the folders that have sub-folders, which takes the
  // reading down the whole chain.
  explorer.ExpandToPaths(nothing);
  std::vector<String> files;
  explorer.GetFilePaths(files, true);
  std::string deepest;
  // The longest path stands for the deepest. Paths through the loop are left out because they
  // would win by length: "/loop/d1/.../d8/f.xml" is two characters longer than "/d1/.../d9/f.xml"
  // at the same depth.
  for (const String& file : files)
    if (std::string(file.c_str()).find("/loop/") == std::string::npos && file.Length() > deepest.size())
      deepest = file.c_str();
  EXPECT_EQ(m_root + "/d1/d2/d3/d4/d5/d6/d7/d8/d9/f.xml", deepest);
  // The looping branch ends at the same depth.
  EXPECT_EQ(1u, explorer.GetRoot().FindSubFolder("loop").IsValid() ? 1u : 0u);
  // The count stays under the cap, so it was the depth limit that ended the loop.
  EXPECT_LT(explorer.m_nEntryCount, FileExplorer::kMaxEntries);
}

TEST_F(FileExplorerOnDisk, AScanStopsAtTheEntryCap)
{
  // 10,050 files: the scan takes 9,999 entries and leaves those files unsorted.
  for (int i = 0; i < 10050; ++i)
    hc::test::WriteFileBytes(m_root + "/f" + std::to_string(i) + ".xml", "");
  FileExplorer explorer;
  explorer.SetRootFolder(m_root.c_str());
  std::vector<String> files;
  explorer.GetFilePaths(files, false);
  // 51 of the 10,050 files are missing and the call reports no error. The test fixes how many are
  // taken, not which.
  EXPECT_EQ(9999u, files.size());
}

TEST_F(FileExplorerOnDisk, NewFoldersTakeTheFirstFreeNumberAndNeverAnExistingFolder)
{
  MakeTree(m_root, {"New Folder/", "New Folder 2/"});
  FileExplorer explorer;
  // Without a name the folder is called "New Folder", and the numbers start at 2. Here the plain
  // name and 2 are taken, so 3 is the first free one.
  checked_value<String> created = explorer.CreateNewFolder((m_root + "/").c_str(), checked_value<String>());
  ASSERT_TRUE(created.IsValid());
  EXPECT_EQ(m_root + "/New Folder 3", created.GetValue().c_str());
  struct stat info;
  EXPECT_EQ(0, ::stat((m_root + "/New Folder 3").c_str(), &info));

  // Every numbered name taken: the first name exists, so nothing is new.
  for (int i = 4; i <= 999; ++i)
    MakeTree(m_root, {"New Folder " + std::to_string(i) + "/"});
  // The call above made number 3, so with 4 to 999 the row of names has no gap left.
  EXPECT_FALSE(explorer.CreateNewFolder((m_root + "/").c_str(), checked_value<String>()).IsValid());
  // Missing parents are not made.
  EXPECT_FALSE(explorer.CreateNewFolder((m_root + "/missing/").c_str(), String("x")).IsValid());
  EXPECT_NE(0, ::stat((m_root + "/missing").c_str(), &info));
}

TEST_F(FileExplorerOnDisk, ExpansionByPathsAndRecursively)
{
  MakeTree(m_root, {"a/", "a/b/", "a/b/c/", "a/b/c/f.xml", "e/", "e/g.xml"});
  FileExplorer explorer;
  explorer.SetRootFolder(m_root.c_str());
  // Folders with sub-folders open; a folder holding a listed file opens; the rest close.
  EXPECT_TRUE(explorer.ExpandToPaths({(m_root + "/e/g.xml").c_str()}));
  // c stays closed although it holds f.xml, because it has no sub-folder and that file was not
  // among the paths given. e has no sub-folder either, but opens for g.xml.
  EXPECT_EQ("1+a 2+b 3-!c 1+!e 2g", Rows(explorer));
  std::vector<String> changed;
  explorer.SetExpandedRecursive((m_root + "/a/").c_str(), false, changed);
  // The list names every folder of the subtree, not just those whose state changed: a, a/b and
  // a/b/c, of which c was closed already.
  EXPECT_EQ(3u, changed.size());
  EXPECT_EQ("1-a 1+!e 2g", Rows(explorer));
  std::vector<String> expanded;
  explorer.GetExpandedPaths(expanded);
  // The open root is part of the list, and paths come without a slash at the end even though the
  // root may be set with one.
  EXPECT_EQ((std::vector<String>{m_root.c_str(), (m_root + "/e").c_str()}), expanded);
  // The folder "a\b", not "a/b", which comes first.
  MakeTree(m_root, {"a\\b/", "a\\b/c/"});
  explorer.Rescan(false);
  // Emptied so that the three paths from the first call cannot mix with the new ones.
  changed.clear();
  explorer.SetExpandedRecursive((m_root + "/a\\b").c_str(), true, changed);
  EXPECT_EQ((std::vector<String>{(m_root + "/a\\b").c_str(), (m_root + "/a\\b/c").c_str()}), changed);
}

TEST(FileExplorerNode, PathsKeepTheirBackslashesAndNamesLoseOneExtension)
{
  FileExplorer explorer;
  UI::FileExplorerNode node(false, &explorer, 1, {});
  // A backslash is part of a name: "a\\b" and "a\b" are two folders.
  node.Init(String("/nowhere/a\\\\b\\\\\\c"), String("c"), true, false);
  // In the literal each backslash is doubled: the path has two of them after a and three after b,
  // and all five must survive.
  EXPECT_STREQ("/nowhere/a\\\\b\\\\\\c", node.m_path.GetValue().c_str());
  EXPECT_STREQ("a.b", UI::FileExplorerNode::StripExtension("a.b.xml").c_str());
  // A leading dot counts as the start of the extension, so nothing is left of ".xml".
  EXPECT_STREQ("", UI::FileExplorerNode::StripExtension(".xml").c_str());
  EXPECT_STREQ("plain", UI::FileExplorerNode::StripExtension("plain").c_str());
  // An empty path gives a null String, not an empty one.
  EXPECT_TRUE(FileExplorer::StripTrailingSlash(String("")).IsNull());
  EXPECT_STREQ("/a", FileExplorer::StripTrailingSlash(String("/a/")).c_str());
}

} // namespace
