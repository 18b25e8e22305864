/*
 * Turns path texts into POSIX calls that examine, rename, create and trash items. Only MayActOn
 * compares an item with the shown root; the static commands do not, so a caller has to ask it
 * before Move, CreateFolder or MoveToTrash. MayActOn and MoveToTrash both go through
 * GetJudgedItem, so the item approved and the item trashed are worked out by the same steps. No
 * result is kept: each answer describes the disk at the moment of the call.
 */
#include "UI/Controls/FileExplorerOperations.h"

#include "Util/File.h"
#include "Util/FilePath.h"
#include "Util/Path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace UI {

namespace {

std::string ToStd(const String& text)
{
  return std::string(text.c_str(), text.Length());
}

std::string WithoutTrailingSlashes(std::string text)
{
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text;
}

// The real path of a folder text, or empty when it cannot be resolved (gone, say).
std::string RealFolder(const std::string& text)
{
  char* real = ::realpath(text.empty() ? "/" : text.c_str(), nullptr);
  if (!real)
    return std::string();
  std::string result(real);
  ::free(real);
  return result;
}

bool LiesInside(const std::string& folder, const std::string& root)
{
  // The character after the prefix must be a slash, or "/data/maps2" would pass as lying inside
  // "/data/maps". Both texts have to be resolved beforehand, since only characters are compared
  // here.
  return folder == root || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                            (root == "/" || folder[root.size()] == '/'));
}

} // namespace

FileExplorerOperations::FileExplorerOperations(const String& rootFolder) : m_rootFolder(rootFolder)
{
}

String FileExplorerOperations::GetParentText(const String& path)
{
  return Util::Path::GetListedFolder(path);
}

String FileExplorerOperations::GetName(const String& path)
{
  return Util::Path::GetListedName(path);
}

String FileExplorerOperations::GetFolderText(const String& folder)
{
  if (folder.IsEmpty() || folder.At(folder.Length() - 1) == '/')
    return folder;
  return folder + "/";
}

String FileExplorerOperations::GetExtensionWithDot(const String& name)
{
  const std::string text = ToStd(name);
  const size_t dot = text.rfind('.');
  if (dot == std::string::npos)
    return String("");
  return String(text.c_str() + dot, static_cast<unsigned long>(text.size() - dot));
}

bool FileExplorerOperations::IsUsableName(const String& name)
{
  const std::string text = ToStd(name);
  if (text.empty() || text == "." || text == "..")
    return false;
  // The explicit length 3 puts the zero byte into the set; without it the literal would end before
  // that byte.
  return text.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool FileExplorerOperations::Exists(const String& path)
{
  struct stat info;
  // lstat does not follow a link, so one whose target is gone still counts as existing, while
  // FolderExists, using stat, says false.
  return !path.IsEmpty() && ::lstat(path.c_str(), &info) == 0;
}

bool FileExplorerOperations::FolderExists(const String& path)
{
  struct stat info;
  return !path.IsEmpty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileExplorerOperations::IsSameItem(const String& a, const String& b)
{
  if (ToStd(a) == ToStd(b))
    return true;
  struct stat first;
  struct stat second;
  return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::string FileExplorerOperations::GetJudgedItem(const String& path, std::string* realParent)
{
  if (path.IsEmpty())
    return std::string();
  const std::string name = ToStd(GetName(path));
  // For "/root/.." the parent "/root" lies inside the root although the item is above it, so such
  // names are refused before the parent is resolved.
  if (name.empty() || name == "." || name == "..")
    return std::string();
  const std::string parent = RealFolder(ToStd(GetParentText(path)));
  if (parent.empty())
    return std::string();
  if (realParent)
    *realParent = parent;
  return (parent == "/" ? std::string() : parent) + "/" + name;
}

bool FileExplorerOperations::MayActOn(const String& path) const
{
  // An unset root must stop here: RealFolder would read the empty text as "/", and every item
  // would then lie inside.
  if (m_rootFolder.IsEmpty())
    return false;
  std::string parent;
  if (GetJudgedItem(path, &parent).empty())
    return false;
  const std::string realRoot = RealFolder(ToStd(m_rootFolder));
  // The parent is compared, not the item, so an item directly in the root passes because both
  // texts are equal.
  return !realRoot.empty() && LiesInside(parent, realRoot);
}

FileExplorerOperations::Outcome FileExplorerOperations::Move(const String& from, const String& to, bool replace)
{
  if (replace)
    return ::rename(from.c_str(), to.c_str()) == 0 ? Outcome::Done : Outcome::Failed;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return Outcome::Done;
  // errno is saved at once, before a later call can overwrite it.
  const int error = errno;
  if (error == EEXIST)
    return Outcome::TargetTaken;
  // Moving a folder into itself also gives EINVAL; the plain rename below then fails again, so the
  // outcome is still Failed unless the target is taken.
  if (error != EINVAL && error != ENOSYS)
    return Outcome::Failed;
  // A file system that cannot refuse to replace: look first, then move.
  if (Exists(to))
    return Outcome::TargetTaken;
  return ::rename(from.c_str(), to.c_str()) == 0 ? Outcome::Done : Outcome::Failed;
}

bool FileExplorerOperations::CreateFolder(const String& path)
{
  return !path.IsEmpty() && ::mkdir(WithoutTrailingSlashes(ToStd(path)).c_str(), 0755) == 0;
}

bool FileExplorerOperations::MoveToTrash(const String& path)
{
  // GIO folds ".." in the text before it looks, so "link/../x" would name the "x" beside the link rather
  // than the one beside the link's target, which the kernel (and MayActOn) reach. The item goes with its
  // folder resolved as MayActOn resolved it; the file layer hands that text to the Trash as it is.
  const std::string item = GetJudgedItem(path, nullptr);
  if (item.empty())
    return false;
  return Util::File::MoveToTrash(Util::FilePath(String(item.c_str(), static_cast<unsigned long>(item.size()))));
}

} // namespace UI
