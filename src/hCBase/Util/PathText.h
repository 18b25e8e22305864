#pragma once

#include "Util/FileTimes.h"
#include "Util/String.h"

#include <string>

// Byte-string forms of the path text rules, shared by the path classes, folders and files.
namespace Util {
namespace PathText {

inline std::string ToStd(const String& text)
{
  return std::string(text.c_str(), text.Length());
}

inline String FromStd(const std::string& text)
{
  return String(text.c_str(), static_cast<unsigned long>(text.size()));
}

inline bool IsSeparator(char c)
{
  return c == '/' || c == '\\';
}

std::string MakeAbsolute(const std::string& text);
std::string Canonicalize(const std::string& text);
std::string GetLastComponent(const std::string& text);
bool IsRelative(const std::string& text);
// The text of the folder that holds the named item; empty when the text is empty.
std::string GetFolderText(const std::string& text);
// The last component up to its last ".", the whole component when it has none.
std::string GetBaseName(const std::string& text);
std::string GetExtension(const std::string& text);
// The working folder, whatever its length; empty when it cannot be read.
std::string GetWorkingFolder();
// Access and modification times of a file or folder, to the second; false when the system refuses.
bool ReadTimes(const String& path, FileTimes& times);
bool WriteTimes(const String& path, const FileTimes& times);

} // namespace PathText
} // namespace Util
