#pragma once

#include "Util/String.h"

#include <vector>

namespace UI {

// The folders the file explorer shows expanded again after a rescan, and their text in the preferences:
// the paths joined by "|".
class FileExplorerExpandedFolders
{
public:
  const std::vector<String>& GetPaths() const { return m_paths; }
  // Takes the model's expanded folders as they are.
  void Assign(const std::vector<String>& paths) { m_paths = paths; }
  void Remember(const String& path);
  // Forgets every entry of the path.
  void Forget(const String& path);
  bool Contains(const String& path) const;
  // After a folder was renamed: each remembered path beginning with its old path has that text replaced
  // by the new one.
  void FollowRename(const String& oldPath, const String& newPath);

  String ToPreferenceText() const;
  void FromPreferenceText(const String& text);

private:
  std::vector<String> m_paths;
};

} // namespace UI
