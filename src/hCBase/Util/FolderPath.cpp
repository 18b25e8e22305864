/*
 * Holds a folder's absolute text with a separator at its end, or nothing at all. The constructor
 * sets up that form, and the methods that build child paths rely on it by simply appending a name.
 * Root tests and comparisons use the canonical form instead.
 */
#include "Util/FolderPath.h"
#include "Util/FilePath.h"
#include "Util/Path.h"
#include "Util/PathText.h"

#include <glib.h>

namespace Util {

FolderPath::FolderPath(const String& text)
{
  if (text.Simplified().IsEmpty())
    return;
  std::string absolute = PathText::MakeAbsolute(PathText::ToStd(text));
  // "/tmp" is stored as "/tmp/", so GetFilePath("a.txt") yields "/tmp/a.txt"; without the
  // separator it would be "/tmpa.txt".
  if (absolute.empty() || !PathText::IsSeparator(absolute.back()))
    absolute += '/';
  m_sPath = PathText::FromStd(absolute);
}

FolderPath::FolderPath(const char* text) : FolderPath(String(text))
{
}

void FolderPath::Clear()
{
  m_sPath = String();
}

String FolderPath::GetString() const
{
  return Path::Canonicalize(m_sPath);
}

FolderPath FolderPath::GetParent() const
{
  // The root's parent is the empty path, which also counts as root, so a walk upwards ends here.
  if (IsRoot())
    return FolderPath();
  std::string folder = PathText::GetFolderText(PathText::ToStd(m_sPath));
  return FolderPath(PathText::FromStd(folder));
}

bool FolderPath::IsEmpty() const
{
  return m_sPath.IsEmpty();
}

bool FolderPath::IsRelative() const
{
  return Path::IsRelative(m_sPath);
}

bool FolderPath::IsRoot() const
{
  if (m_sPath.IsEmpty())
    return true;
  std::string canonical = PathText::Canonicalize(PathText::ToStd(m_sPath));
  // "./" is the relative counterpart of "/": nothing is left above it to name.
  return canonical == "/" || canonical == "./";
}

String FolderPath::GetName() const
{
  if (m_sPath.IsEmpty())
    return String();
  if (IsRoot())
  {
    if (IsRelative())
      return String();
    // GLib returns a newly allocated string, "/" for the root.
    return String::TakePlatform(g_filename_display_basename(GetString().c_str()));
  }
  return Path::GetLastComponent(m_sPath);
}

String FolderPath::GetBaseName() const
{
  if (m_sPath.IsNull())
    return String();
  return PathText::FromStd(PathText::GetBaseName(PathText::ToStd(m_sPath)));
}

FilePath FolderPath::GetFilePath(const String& name) const
{
  return FilePath(m_sPath + name);
}

FolderPath FolderPath::GetSubFolder(const String& name) const
{
  return FolderPath(m_sPath + name);
}

bool FolderPath::operator==(const FolderPath& other) const
{
  return Path::Canonicalize(m_sPath) == Path::Canonicalize(other.m_sPath);
}

bool FolderPath::operator<(const FolderPath& other) const
{
  return Path::Canonicalize(m_sPath) < Path::Canonicalize(other.m_sPath);
}

bool FolderPath::operator<=(const FolderPath& other) const
{
  return Path::Canonicalize(m_sPath) <= Path::Canonicalize(other.m_sPath);
}

} // namespace Util
