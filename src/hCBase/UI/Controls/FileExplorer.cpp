/*
 * Keeps the root folder, filters and limits for a view and passes the tree work to the root node,
 * which recurses through its sub-folders. The nodes call back here for sorting and count what they
 * read in the shared m_nEntryCount, so each method that starts a scan sets it to zero first. Rows
 * are built on request from the root entries followed by the expanded part of the tree. New
 * folders and files get their names by probing the disk for one that is free.
 */
#include "UI/Controls/FileExplorer.h"

#include "UI/Controls/FileEntryLess.h"
#include "UI/Controls/FileExplorerOperations.h"
#include "UI/Controls/FileExplorerView.h"

namespace UI {

FileExplorer::FileExplorer() : m_filters{String(".xml")}
{
  // The root has no path until SetRootFolder gives it one; a Rescan before that reads nothing.
  m_pRoot.reset(new FileExplorerNode(true, this, 0, m_filters));
}

FileExplorer::~FileExplorer() = default;

void FileExplorer::SetRootFolder(const String& path)
{
  const String stripped = StripTrailingSlash(path);
  const Util::FolderPath folder(stripped);
  // The same folder by its text, a trailing "/" aside: "x\y" and "x/y" are two folders here, which
  // the canonical comparison would take for one, leaving the other folder shown.
  if (m_rootFolder.IsValid() && m_rootFolder.GetValue() == folder &&
      FileExplorerOperations::GetFolderText(GetRootFolder()) ==
        FileExplorerOperations::GetFolderText(folder.GetStoredString()))
    return;
  // Init scans at once, so the count must be zero by now; otherwise the entries of the previous
  // scan would use up part of kMaxEntries.
  m_nEntryCount = 0;
  m_pRoot->Init(stripped, folder.GetName(), m_bFoldersOnly, m_bKeepFolders);
  m_rootFolder = folder;
}

String FileExplorer::GetRootFolder() const
{
  return m_rootFolder.IsValid() ? m_rootFolder.GetValue().GetStoredString() : String();
}

void FileExplorer::Rescan(bool clear)
{
  m_nEntryCount = 0;
  // Clearing drops the sub-folder nodes and their expanded flags with them. With m_bKeepFolders
  // set, the scan that follows does not read them back, as it leaves the sub-folder list as it
  // finds it.
  if (clear)
    m_pRoot->Clear();
  m_pRoot->Scan(m_bFoldersOnly, m_bKeepFolders);
}

void FileExplorer::RescanFiles(const checked_value<String>& path)
{
  m_nEntryCount = 0;
  m_pRoot->RescanFiles(path);
}

void FileExplorer::BuildRows(std::vector<FileExplorerRow>& rows) const
{
  rows.clear();
  for (const RootEntry& entry : m_rootEntries)
  {
    FileExplorerRow row;
    row.m_bRootEntry = true;
    // The same depth as the root's own sub-folders: the root adds no row and is passed depth 0, so
    // its children come out at 1.
    row.m_nDepth = 1;
    row.m_name = entry.m_key;
    row.m_path = entry.m_key;
    rows.push_back(row);
  }
  m_pRoot->AppendRows(rows, 0);
}

void FileExplorer::SetFilters(const std::vector<String>& filters)
{
  m_filters = filters;
  // Only the root's copy changes here. Sub-folder nodes receive theirs from the parent when a scan
  // creates them, so the new filters reach them once a scan rebuilds the sub-folders.
  m_pRoot->m_filters = filters;
}

// Nodes call this after reading their files. An attached view decides the order; without one it is
// the natural order of the file names.
void FileExplorer::SortEntries(std::vector<FileExplorerNode::FileEntry>& entries)
{
  if (m_pView)
    m_pView->SortEntries(entries);
  else
    FileEntryLess::Sort(entries);
}

void FileExplorer::SortAllFiles()
{
  m_pRoot->SortAllFiles();
}

bool FileExplorer::ToggleExpanded(const String& path)
{
  return m_pRoot->ToggleExpanded(path);
}

bool FileExplorer::SetExpanded(const String& path, bool expanded)
{
  return m_pRoot->SetExpanded(path, expanded);
}

void FileExplorer::SetExpandedRecursive(const String& path, bool expand, std::vector<String>& out)
{
  m_pRoot->SetExpandedRecursive(path, expand, out);
}

void FileExplorer::SetExpandedPaths(const std::vector<String>& list)
{
  m_pRoot->SetExpandedPaths(list);
}

bool FileExplorer::ExpandToPaths(const std::vector<String>& list)
{
  return m_pRoot->ExpandToPaths(list);
}

void FileExplorer::GetExpandedPaths(std::vector<String>& list) const
{
  list.clear();
  m_pRoot->CollectExpandedPaths(list);
}

void FileExplorer::GetFolderNames(std::vector<String>& list) const
{
  list.clear();
  m_pRoot->GetSubFolderNames(list, false);
}

void FileExplorer::GetFilePaths(std::vector<String>& list, bool recursive) const
{
  // A recursive call appends to what the list already holds; only the other kind starts from an
  // empty list.
  if (!recursive)
    list.clear();
  m_pRoot->GetFilePaths(list, recursive);
}

void FileExplorer::GetFileDisplayNamesOfFolder(const String& folderName, std::vector<String>& list) const
{
  list.clear();
  // Only the direct sub-folders of the root are searched. An unknown name leaves the list empty.
  checked_value<unsigned int> index = m_pRoot->FindSubFolder(folderName);
  if (index.IsValid())
    m_pRoot->m_subFolders[index.GetValue()].GetFileDisplayNames(list, false);
}

void FileExplorer::AddRootEntry(const String& key, const boost::shared_ptr<DIBits>& selectedIcon,
                                const boost::shared_ptr<DIBits>& icon)
{
  m_rootEntries.push_back(RootEntry{key, selectedIcon, icon});
}

bool FileExplorer::HasRootEntry(const String& key) const
{
  for (const RootEntry& entry : m_rootEntries)
    if (entry.m_key == key)
      return true;
  return false;
}

// An unknown key leaves both icons as the caller set them. AddRootEntry accepts a key twice, and
// the first entry then wins.
void FileExplorer::GetRootEntryIcons(const String& key, boost::shared_ptr<DIBits>& selectedIcon,
                                     boost::shared_ptr<DIBits>& icon) const
{
  for (const RootEntry& entry : m_rootEntries)
    if (entry.m_key == key)
    {
      selectedIcon = entry.m_selectedIcon;
      icon = entry.m_icon;
      return;
    }
}

checked_value<String> FileExplorer::CreateNewFolder(const String& folderText, const checked_value<String>& name)
{
  const Util::FolderPath parent(FileExplorerOperations::GetFolderText(folderText));
  const Util::FolderPath path = MakeUniqueFolderPath(parent, name.GetValueOr(String("New Folder")));
  // A folder that is there already (taken since the names were chosen, or every numbered name in use)
  // is not new: offering it for renaming as new would rename someone else's folder.
  if (!FileExplorerOperations::CreateFolder(path.GetStoredString()))
    return checked_value<String>();
  const String text = path.GetStoredString();
  // The stored text of a folder path ends in "/", while node paths do not. It is cut off so that
  // the result equals the path of the node a rescan will make.
  return text.Left(text.Length() - 1);
}

// Names are tried by the text as given: the parent may hold a backslash, an ordinary character here.
Util::FolderPath FileExplorer::MakeUniqueFolderPath(const Util::FolderPath& parent, const String& name)
{
  const String base = parent.GetStoredString() + name;
  const Util::FolderPath first(base);
  if (!FileExplorerOperations::Exists(first.GetStoredString()))
    return first;
  // Numbering starts at 2: if "New Folder" is taken, "New Folder 2" is tried next, and "New Folder
  // 999" last.
  for (int i = 2; i <= 999; ++i)
  {
    const Util::FolderPath candidate(base + String(" %1").Arg(i));
    if (!FileExplorerOperations::Exists(candidate.GetStoredString()))
      return candidate;
  }
  // With every number in use this returns a name that exists, so the caller must still check that
  // creating the folder succeeds, as CreateNewFolder does.
  return first;
}

Util::FilePath FileExplorer::MakeUniqueFilePath(const Util::FolderPath& folder, const String& name) const
{
  const String extension = m_filters.empty() ? String("") : m_filters.front();
  const String base = folder.GetStoredString() + name;
  const Util::FilePath first(base + extension);
  if (!FileExplorerOperations::Exists(first.GetStoredString()))
    return first;
  for (int i = 2; i <= 999; ++i)
  {
    // The number goes before the extension: with ".xml" as first filter, "Part" gives "Part.xml",
    // then "Part 2.xml".
    const Util::FilePath candidate(base + String(" %1").Arg(i) + extension);
    if (!FileExplorerOperations::Exists(candidate.GetStoredString()))
      return candidate;
  }
  return Util::FilePath(base);
}

String FileExplorer::StripTrailingSlash(const String& text)
{
  if (text.IsEmpty())
    return String();
  // Takes off one slash at most: "a//" becomes "a/", and "/" becomes empty.
  if (text.At(text.Length() - 1) == '/')
    return text.Left(text.Length() - 1);
  return text;
}

} // namespace UI
