#pragma once

#include "Util/CheckedValue.h"
#include "Util/String.h"

#include <vector>

namespace UI {

// The file explorer's selection: the selected files (a root entry's key counts as a file) and the
// selected folders, each in selection order; adding keeps a list free of duplicates.
class FileExplorerSelection
{
public:
  const std::vector<String>& GetFiles() const { return m_files; }
  const std::vector<String>& GetFolders() const { return m_folders; }
  bool HasFile(const String& path) const;
  bool HasFolder(const String& path) const;
  bool IsEmpty() const { return m_files.empty() && m_folders.empty(); }
  // The one selected last; absent when that list is empty.
  checked_value<String> GetLastFile() const;
  checked_value<String> GetLastFolder() const;

  // Appends the path unless the list holds it already.
  void AddFile(const String& path);
  void AddFolder(const String& path);
  void RemoveFile(const String& path);
  void ClearFiles() { m_files.clear(); }
  void ClearFolders() { m_folders.clear(); }
  void Clear();
  // Takes both lists as they are (the targets of a move, in the order moved).
  void Assign(const std::vector<String>& files, const std::vector<String>& folders);

private:
  std::vector<String> m_files;
  std::vector<String> m_folders;
};

} // namespace UI
