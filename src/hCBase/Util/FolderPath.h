#pragma once

#include "Util/String.h"

namespace Util {

class FilePath;

// An absolute path naming a folder; a non-null text always ends in a separator.
class FolderPath
{
public:
  FolderPath() = default;
  FolderPath(const String& text);
  FolderPath(const char* text);

  void Clear();

  // The canonical text, ending in "/". System calls take the stored text instead (see FilePath), joined
  // to names by Util::Path::GetSystemText.
  String GetString() const;
  const String& GetStoredString() const { return m_sPath; }

  FolderPath GetParent() const;
  bool IsEmpty() const;
  bool IsRelative() const;
  bool IsRoot() const;

  String GetName() const;
  String GetBaseName() const;
  FilePath GetFilePath(const String& name) const;
  FolderPath GetSubFolder(const String& name) const;

  bool operator==(const FolderPath& other) const;
  bool operator!=(const FolderPath& other) const { return !(*this == other); }
  bool operator<(const FolderPath& other) const;
  bool operator<=(const FolderPath& other) const;

private:
  String m_sPath;
};

} // namespace Util
