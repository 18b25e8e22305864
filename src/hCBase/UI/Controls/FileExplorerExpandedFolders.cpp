/*
 * Keeps folder paths in the order they were added and compares them as plain text. Remember does
 * not look for duplicates, so a path can be held several times until Forget erases it.
 */
#include "UI/Controls/FileExplorerExpandedFolders.h"

#include <algorithm>

namespace UI {

void FileExplorerExpandedFolders::Remember(const String& path)
{
  m_paths.push_back(path);
}

void FileExplorerExpandedFolders::Forget(const String& path)
{
  // std::remove only shifts the kept paths forward; the erase is what shortens the list.
  m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
}

bool FileExplorerExpandedFolders::Contains(const String& path) const
{
  return std::find(m_paths.begin(), m_paths.end(), path) != m_paths.end();
}

void FileExplorerExpandedFolders::FollowRename(const String& oldPath, const String& newPath)
{
  for (String& remembered : m_paths)
    if (remembered.StartsWith(oldPath))
      remembered = remembered.Replace(oldPath, newPath);
}

String FileExplorerExpandedFolders::ToPreferenceText() const
{
  return String::Join(String("|"), m_paths);
}

void FileExplorerExpandedFolders::FromPreferenceText(const String& text)
{
  text.Split('|', m_paths);
}

} // namespace UI
