#pragma once

#include "UI/Controls/FileExplorerRow.h"
#include "Util/CheckedValue.h"
#include "Util/String.h"

#include <vector>

namespace UI {

class FileExplorer;

// One folder of the file explorer's tree, with its sub-folders (held by value: copying a node copies its
// subtree) and the files that passed the filters.
class FileExplorerNode
{
public:
  struct FileEntry
  {
    // The folder's path, "/", the file name.
    String m_path;
    // The file name as listed, extension included.
    String m_name;
  };

  FileExplorerNode(bool isRoot, FileExplorer* owner, unsigned int depth, const std::vector<String>& filters);
  FileExplorerNode(const FileExplorerNode&) = default;
  FileExplorerNode& operator=(const FileExplorerNode&) = default;
  virtual ~FileExplorerNode();

  void Init(const checked_value<String>& path, const String& name, bool foldersOnly, bool keepFolders);
  void Scan(bool foldersOnly, bool keepFolders);
  void ScanFiles();
  void RescanFiles(const checked_value<String>& path);
  void AppendRows(std::vector<FileExplorerRow>& rows, unsigned int depth) const;
  static String StripExtension(const String& name);

  bool ToggleExpanded(const String& path);
  bool SetExpanded(const String& path, bool expanded);
  void SetExpandedRecursive(const String& path, bool expand, std::vector<String>& out);
  void CollectExpandedPaths(std::vector<String>& list) const;
  void SetExpandedPaths(const std::vector<String>& list);
  bool ExpandToPaths(const std::vector<String>& list);

  void SortAllFiles();
  void GetSubFolderNames(std::vector<String>& list, bool recursive) const;
  void GetFileDisplayNames(std::vector<String>& list, bool recursive) const;
  void GetFilePaths(std::vector<String>& list, bool recursive) const;
  String GetSubFolderName(unsigned int index) const;
  String GetFileDisplayName(unsigned int index) const;
  String GetFilePath(unsigned int index) const;
  String GetSubFolderFileDisplayName(unsigned int folderIndex, unsigned int fileIndex) const;
  unsigned int GetSubFolderFileCount(unsigned int index) const;
  checked_value<unsigned int> FindSubFolder(const String& name) const;
  void Clear();

  std::vector<FileExplorerNode> m_subFolders;
  std::vector<FileEntry> m_files;
  bool m_bIsRoot;
  FileExplorer* m_pExplorer;
  unsigned int m_nDepth;
  std::vector<String> m_filters;
  checked_value<String> m_path;
  String m_name;
  bool m_bExpanded;
  // The folder held at least one sub-folder when it was last read: scanned, or its parent opened.
  bool m_bHasSubFolders = false;

private:
  void ReadHasSubFolders();
  // Reads again what the rows that appear when this folder opens show of their folders.
  void OnOpened();
  // Marks this node and every descendant, appending their paths.
  void SetSubtreeExpanded(bool expand, std::vector<String>& out);
  bool PassesFilters(const String& filePath) const;
};

} // namespace UI
