/*
 * Drives two path lists, the selection and the remembered expanded folders, through tables of
 * operations and compares their state as plain text. Joined and Last turn a list and its optional
 * last item into strings, so one table row can hold the whole expected state. The selection table
 * is one story: a single object lives through all its rows, so a row's result depends on the rows
 * before it. The rename rows instead start from a fresh object each.
 */
#include "UI/Controls/FileExplorerExpandedFolders.h"
#include "UI/Controls/FileExplorerSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty list and a list of one empty path both give "", so a caller that must tell them apart
// has to compare the size too.
std::string Joined(const std::vector<String>& list)
{
  std::string out;
  for (const String& item : list)
    out += (out.empty() ? "" : ",") + std::string(item.c_str());
  return out;
}

// "-" stands for no last item, which keeps it apart from an empty path.
std::string Last(const checked_value<String>& last)
{
  return last.IsValid() ? std::string(last.GetValue().c_str()) : std::string("-");
}

// Each step: an operation on a path ("+f" add file, "+d" add folder, "-f" remove file, "cf" clear files,
// "cd" clear folders, "c" clear both), then the lists and the last of each.
TEST(FileExplorerSelection, KeepsSelectionOrderWithoutDuplicates)
{
  // Each row builds on the state the row above left, so rows cannot be moved or removed alone.
  // Adding "/r/a" again in the third row changes neither the order nor the last file, which stays
  // "/r/b".
  const struct
  {
    const char* op;
    const char* path;
    const char* files;
    const char* folders;
    const char* lastFile;
    const char* lastFolder;
  } steps[] = {
    { "+f", "/r/a", "/r/a", "", "/r/a", "-" },
    { "+f", "/r/b", "/r/a,/r/b", "", "/r/b", "-" },
    { "+f", "/r/a", "/r/a,/r/b", "", "/r/b", "-" },
    { "+d", "/r/a", "/r/a,/r/b", "/r/a", "/r/b", "/r/a" },
    { "+d", "/r/d", "/r/a,/r/b", "/r/a,/r/d", "/r/b", "/r/d" },
    { "+d", "/r/a", "/r/a,/r/b", "/r/a,/r/d", "/r/b", "/r/d" },
    { "-f", "/r/b", "/r/a", "/r/a,/r/d", "/r/a", "/r/d" },
    { "-f", "/r/x", "/r/a", "/r/a,/r/d", "/r/a", "/r/d" },
    // Byte for byte: a different case is a different item.
    { "+f", "/r/A", "/r/a,/r/A", "/r/a,/r/d", "/r/A", "/r/d" },
    { "cf", "", "", "/r/a,/r/d", "-", "/r/d" },
    { "+f", "/r/c", "/r/c", "/r/a,/r/d", "/r/c", "/r/d" },
    { "cd", "", "/r/c", "", "/r/c", "-" },
    { "+d", "/r/e", "/r/c", "/r/e", "/r/c", "/r/e" },
    { "c", "", "", "", "-", "-" },
  };
  UI::FileExplorerSelection selection;
  for (const auto& step : steps)
  {
    const std::string op = step.op;
    const String path(step.path);
    if (op == "+f")
      selection.AddFile(path);
    else if (op == "+d")
      selection.AddFolder(path);
    else if (op == "-f")
      selection.RemoveFile(path);
    else if (op == "cf")
      selection.ClearFiles();
    else if (op == "cd")
      selection.ClearFolders();
    else
      selection.Clear();
    const std::string where = op + " " + step.path;
    EXPECT_EQ(Joined(selection.GetFiles()), step.files) << where;
    EXPECT_EQ(Joined(selection.GetFolders()), step.folders) << where;
    EXPECT_EQ(Last(selection.GetLastFile()), step.lastFile) << where;
    EXPECT_EQ(Last(selection.GetLastFolder()), step.lastFolder) << where;
    // Empty means both lists are empty: after "cf" the folders "/r/a" and "/r/d" are left, so the
    // selection still counts as not empty.
    EXPECT_EQ(selection.IsEmpty(), std::string(step.files).empty() && std::string(step.folders).empty()) << where;
    if (op == "+f")
    {
      EXPECT_TRUE(selection.HasFile(path) && !selection.HasFolder(String("/r/zz"))) << where;
    }
  }

  // A move's targets are taken as they are, in the order moved.
  selection.Assign({ String("/d/a"), String("/d/a") }, { String("/d/f") });
  // Assign skips the duplicate check that AddFile makes, so "/d/a" stays in twice.
  EXPECT_EQ(Joined(selection.GetFiles()), "/d/a,/d/a");
  EXPECT_EQ(Joined(selection.GetFolders()), "/d/f");
}

TEST(FileExplorerExpandedFolders, RemembersFollowsRenamesAndReadsItsPreferenceText)
{
  UI::FileExplorerExpandedFolders folders;
  folders.Remember(String("/r/a"));
  folders.Remember(String("/r/a/b"));
  folders.Remember(String("/r/c"));
  folders.Remember(String("/r/a"));
  EXPECT_EQ(Joined(folders.GetPaths()), "/r/a,/r/a/b,/r/c,/r/a");
  EXPECT_EQ(std::string(folders.ToPreferenceText().c_str()), "/r/a|/r/a/b|/r/c|/r/a");
  // Remember keeps repeats, so "/r/a" is in the list twice here. One Forget drops both, but leaves
  // "/r/a/b", because it matches whole paths.
  folders.Forget(String("/r/a"));
  EXPECT_EQ(Joined(folders.GetPaths()), "/r/a/b,/r/c");
  EXPECT_TRUE(folders.Contains(String("/r/c")));
  EXPECT_FALSE(folders.Contains(String("/r/a")));

  // A renamed folder takes the remembered paths that begin with its old text along.
  const struct
  {
    const char* remembered;
    const char* oldPath;
    const char* newPath;
    const char* after;
  } renames[] = {
    { "/r/a", "/r/a", "/r/x", "/r/x" },
    { "/r/a/b", "/r/a", "/r/x", "/r/x/b" },
    { "/r/c", "/r/a", "/r/x", "/r/c" },
    { "/q/r/a", "/r/a", "/r/x", "/q/r/a" },
  };
  for (const auto& rename : renames)
  {
    // The old text must stand at the start: "/q/r/a" merely contains "/r/a" and stays as it was.
    UI::FileExplorerExpandedFolders one;
    one.Remember(String(rename.remembered));
    one.FollowRename(String(rename.oldPath), String(rename.newPath));
    EXPECT_EQ(Joined(one.GetPaths()), rename.after) << rename.remembered;
  }

  // The preference text: paths joined by "|"; an empty text reads as one empty path.
  const struct
  {
    const char* text;
    const char* paths;
    size_t count;
  } texts[] = {
    { "/r/a|/r/b", "/r/a,/r/b", 2 },
    { "/r/a", "/r/a", 1 },
    { "", "", 1 },
  };
  for (const auto& text : texts)
  {
    // The same object is loaded for each text, so loading must replace the paths held before, at
    // first "/r/a/b" and "/r/c".
    folders.FromPreferenceText(String(text.text));
    EXPECT_EQ(Joined(folders.GetPaths()), text.paths) << text.text;
    // Only the size shows that an empty text gave one empty path and not an empty list.
    EXPECT_EQ(folders.GetPaths().size(), text.count) << text.text;
    EXPECT_EQ(std::string(folders.ToPreferenceText().c_str()), text.text);
  }
}

} // namespace
