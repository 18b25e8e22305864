/*
 * Works out path texts as plain byte strings; apart from the working folder and the file times,
 * nothing here asks the system about an item. The PathText functions hold the rules, and the Path
 * functions of the same names convert a String, call them and convert back. MakeAbsolute resolves
 * "~" and relative texts, while Canonicalize folds a text to one comparable form; neither calls
 * the other. The two listed-item functions and GetSystemText stand apart, as they treat only "/"
 * as a separator.
 */
#include "Util/Path.h"
#include "Util/PathText.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace Util {
namespace PathText {

std::string GetWorkingFolder()
{
  // getcwd reports ERANGE for a buffer that is too small, so the size doubles from 1024 bytes up
  // to 16 MiB (1 << 24); another error, or a failure at that size, gives the empty text.
  std::vector<char> buffer(1024);
  for (;;)
  {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr)
      return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() >= (1u << 24))
      return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

bool IsRelative(const std::string& text)
{
  // Empty counts as not relative, so MakeAbsolute returns it unchanged instead of naming the
  // working folder.
  if (text.empty())
    return false;
  return !IsSeparator(text[0]);
}

std::string MakeAbsolute(const std::string& given)
{
  // A lone "~" gets a slash so that the test below catches it; "~name/x" does not match and is
  // taken as relative.
  std::string text = given == "~" ? std::string("~/") : given;
  if (text.size() >= 2 && text[0] == '~' && IsSeparator(text[1]))
  {
    const char* home = ::getenv("HOME");
    // With HOME unset, "~/x" becomes "/x".
    std::string result = home != nullptr ? std::string(home) + "/" : std::string("/");
    return result + text.substr(2);
  }
  if (IsRelative(text))
  {
    // A folder that cannot be read (removed, or not reachable) puts the text under the root.
    return GetWorkingFolder() + "/" + text;
  }
  return text;
}

std::string Canonicalize(const std::string& given)
{
  if (given.empty())
    return "/";

  std::string text = given;
  // Must come first, as the later steps look for "/" alone.
  for (char& c : text)
    if (c == '\\')
      c = '/';

  // One slash is kept, so "/" survives, and a bare "//" shrinks to "/" before the network root
  // test.
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();

  // A leading "//" names a network root and is kept as it stands.
  size_t from = text.compare(0, 2, "//") == 0 ? 2 : 0;
  std::string folded = text.substr(0, from);
  for (size_t i = from; i < text.size(); ++i)
  {
    if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/')
      continue;
    folded += text[i];
  }

  // A leading "/" leaves an empty first part that stands for the root: "/a/b" splits into "", "a"
  // and "b".
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;)
  {
    size_t slash = folded.find('/', start);
    if (slash == std::string::npos)
    {
      parts.push_back(folded.substr(start));
      break;
    }
    parts.push_back(folded.substr(start, slash - start));
    start = slash + 1;
  }

  for (size_t i = 1; i < parts.size();)
  {
    if (parts[i] != "..")
    {
      ++i;
      continue;
    }
    if (i == 1 && parts[0].empty())
    {
      // ".." at the root stays at the root.
      parts.erase(parts.begin() + 1);
      continue;
    }
    // The ".." goes together with the part before it: in "a/b/../c" i is 2, "b" and ".." are
    // erased, and "c" moves to index 1, where the scan goes on.
    parts.erase(parts.begin() + static_cast<long>(i) - 1, parts.begin() + static_cast<long>(i) + 1);
    i = i - 1 > 0 ? i - 1 : 1;
  }

  std::string result;
  for (size_t i = 0; i < parts.size(); ++i)
  {
    if (i > 0)
      result += '/';
    result += parts[i];
  }
  result += '/';
  // The root already joins to "/" and gains a second slash above, which is cut off again here.
  while (result.size() > 1 && result.compare(result.size() - 2, 2, "//") == 0)
    result.pop_back();
  return result;
}

std::string GetLastComponent(const std::string& given)
{
  std::string text = given;
  while (!text.empty() && IsSeparator(text.back()))
    text.pop_back();
  size_t separator = text.find_last_of("/\\");
  if (separator != std::string::npos)
    return text.substr(separator + 1);
  // Without a separator a drive prefix is still dropped: "C:a.txt" gives "a.txt".
  if (text.size() >= 2 && text[1] == ':')
    return text.substr(2);
  return text;
}

std::string GetFolderText(const std::string& given)
{
  if (given.empty())
    return std::string();
  std::string text = given;
  while (!text.empty() && IsSeparator(text.back()))
    text.pop_back();
  size_t p = text.find_last_of("/\\");
  if (p == std::string::npos)
  {
    if (text.size() >= 2 && text[1] == ':')
      return text.substr(0, 2) + "/";
    return ".";
  }
  // Cutting before the separator would leave "C:" for "C:\a", so the separator stays and the
  // result is "C:\".
  if (p == 2 && text[1] == ':')
    return text.substr(0, 3);
  if (p > 0)
    return text.substr(0, p);
  return "/";
}

std::string GetBaseName(const std::string& text)
{
  std::string name = GetLastComponent(text);
  // The last dot decides, even a leading one: "a.tar.gz" gives "a.tar", ".profile" gives an empty
  // text.
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string GetExtension(const std::string& text)
{
  std::string name = GetLastComponent(text);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool ReadTimes(const String& path, FileTimes& times)
{
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    return false;
  times.m_iAccessTime = static_cast<int32_t>(info.st_atime);
  times.m_iModificationTime = static_cast<int32_t>(info.st_mtime);
  return true;
}

bool WriteTimes(const String& path, const FileTimes& times)
{
  struct timeval values[2];
  // utimes expects the access time first, then the modification time.
  values[0].tv_sec = times.m_iAccessTime;
  values[0].tv_usec = 0;
  values[1].tv_sec = times.m_iModificationTime;
  values[1].tv_usec = 0;
  return ::utimes(path.c_str(), values) == 0;
}

} // namespace PathText

namespace Path {

String MakeAbsolute(const String& text)
{
  return PathText::FromStd(PathText::MakeAbsolute(PathText::ToStd(text)));
}

String Canonicalize(const String& text)
{
  return PathText::FromStd(PathText::Canonicalize(PathText::ToStd(text)));
}

String GetLastComponent(const String& text)
{
  if (text.IsNull())
    return String();
  return PathText::FromStd(PathText::GetLastComponent(PathText::ToStd(text)));
}

bool IsRelative(const String& text)
{
  return PathText::IsRelative(PathText::ToStd(text));
}

namespace {

std::string WithoutTrailingSlashes(std::string text)
{
  // The root keeps its slash, so GetListedFolder gives "/" for it and GetListedName an empty text.
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text;
}

} // namespace

String GetListedName(const String& text)
{
  const std::string path = WithoutTrailingSlashes(PathText::ToStd(text));
  const size_t slash = path.rfind('/');
  return PathText::FromStd(slash == std::string::npos ? path : path.substr(slash + 1));
}

String GetListedFolder(const String& text)
{
  const std::string path = WithoutTrailingSlashes(PathText::ToStd(text));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? String() : PathText::FromStd(path.substr(0, slash + 1));
}

String GetSystemText(const FolderPath& folder)
{
  const String& text = folder.GetStoredString();
  return text.EndsWith("/") ? text : text + "/";
}

} // namespace Path
} // namespace Util
