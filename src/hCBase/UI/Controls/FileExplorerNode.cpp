/*
 * Reads a folder into a node, building the nodes of its sub-folders recursively, and answers
 * queries and expand requests by walking down from there. Init sets the path and scans; a scan
 * takes the sub-folders before the files, and both count against the one limit held by the owner.
 * Files pass the filters and are then sorted by the owner. AppendRows turns the expanded part of
 * the tree into the flat list that is shown, so a change of the expanded flags appears only when
 * rows are built again.
 */
#include "UI/Controls/FileExplorerNode.h"

#include "UI/Controls/FileExplorer.h"
#include "UI/Controls/FileExplorerOperations.h"
#include "UI/Controls/NaturalStringLess.h"
#include "Util/Dir.h"
#include "Util/FilePath.h"

#include <algorithm>

namespace UI {

// The root starts expanded because it has no row of its own: closed, it would hide the whole tree.
FileExplorerNode::FileExplorerNode(bool isRoot, FileExplorer* owner, unsigned int depth,
                                   const std::vector<String>& filters)
  : m_bIsRoot(isRoot), m_pExplorer(owner), m_nDepth(depth), m_filters(filters), m_bExpanded(isRoot)
{
}

FileExplorerNode::~FileExplorerNode() = default;

void FileExplorerNode::Init(const checked_value<String>& path, const String& name, bool foldersOnly,
                            bool keepFolders)
{
  // Kept byte for byte: a backslash is an ordinary character of a name here, and a path with a run of
  // them folded would name another folder, which the commands would then act on.
  m_path = path;
  m_name = name;
  Scan(foldersOnly, keepFolders);
}

void FileExplorerNode::Scan(bool foldersOnly, bool keepFolders)
{
  if (!m_path.IsValid())
    return;
  // With a maximum depth of 8, nodes at depths 0 to 8 read their sub-folders, so the deepest nodes
  // are at depth 9. Those only learn whether they have sub-folders, but their files are still
  // read.
  if (m_nDepth <= m_pExplorer->m_nMaxDepth && !keepFolders)
  {
    m_subFolders.clear();
    std::vector<String> names;
    Util::Dir::ListFolderNames(m_path.GetValue(), names, String(""), false);
    m_bHasSubFolders = !names.empty();
    std::sort(names.begin(), names.end(), NaturalStringLess());
    for (const String& name : names)
    {
      // Counted before the test, so 9999 entries are taken and the 10000th ends the scan. The
      // count stays at the limit, which makes the folders further up stop at their next entry too.
      if (++m_pExplorer->m_nEntryCount >= FileExplorer::kMaxEntries)
        return;
      // Growing the vector can relocate the siblings already scanned, so a pointer to a node does
      // not survive a scan. The new node has no sub-folders to keep, hence the false passed to its
      // Init.
      m_subFolders.emplace_back(false, m_pExplorer, m_nDepth + 1, m_filters);
      // Joined, not formatted: a folder name may hold "%2".
      m_subFolders.back().Init(m_path.GetValue() + "/" + name, name, foldersOnly, false);
    }
  }
  else
    ReadHasSubFolders();
  // Without a file scan m_files stays as it was, which for a node made by this scan means empty.
  if (!foldersOnly)
    ScanFiles();
}

void FileExplorerNode::ReadHasSubFolders()
{
  std::vector<String> names;
  if (m_path.IsValid())
    Util::Dir::ListFolderNames(m_path.GetValue(), names, String(""), false);
  m_bHasSubFolders = !names.empty();
}

// Runs only when a closed folder opens, and reads one level of each sub-folder without adding
// nodes.
void FileExplorerNode::OnOpened()
{
  // The rows that appear now show an expander by what their folders hold now.
  for (FileExplorerNode& sub : m_subFolders)
    sub.ReadHasSubFolders();
}

bool FileExplorerNode::PassesFilters(const String& filePath) const
{
  if (m_filters.empty())
    return true;
  // The filters carry their dot, as ".xml" does, so one is put before the extension for the
  // comparison.
  const String extension = String(".") + Util::FilePath(filePath).GetExtension();
  return std::find(m_filters.begin(), m_filters.end(), extension) != m_filters.end();
}

void FileExplorerNode::ScanFiles()
{
  m_files.clear();
  std::vector<String> names;
  Util::Dir::ListFileNames(m_path.GetValue(), names, String(""), false, false);
  const String prefix = m_path.GetValue() + "/";
  for (const String& name : names)
  {
    // Files are counted before they are filtered, so those the filters reject use up the limit as
    // well.
    if (++m_pExplorer->m_nEntryCount >= FileExplorer::kMaxEntries)
      return;
    String path = prefix + name;
    if (PassesFilters(path))
      m_files.push_back(FileEntry{path, name});
  }
  m_pExplorer->SortEntries(m_files);
}

void FileExplorerNode::RescanFiles(const checked_value<String>& path)
{
  if (!m_path.IsValid())
    return;
  // An invalid path stands for every folder of the tree. A given path loses one trailing "/"
  // first, since node paths are held without it.
  if (!path.IsValid() || FileExplorer::StripTrailingSlash(path.GetValue()) == m_path.GetValue())
    ScanFiles();
  for (FileExplorerNode& sub : m_subFolders)
    sub.RescanFiles(path);
}

void FileExplorerNode::AppendRows(std::vector<FileExplorerRow>& rows, unsigned int depth) const
{
  // Checked once for each folder, not for each row. At exactly 3000 rows an open folder with 500
  // files and no sub-folders still adds all its rows, making 3501; the next folder adds none.
  if (rows.size() > FileExplorer::kMaxRows)
    return;
  if (!m_bIsRoot)
  {
    FileExplorerRow row;
    row.m_nDepth = depth;
    row.m_bFolder = true;
    row.m_bExpanded = m_bExpanded;
    row.m_name = m_name;
    row.m_path = m_path.GetValue();
    row.m_bHasChildren = m_bHasSubFolders;
    rows.push_back(row);
  }
  // Folders below a closed one keep their own expanded flags and show as before when it opens
  // again.
  if (!m_bExpanded)
    return;
  for (const FileExplorerNode& sub : m_subFolders)
    sub.AppendRows(rows, depth + 1);
  for (const FileEntry& entry : m_files)
  {
    FileExplorerRow row;
    row.m_nDepth = depth + 1;
    // Extensions are shown only when no filter is set: under a filter "part.xml" reads "part". The
    // row's path keeps the full name for commands that need the file.
    row.m_name = m_filters.empty() ? entry.m_name : StripExtension(entry.m_name);
    row.m_path = entry.m_path;
    rows.push_back(row);
  }
}

String FileExplorerNode::StripExtension(const String& name)
{
  if (name.IsEmpty())
    return name;
  // Cuts at the last dot: "a.b.xml" gives "a.b", ".xml" gives an empty text, and a name without a
  // dot stays whole.
  checked_value<unsigned int> dot = name.ReverseFind('.');
  return dot.IsValid() ? name.Left(dot.GetValue()) : name;
}

bool FileExplorerNode::ToggleExpanded(const String& path)
{
  if (m_path.IsValid() && m_path.GetValue() == path)
  {
    m_bExpanded = !m_bExpanded;
    if (m_bExpanded)
      OnOpened();
    return true;
  }
  // Closed folders are searched as well, so the path may belong to a folder that has no row at
  // present. The walk ends at the first match.
  for (FileExplorerNode& sub : m_subFolders)
    if (sub.ToggleExpanded(path))
      return true;
  return false;
}

bool FileExplorerNode::SetExpanded(const String& path, bool expanded)
{
  if (m_path.IsValid() && m_path.GetValue() == path)
  {
    // Only the change from closed to open reads the disk; setting an open folder open again costs
    // nothing.
    if (expanded && !m_bExpanded)
      OnOpened();
    m_bExpanded = expanded;
    return true;
  }
  for (FileExplorerNode& sub : m_subFolders)
    if (sub.SetExpanded(path, expanded))
      return true;
  return false;
}

void FileExplorerNode::SetSubtreeExpanded(bool expand, std::vector<String>& out)
{
  if (expand && !m_bExpanded)
    OnOpened();
  // Closing everything still leaves the root open, for otherwise no row would remain. Its path is
  // reported in out all the same.
  m_bExpanded = expand || m_bIsRoot;
  out.push_back(m_path.GetValue());
  for (FileExplorerNode& sub : m_subFolders)
    sub.SetSubtreeExpanded(expand, out);
}

void FileExplorerNode::SetExpandedRecursive(const String& path, bool expand, std::vector<String>& out)
{
  // By the text, a trailing "/" aside: the canonical form would take "a\b" for the folder "a/b".
  if (m_path.IsValid() &&
      FileExplorerOperations::GetFolderText(m_path.GetValue()) == FileExplorerOperations::GetFolderText(path))
  {
    SetSubtreeExpanded(expand, out);
    return;
  }
  for (FileExplorerNode& sub : m_subFolders)
  {
    // A match appends at least its own path, so growth of out shows that the folder was found and
    // the remaining siblings can be skipped.
    const size_t before = out.size();
    sub.SetExpandedRecursive(path, expand, out);
    if (out.size() != before)
      return;
  }
}

void FileExplorerNode::CollectExpandedPaths(std::vector<String>& list) const
{
  if (m_bExpanded)
    list.push_back(m_path.GetValue());
  // Goes on below closed folders too, so that expanded folders hidden inside them are not lost.
  // Parents are listed before their children.
  for (const FileExplorerNode& sub : m_subFolders)
    sub.CollectExpandedPaths(list);
}

void FileExplorerNode::SetExpandedPaths(const std::vector<String>& list)
{
  // Sets the whole subtree by the list: a folder missing from it closes. Unlike SetExpanded, this
  // does not read again whether sub-folders have children.
  m_bExpanded = m_bIsRoot ||
                (m_path.IsValid() && std::find(list.begin(), list.end(), m_path.GetValue()) != list.end());
  for (FileExplorerNode& sub : m_subFolders)
    sub.SetExpandedPaths(list);
}

bool FileExplorerNode::ExpandToPaths(const std::vector<String>& list)
{
  bool found = false;
  // The call stands before "|| found" so that it runs for each sub-folder. The other way round,
  // the siblings after a first match would be skipped and keep their old flags.
  for (FileExplorerNode& sub : m_subFolders)
    found = sub.ExpandToPaths(list) || found;
  if (!found)
    for (const FileEntry& entry : m_files)
      if (std::find(list.begin(), list.end(), entry.m_path) != list.end())
      {
        found = true;
        break;
      }
  // A folder with sub-folders opens even when nothing in it matched, while the result reports
  // matches only. So a folder without sub-folders closes unless it holds a listed file.
  m_bExpanded = found || !m_subFolders.empty() || m_bIsRoot;
  return found;
}

void FileExplorerNode::SortAllFiles()
{
  m_pExplorer->SortEntries(m_files);
  for (FileExplorerNode& sub : m_subFolders)
    sub.SortAllFiles();
}

void FileExplorerNode::GetSubFolderNames(std::vector<String>& list, bool recursive) const
{
  for (const FileExplorerNode& sub : m_subFolders)
  {
    // Descendants come before their folder: for "a" containing "b" the list reads "b", "a".
    if (recursive)
      sub.GetSubFolderNames(list, true);
    list.push_back(sub.m_name);
  }
}

void FileExplorerNode::GetFileDisplayNames(std::vector<String>& list, bool recursive) const
{
  if (recursive)
    for (const FileExplorerNode& sub : m_subFolders)
      sub.GetFileDisplayNames(list, true);
  // The extension is dropped whether or not filters are set, unlike in the rows.
  for (const FileEntry& entry : m_files)
    list.push_back(StripExtension(entry.m_name));
}

void FileExplorerNode::GetFilePaths(std::vector<String>& list, bool recursive) const
{
  if (recursive)
    for (const FileExplorerNode& sub : m_subFolders)
      sub.GetFilePaths(list, true);
  for (const FileEntry& entry : m_files)
    list.push_back(entry.m_path);
}

String FileExplorerNode::GetSubFolderName(unsigned int index) const
{
  return index < m_subFolders.size() ? m_subFolders[index].m_name : String("");
}

String FileExplorerNode::GetFileDisplayName(unsigned int index) const
{
  return index < m_files.size() ? StripExtension(m_files[index].m_name) : String("");
}

String FileExplorerNode::GetFilePath(unsigned int index) const
{
  return index < m_files.size() ? m_files[index].m_path : String("");
}

String FileExplorerNode::GetSubFolderFileDisplayName(unsigned int folderIndex, unsigned int fileIndex) const
{
  // The folder index is checked here and the file index in GetFileDisplayName; either one out of
  // range gives an empty text.
  return folderIndex < m_subFolders.size() ? m_subFolders[folderIndex].GetFileDisplayName(fileIndex) : String("");
}

unsigned int FileExplorerNode::GetSubFolderFileCount(unsigned int index) const
{
  return index < m_subFolders.size() ? static_cast<unsigned int>(m_subFolders[index].m_files.size()) : 0;
}

// The index returned holds only until the sub-folders are next scanned or cleared.
checked_value<unsigned int> FileExplorerNode::FindSubFolder(const String& name) const
{
  for (size_t i = 0; i < m_subFolders.size(); ++i)
    if (m_subFolders[i].m_name == name)
      return static_cast<unsigned int>(i);
  return checked_value<unsigned int>();
}

// Path, name and expanded flag stay, so a following Scan can fill the same node again.
void FileExplorerNode::Clear()
{
  m_subFolders.clear();
  m_files.clear();
}

} // namespace UI
