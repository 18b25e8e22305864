#include "Util/Exception.h"
#include "Util/File.h"
#include "Util/Path.h"
#include "Util/PathText.h"

#include <glib.h>

#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Util {
namespace Path {
namespace {

bool IsFolder(const std::string& text)
{
  struct stat info;
  return !text.empty() && ::stat(text.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An absolute value of an environment variable, read now (tests and callers may change it).
std::string AbsoluteEnv(const char* name)
{
  const char* value = ::getenv(name);
  if (value == nullptr || value[0] != '/')
    return std::string();
  return value;
}

std::string HomeText()
{
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty())
    return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return std::string();
}

FolderPath FolderOf(const std::string& text)
{
  return text.empty() ? FolderPath() : FolderPath(PathText::FromStd(text));
}

// A user folder inside the home folder: the one the desktop's user-dirs names, else the usual name.
FolderPath UserSpecialFolder(GUserDirectory directory, const char* usualName)
{
  std::string home = HomeText();
  if (home.empty())
    return FolderPath();
  const char* special = g_get_user_special_dir(directory);
  // The desktop names a disabled folder by the home folder itself.
  if (special != nullptr && special[0] == '/' && PathText::Canonicalize(special) != PathText::Canonicalize(home))
    return FolderOf(special);
  return FolderOf(home + "/" + usualName);
}

// The generator of the unique-name suffixes: the classic linear congruential one, 15-bit results.
class SuffixGenerator
{
public:
  SuffixGenerator() : m_uState(static_cast<uint32_t>(::time(nullptr))) {}
  uint32_t Next()
  {
    m_uState = m_uState * 214013u + 2531011u;
    return (m_uState >> 16) & 0x7FFF;
  }

private:
  uint32_t m_uState;
};

} // namespace

String GetApplicationFolder(bool bundle)
{
  std::vector<char> buffer(4096);
  for (;;)
  {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0)
      return String("~");
    if (static_cast<size_t>(length) < buffer.size())
    {
      // The folders as the system names them: read as a path's text, a backslash in a folder's name
      // would split it and send every caller to another folder.
      const String package = GetListedFolder(PathText::FromStd(std::string(buffer.data(), size_t(length))));
      if (bundle || package == "/")
        return package;
      return GetListedFolder(package);
    }
    if (buffer.size() >= (1u << 20))
      return String("~");
    buffer.resize(buffer.size() * 2);
  }
}

String GetApplicationFolder(const String&, bool, bool bundle)
{
  return GetApplicationFolder(bundle);
}

FolderPath GetTemporaryFolder()
{
  std::string folder = AbsoluteEnv("TMPDIR");
  return FolderOf(IsFolder(folder) ? folder : std::string("/tmp"));
}

FolderPath GetUserApplicationSupportFolder()
{
  std::string data = AbsoluteEnv("XDG_DATA_HOME");
  if (!data.empty())
    return FolderOf(data);
  std::string home = HomeText();
  if (home.empty())
    return FolderPath();
  return FolderOf(home + "/.local/share");
}

FolderPath GetApplicationSupportFolder()
{
  const char* dirs = ::getenv("XDG_DATA_DIRS");
  if (dirs != nullptr)
  {
    std::string list = dirs;
    size_t end = list.find(':');
    std::string first = list.substr(0, end);
    if (!first.empty() && first[0] == '/')
      return FolderOf(first);
  }
  return FolderOf("/usr/local/share");
}

FolderPath GetDocumentsFolder()
{
  return UserSpecialFolder(G_USER_DIRECTORY_DOCUMENTS, "Documents");
}

FolderPath GetDesktopFolder()
{
  return UserSpecialFolder(G_USER_DIRECTORY_DESKTOP, "Desktop");
}

FolderPath GetHomeFolder()
{
  return FolderOf(HomeText());
}

FolderPath GetRootFolder()
{
  return FolderPath(String("/"));
}

FolderPath GetFontFolder(int domain, const FolderPath& fallback)
{
  std::string folder;
  switch (domain)
  {
  case FontDomainUser:
  {
    std::string home = HomeText();
    if (!home.empty())
      folder = home + "/.local/share/fonts";
    break;
  }
  case FontDomainLocal:
    folder = "/usr/local/share/fonts";
    break;
  case FontDomainSystem:
    folder = "/usr/share/fonts";
    break;
  default:
    break;
  }
  return IsFolder(folder) ? FolderOf(folder) : fallback;
}

std::vector<FolderPath> GetFontFolders()
{
  std::vector<FolderPath> folders;
  folders.push_back(GetFontFolder(FontDomainUser, FolderPath(String("~/.local/share/fonts"))));
  folders.push_back(GetFontFolder(FontDomainLocal, FolderPath(String("/usr/local/share/fonts"))));
  folders.push_back(GetFontFolder(FontDomainSystem, FolderPath(String("/usr/share/fonts"))));
  return folders;
}

FolderPath GetSourceFolder()
{
#ifdef NDEBUG
  // Only developer builds know their source tree; a shipped build must never write into one.
  return FolderPath();
#else
  // The build names the tree: __FILE__ may be relative (a compiler cache rewrites paths), so it cannot.
#ifdef HC_SOURCE_TREE
  return FolderOf(HC_SOURCE_TREE);
#else
  return FolderPath();
#endif
#endif
}

FilePath MakeUniqueFilePath(const FilePath& path, bool removeExisting, uint32_t tries, bool randomSuffix)
{
  SuffixGenerator generator;
  // Folder and name as the system reads the stored text: split at a backslash, they would name (and
  // remove) files in another folder.
  const String folder = GetListedFolder(path.GetStoredString());
  const std::string fileName = PathText::ToStd(GetListedName(path.GetStoredString()));
  const size_t dot = fileName.rfind('.');
  // A name without a dot gets none added: "README" stays "README", "notes." keeps its dot.
  const bool hasDot = dot != std::string::npos;
  const String baseName = PathText::FromStd(hasDot ? fileName.substr(0, dot) : fileName);
  const String extension = PathText::FromStd(hasDot ? fileName.substr(dot + 1) : std::string());

  for (uint32_t i = 0;;)
  {
    String suffix;
    if (randomSuffix)
      suffix = String::FromNumber(generator.Next() % 65535u, 16);
    else if (i > 0)
      suffix = String(" %1").Arg(i + 1);

    String name = baseName + suffix;
    if (hasDot)
      name = name + "." + extension;
    FilePath candidate(folder + name);

    if (!File::Exists(candidate))
      return candidate;
    if (removeExisting)
    {
      try
      {
        File(candidate).Remove(true);
        return candidate;
      }
      catch (const Util::Exception::FileIO&)
      {
      }
    }
    ++i;
    if (i >= tries)
      return FilePath();
  }
}

} // namespace Path
} // namespace Util
