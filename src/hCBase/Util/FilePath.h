#pragma once

#include "Util/String.h"

namespace Util {

class FolderPath;

// An absolute path naming a file. The text is made absolute when the value is made and kept as given
// otherwise; the canonical form is computed on demand for comparisons. System calls take the stored
// text: the canonical form reads a backslash as a separator and folds ".." without asking the disk,
// so it can name another item than the one given.
class FilePath
{
public:
  FilePath() = default;
  FilePath(const String& text);
  FilePath(const char* text);

  void Set(const String& text);
  void Clear();

  // The canonical text, without a trailing separator.
  String GetString() const;
  // The text as it was given (made absolute): what every system call on the file receives.
  const String& GetStoredString() const { return m_sPath; }

  FolderPath GetFolder() const;
  String GetFileName() const;
  String GetBaseName() const;
  String GetExtension() const;

  bool IsEmpty() const;
  bool IsRelative() const;
  String GetURL() const;

  bool operator==(const FilePath& other) const;
  bool operator!=(const FilePath& other) const { return !(*this == other); }
  bool operator<(const FilePath& other) const;
  bool operator<=(const FilePath& other) const;

private:
  String m_sPath;
};

} // namespace Util
