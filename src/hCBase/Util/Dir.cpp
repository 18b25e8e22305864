/*
 * Answers questions about one folder and changes it through POSIX calls. Methods turn m_path into
 * system text just before the call, so a rename takes effect for the next one. Queries and
 * listings report failure as false or as no added names, while changes and time reads throw
 * FileIO. The four listing methods clear the output unless appending and hand over to ListNames,
 * which filters by pattern, settles each entry's type and sorts.
 */
#include "Util/Dir.h"
#include "Util/Exception.h"
#include "Util/PathText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

namespace Util {

using Util::Exception::FileIO;

namespace {

std::string WithoutTrailingSlashes(std::string text)
{
  // The loop stops at one character so that the root stays "/"; "/a//" becomes "/a".
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text;
}

// Every system call takes the folder's stored text: its canonical text reads a backslash as a
// separator and folds ".." without asking the disk, and so can name another folder.
std::string SystemText(const FolderPath& folder)
{
  return PathText::ToStd(Path::GetSystemText(folder));
}

enum class Listing
{
  Files,
  AllEntries,
  Folders
};

// A pattern with one "*": the text before it must start the name, the text after it end the name.
// ASCII case is not significant to the pattern, which filters names rather than identifies them.
struct NamePattern
{
  explicit NamePattern(const String& pattern)
  {
    std::string text = pattern.IsEmpty() ? std::string("*") : PathText::ToStd(pattern);
    // Only the first star splits the pattern: "Map*.TXT" gives the prefix "map" and the suffix
    // ".txt". Without a star the suffix stays empty and the whole text acts as a prefix.
    size_t star = text.find('*');
    m_prefix = Lower(text.substr(0, star));
    if (star != std::string::npos)
      m_suffix = Lower(text.substr(star + 1));
  }

  bool Matches(const std::string& name) const
  {
    std::string lower = Lower(name);
    // compare clamps the prefix length for a short name, but its start position must lie inside
    // the name; the size test keeps the subtraction from wrapping.
    return lower.compare(0, m_prefix.size(), m_prefix) == 0 && lower.size() >= m_suffix.size() &&
           lower.compare(lower.size() - m_suffix.size(), m_suffix.size(), m_suffix) == 0;
  }

  static std::string Lower(std::string text)
  {
    // Bytes outside A to Z pass unchanged, so UTF-8 names survive intact and the locale has no
    // say.
    for (char& c : text)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    return text;
  }

  std::string m_prefix;
  std::string m_suffix;
};

// Lists the entries of the folder at folderText; entryPrefix followed by a name gives the text that
// is tested for the entry's type.
void ListNames(const std::string& folderText, const std::string& entryPrefix, std::vector<String>& names,
               const String& pattern, Listing listing)
{
  NamePattern matcher(pattern);
  // A folder that cannot be opened leaves names as it was, without an error.
  DIR* folder = ::opendir(folderText.c_str());
  if (folder == nullptr)
    return;
  while (struct dirent* entry = ::readdir(folder))
  {
    std::string name(entry->d_name, ::strnlen(entry->d_name, sizeof(entry->d_name)));
    if (name.empty() || name == "." || name == ".." || !matcher.Matches(name))
      continue;
    // The entry's own type saves a stat per name; links (followed for their target's type) and file
    // systems that give no type still need one.
    bool isFolder = entry->d_type == DT_DIR;
    bool isFile = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
    {
      struct stat info;
      // stat follows links; an entry it cannot resolve, such as a dangling link, is left out even
      // when AllEntries is asked for.
      if (::stat(WithoutTrailingSlashes(entryPrefix + name).c_str(), &info) != 0)
        continue;
      isFolder = S_ISDIR(info.st_mode);
      isFile = S_ISREG(info.st_mode);
    }
    bool taken = listing == Listing::Folders ? isFolder : listing == Listing::Files ? isFile : true;
    if (taken)
      names.push_back(PathText::FromStd(name));
  }
  ::closedir(folder);
  // Orders by byte value, so "B" comes before "a". The sort covers the whole vector, so names kept
  // by append are mixed in with the new ones.
  std::sort(names.begin(), names.end(),
            [](const String& a, const String& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
}

} // namespace

Dir::Dir(const FolderPath& path) : m_path(path)
{
}

bool Dir::Exists() const
{
  if (m_path.IsEmpty())
    return false;
  std::string text = SystemText(m_path);
  if (::access(text.c_str(), F_OK) != 0)
    return false;
  struct stat info;
  // stat follows a link, so a link to a folder counts as one, while a plain file of that name
  // answers false.
  return ::stat(WithoutTrailingSlashes(text).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Dir::Exists(const FolderPath& path)
{
  return Dir(path).Exists();
}

bool Dir::Create(bool recursive)
{
  std::string text = SystemText(m_path);
  if (!recursive)
  {
    if (::mkdir(text.c_str(), 0755) == 0)
      return true;
    // errno is copied first because building the message may overwrite it.
    int error = errno;
    if (error == EEXIST)
      return false;
    HC_THROW(FileIO, String("mkdir() failed with %1/%2").Arg(-1).Arg(error), m_path, FileIO::WriteError, 0);
  }

  size_t from;
  if (text.compare(0, 1, "/") == 0)
    from = 2;
  else if (text.compare(0, 2, "~/") == 0)
    from = 3;
  else
    HC_THROW(FileIO, "Create() called on invalid path", m_path, FileIO::WriteError, 0);

  bool lastWasThere = false;
  // Walks the levels from the top: "/a/b/" tries "/a" and then "/a/b". The starting offset skips
  // the leading slash, and a level is taken only where a slash ends it.
  for (size_t slash = text.find('/', from); slash != std::string::npos; slash = text.find('/', slash + 1))
  {
    std::string level = text.substr(0, slash);
    if (Dir(FolderPath(PathText::FromStd(level))).Exists())
      continue;
    if (::mkdir(level.c_str(), 0755) == 0)
    {
      lastWasThere = false;
      continue;
    }
    int error = errno;
    if (error != EEXIST)
      HC_THROW(FileIO, String("mkdir() failed with %1/%2").Arg(-1).Arg(error), m_path, FileIO::WriteError, 0);
    lastWasThere = true;
  }
  return !lastWasThere;
}

bool Dir::Create(const FolderPath& path, bool recursive)
{
  Dir folder(path);
  return folder.Create(recursive);
}

// A folder that is not there counts as removed. rmdir takes only an empty folder, so one with
// entries left throws.
void Dir::Remove()
{
  if (!Exists())
    return;
  if (::rmdir(SystemText(m_path).c_str()) != 0)
  {
    int error = errno;
    HC_THROW(FileIO, "rmdir() failed", m_path, FileIO::RemoveError, error);
  }
}

void Dir::Rename(const FolderPath& target)
{
  if (::rename(SystemText(m_path).c_str(), SystemText(target).c_str()) != 0)
  {
    int error = errno;
    HC_THROW(FileIO, "rename() failed", m_path, FileIO::RenameError, error);
  }
  // Changed only after success, so a failed rename keeps this object, and the path in the
  // exception, on the old folder.
  m_path = target;
}

void Dir::SetTimes(const FileTimes& times)
{
  if (!PathText::WriteTimes(PathText::FromStd(SystemText(m_path)), times))
    HC_THROW(FileIO, "Error setting folder time", m_path, FileIO::UnexpectedError, 0);
}

void Dir::GetTimes(FileTimes& times) const
{
  if (!PathText::ReadTimes(PathText::FromStd(SystemText(m_path)), times))
    HC_THROW(FileIO, "Error getting folder time", m_path, FileIO::UnexpectedError, 0);
}

void Dir::GetFileNames(std::vector<String>& names, const String& pattern, bool append, bool allEntries) const
{
  if (!append)
    names.clear();
  if (!Exists())
    return;
  std::string folder = SystemText(m_path);
  // The folder's text serves as the entry prefix unchanged, which relies on it ending in a slash;
  // ListFileNames adds the slash itself.
  ListNames(folder, folder, names, pattern, allEntries ? Listing::AllEntries : Listing::Files);
}

void Dir::GetFolderNames(std::vector<String>& names, const String& pattern, bool append) const
{
  if (!append)
    names.clear();
  if (!Exists())
    return;
  std::string folder = SystemText(m_path);
  ListNames(folder, folder, names, pattern, Listing::Folders);
}

void Dir::ListFileNames(const String& folder, std::vector<String>& names, const String& pattern, bool append,
                        bool allEntries)
{
  if (!append)
    names.clear();
  std::string text = PathText::ToStd(folder);
  ListNames(text, text + "/", names, pattern, allEntries ? Listing::AllEntries : Listing::Files);
}

void Dir::ListFolderNames(const String& folder, std::vector<String>& names, const String& pattern, bool append)
{
  if (!append)
    names.clear();
  std::string text = PathText::ToStd(folder);
  ListNames(text, text + "/", names, pattern, Listing::Folders);
}

bool Dir::GetFreeSpace(unsigned long long& bytes) const
{
  struct statvfs info;
  if (::statvfs(SystemText(m_path).c_str(), &info) != 0)
    return false;
  // f_bavail counts the blocks open to ordinary users in units of f_frsize: 1000 blocks of 4096
  // bytes give 4096000. The widening comes before the multiplication.
  bytes = static_cast<unsigned long long>(info.f_bavail) * static_cast<unsigned long long>(info.f_frsize);
  return true;
}

bool Dir::GetFreeSpace(unsigned long& bytes) const
{
  static_assert(sizeof(unsigned long) == sizeof(unsigned long long), "free space needs 64 bits");
  unsigned long long value = 0;
  if (!GetFreeSpace(value))
    return false;
  bytes = static_cast<unsigned long>(value);
  return true;
}

} // namespace Util
