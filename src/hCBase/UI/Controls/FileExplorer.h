#pragma once

#include "UI/Controls/FileExplorerNode.h"
#include "UI/Controls/FileExplorerRow.h"
#include "Util/CheckedValue.h"
#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/String.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace UI {

class DIBits;
class FileExplorerView;

// The model behind the file-browser view: a folder and its sub-folders read into a tree, files filtered
// by extension and sorted in natural order, the expanded folders, and the flat list of visible rows.
// It reads the disk only when asked and never watches it.
class FileExplorer
{
public:
  // An extra entry listed before the tree (a location outside the root folder, say).
  struct RootEntry
  {
    String m_key;
    boost::shared_ptr<DIBits> m_selectedIcon;
    boost::shared_ptr<DIBits> m_icon;
  };

  // A scan takes fewer entries (folders and files together) than this.
  static constexpr int kMaxEntries = 10000;
  // Row building adds no further folder once the list holds more rows than this.
  static constexpr size_t kMaxRows = 3000;

  FileExplorer();
  FileExplorer(const FileExplorer&) = delete;
  FileExplorer& operator=(const FileExplorer&) = delete;
  virtual ~FileExplorer();

  void SetRootFolder(const String& path);
  String GetRootFolder() const;
  void Rescan(bool clear);
  void RescanFiles(const checked_value<String>& path);
  void BuildRows(std::vector<FileExplorerRow>& rows) const;
  void SetFilters(const std::vector<String>& filters);
  void SortEntries(std::vector<FileExplorerNode::FileEntry>& entries);
  void SortAllFiles();

  bool ToggleExpanded(const String& path);
  bool SetExpanded(const String& path, bool expanded);
  void SetExpandedRecursive(const String& path, bool expand, std::vector<String>& out);
  void SetExpandedPaths(const std::vector<String>& list);
  bool ExpandToPaths(const std::vector<String>& list);
  void GetExpandedPaths(std::vector<String>& list) const;

  void GetFolderNames(std::vector<String>& list) const;
  void GetFilePaths(std::vector<String>& list, bool recursive) const;
  void GetFileDisplayNamesOfFolder(const String& folderName, std::vector<String>& list) const;

  void AddRootEntry(const String& key, const boost::shared_ptr<DIBits>& selectedIcon,
                    const boost::shared_ptr<DIBits>& icon);
  bool HasRootEntry(const String& key) const;
  void GetRootEntryIcons(const String& key, boost::shared_ptr<DIBits>& selectedIcon,
                         boost::shared_ptr<DIBits>& icon) const;

  checked_value<String> CreateNewFolder(const String& folderText, const checked_value<String>& name);
  static Util::FolderPath MakeUniqueFolderPath(const Util::FolderPath& parent, const String& name);
  Util::FilePath MakeUniqueFilePath(const Util::FolderPath& folder, const String& name) const;
  static String StripTrailingSlash(const String& text);

  FileExplorerNode& GetRoot() const { return *m_pRoot; }

  FileExplorerView* m_pView = nullptr;
  checked_value<Util::FolderPath> m_rootFolder;
  std::unique_ptr<FileExplorerNode> m_pRoot;
  std::vector<RootEntry> m_rootEntries;
  std::vector<String> m_filters;
  // The view may move items by dragging and rename files by double click.
  bool m_bAllowEditing = false;
  // A scan keeps the sub-folder nodes of the node where it starts and reads only that node's files.
  bool m_bKeepFolders = false;
  // Scans read no files.
  bool m_bFoldersOnly = false;
  // Folders and files taken by the current scan.
  int m_nEntryCount = 0;
  // The deepest node depth whose sub-folders are read.
  unsigned int m_nMaxDepth = 8;
};

} // namespace UI
