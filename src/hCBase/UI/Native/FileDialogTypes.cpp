/*
 * Parses the choosers' filter strings into bare extensions, and tests, appends or swaps extensions
 * on names. The two filter parsers yield the lists that the path functions take. IsAllowed decides
 * for both WithAllowedExtension and SwapExtension, and to it an empty list admits everything.
 * Nothing keeps state between calls.
 */
#include "UI/Native/FileDialogTypes.h"

#include "Util/SplitString.h"

#include <cstring>
#include <strings.h>

namespace UI::Native::FileDialog {

namespace {

// Gives the index just past the dot, or npos when the last dot stands in a folder name:
// "/a.b/take" has no extension. "take." gives its length, an empty extension.
size_t ExtensionStart(const std::string& path)
{
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || dot < nameStart ? std::string::npos : dot + 1;
}

} // namespace

FileTypes GetSaveFilterTypes(const String& filter)
{
  FileTypes types;
  std::string part;
  const char* bytes = filter.c_str();
  // Runs one step past the last byte so that the final part is stored too: "*.tar.gz" ends with
  // "gz" still pending.
  for (uint32_t i = 0, length = filter.Length(); i <= length; ++i)
  {
    if (i < length && !std::strchr("*.\n;", bytes[i]))
    {
      part += bytes[i];
      continue;
    }
    if (!part.empty())
      types.push_back(part);
    part.clear();
  }
  return types;
}

FileTypes GetOpenFilterTypes(const String& filter)
{
  FileTypes types;
  for (const String& piece : SplitString('\n', filter))
  {
    std::string type;
    for (uint32_t i = 0; i < piece.Length(); ++i)
      if (piece.At(i) != '.')
        type += piece.At(i);
    if (!type.empty())
      types.push_back(type);
  }
  return types;
}

std::string GetPatternExtension(const String& pattern)
{
  const std::string text(pattern.c_str(), pattern.Length());
  const size_t dot = text.rfind('.');
  return dot == std::string::npos ? text : text.substr(dot + 1);
}

std::string GetExtension(const std::string& path)
{
  const size_t start = ExtensionStart(path);
  return start == std::string::npos ? std::string() : path.substr(start);
}

bool IsAllowed(const std::string& path, const FileTypes& types)
{
  if (types.empty())
    return true;
  const size_t start = ExtensionStart(path);
  if (start == std::string::npos)
    return false;
  const char* extension = path.c_str() + start;
  for (const std::string& type : types)
    if (strcasecmp(extension, type.c_str()) == 0)
      return true;
  return false;
}

std::string WithAllowedExtension(const std::string& path, const FileTypes& types)
{
  // front() needs a type to exist; an empty list never gets that far, because IsAllowed has
  // already said yes.
  return IsAllowed(path, types) ? path : path + "." + types.front();
}

std::string SwapExtension(const std::string& name, const FileTypes& known, const std::string& extension)
{
  const size_t start = ExtensionStart(name);
  // An empty list must be caught here, since IsAllowed would accept every extension.
  if (start == std::string::npos || known.empty() || !IsAllowed(name, known))
    return name;
  return name.substr(0, start) + extension;
}

std::string DescribeTypes(const FileTypes& types)
{
  std::string text;
  for (const std::string& type : types)
    text += (text.empty() ? "*." : " *.") + type;
  return text;
}

} // namespace UI::Native::FileDialog
