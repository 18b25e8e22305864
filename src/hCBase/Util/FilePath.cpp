/*
 * Stores the text of a path made absolute and works out each part of it on demand through Path and
 * PathText. Every constructor goes through Set, so m_sPath is either empty or the result of
 * MakeAbsolute. Only GetString and the comparisons use the canonical form.
 */
#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/Path.h"
#include "Util/PathText.h"

#include <glib.h>

namespace Util {

FilePath::FilePath(const String& text)
{
  Set(text);
}

FilePath::FilePath(const char* text)
{
  Set(String(text));
}

void FilePath::Set(const String& text)
{
  // The simplified text serves only this test; what gets stored comes from the text as given.
  if (text.Simplified().IsEmpty())
  {
    m_sPath = String();
    return;
  }
  m_sPath = Path::MakeAbsolute(text);
}

void FilePath::Clear()
{
  m_sPath = String();
}

String FilePath::GetString() const
{
  std::string text = PathText::Canonicalize(PathText::ToStd(m_sPath));
  // The canonical text ends in a separator even for a file, so "/a/b/" becomes "/a/b".
  text.pop_back();
  return PathText::FromStd(text);
}

FolderPath FilePath::GetFolder() const
{
  std::string folder = PathText::GetFolderText(PathText::ToStd(m_sPath));
  if (folder.empty())
    return FolderPath();
  return FolderPath(PathText::FromStd(folder));
}

String FilePath::GetFileName() const
{
  return Path::GetLastComponent(m_sPath);
}

String FilePath::GetBaseName() const
{
  if (m_sPath.IsNull())
    return String();
  return PathText::FromStd(PathText::GetBaseName(PathText::ToStd(m_sPath)));
}

String FilePath::GetExtension() const
{
  return PathText::FromStd(PathText::GetExtension(PathText::ToStd(m_sPath)));
}

bool FilePath::IsEmpty() const
{
  return m_sPath.IsEmpty();
}

bool FilePath::IsRelative() const
{
  return Path::IsRelative(m_sPath);
}

String FilePath::GetURL() const
{
  if (m_sPath.IsEmpty())
    return String();
  return String::TakePlatform(g_filename_to_uri(m_sPath.c_str(), nullptr, nullptr));
}

bool FilePath::operator==(const FilePath& other) const
{
  // Different spellings can be equal: "/a/../b" matches "/b", though their stored texts differ.
  return Path::Canonicalize(m_sPath) == Path::Canonicalize(other.m_sPath);
}

bool FilePath::operator<(const FilePath& other) const
{
  return Path::Canonicalize(m_sPath) < Path::Canonicalize(other.m_sPath);
}

bool FilePath::operator<=(const FilePath& other) const
{
  return Path::Canonicalize(m_sPath) <= Path::Canonicalize(other.m_sPath);
}

} // namespace Util
