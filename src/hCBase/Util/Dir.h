#pragma once

#include "Util/FileTimes.h"
#include "Util/Path.h"
#include "Util/String.h"

#include <vector>

namespace Util {

// The handle on a folder on disk. Questions and listings never throw; operations that change the
// disk throw Util::Exception::FileIO naming this folder.
class Dir
{
public:
  Dir() = default;
  explicit Dir(const FolderPath& path);

  const FolderPath& GetPath() const { return m_path; }

  bool Exists() const;
  static bool Exists(const FolderPath& path);
  // Answers false when the folder (the last level, when recursive) was there already.
  bool Create(bool recursive);
  static bool Create(const FolderPath& path, bool recursive);
  void Remove();
  void Rename(const FolderPath& target);
  void SetTimes(const FileTimes& times);
  void GetTimes(FileTimes& times) const;

  // Sorted names of the folder's own entries that match a pattern with one "*" (ASCII case is not
  // significant to the pattern; an empty pattern matches all). File listings take regular files (any
  // entry with allEntries), folder listings take directories.
  void GetFileNames(std::vector<String>& names, const String& pattern, bool append, bool allEntries) const;
  void GetFolderNames(std::vector<String>& names, const String& pattern, bool append) const;
  static void ListFileNames(const String& folder, std::vector<String>& names, const String& pattern,
                            bool append, bool allEntries);
  static void ListFolderNames(const String& folder, std::vector<String>& names, const String& pattern,
                              bool append);

  bool GetFreeSpace(unsigned long long& bytes) const;
  // The same for a uint64_t, which is unsigned long here.
  bool GetFreeSpace(unsigned long& bytes) const;

private:
  FolderPath m_path;
};

} // namespace Util
