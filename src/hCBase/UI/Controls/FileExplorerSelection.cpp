/*
 * Keeps the selected paths in two vectors that are searched from front to back and never sorted,
 * so the back of each is the latest addition.
 */
#include "UI/Controls/FileExplorerSelection.h"

#include <algorithm>

namespace UI {

namespace {

bool Contains(const std::vector<String>& list, const String& path)
{
  return std::find(list.begin(), list.end(), path) != list.end();
}

void AddUnique(std::vector<String>& list, const String& path)
{
  // A path already held keeps its place: adding it again does not make it the last selected.
  if (!Contains(list, path))
    list.push_back(path);
}

checked_value<String> Last(const std::vector<String>& list)
{
  return list.empty() ? checked_value<String>() : checked_value<String>(list.back());
}

} // namespace

bool FileExplorerSelection::HasFile(const String& path) const
{
  return Contains(m_files, path);
}

bool FileExplorerSelection::HasFolder(const String& path) const
{
  return Contains(m_folders, path);
}

checked_value<String> FileExplorerSelection::GetLastFile() const
{
  return Last(m_files);
}

checked_value<String> FileExplorerSelection::GetLastFolder() const
{
  return Last(m_folders);
}

void FileExplorerSelection::AddFile(const String& path)
{
  AddUnique(m_files, path);
}

void FileExplorerSelection::AddFolder(const String& path)
{
  AddUnique(m_folders, path);
}

void FileExplorerSelection::RemoveFile(const String& path)
{
  // The order of the remaining files is kept, so removing the last one makes its predecessor the
  // last selected.
  m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
}

void FileExplorerSelection::Clear()
{
  m_files.clear();
  m_folders.clear();
}

void FileExplorerSelection::Assign(const std::vector<String>& files, const std::vector<String>& folders)
{
  // Nothing is filtered here, so duplicates passed in stay in the list.
  m_files = files;
  m_folders = folders;
}

} // namespace UI
