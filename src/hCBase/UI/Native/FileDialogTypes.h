#pragma once

#include "Util/String.h"

#include <string>
#include <vector>

// The file-type rules of the file choosers, on the bytes of names and paths as the file system holds
// them: an extension is the text after the last '.' of the last path component, compared without
// regard to ASCII case. No display is needed.
namespace UI::Native::FileDialog {

typedef std::vector<std::string> FileTypes;

// The save dialog's filter ("*.png", "*.wav;*.aif", "*.tar.gz") split at every '*', '.', line feed and
// ';', empty parts dropped. Nothing left (an empty filter, "*.*") admits every file.
FileTypes GetSaveFilterTypes(const String& filter);
// The open dialog's filter: one extension a line, every '.' removed (".wav" gives "wav"); empty lines
// name nothing.
FileTypes GetOpenFilterTypes(const String& filter);
// The extension of a format pattern: the text after its last '.' ("*.wav" gives "wav").
std::string GetPatternExtension(const String& pattern);

// The extension of the last component of a path; "" when it has no '.'.
std::string GetExtension(const std::string& path);
// True when no types are given or the path's extension is one of them.
bool IsAllowed(const std::string& path, const FileTypes& types);
// The path as it is when allowed, else with "." and the first type appended ("shot" gives "shot.png",
// "a.txt" gives "a.txt.png").
std::string WithAllowedExtension(const std::string& path, const FileTypes& types);
// A name whose extension is one of the known ones gets the new extension instead ("take.wav" gives
// "take.aif"); other names are kept.
std::string SwapExtension(const std::string& name, const FileTypes& known, const std::string& extension);
// The "*.ext" list that names a filter without a description.
std::string DescribeTypes(const FileTypes& types);

} // namespace UI::Native::FileDialog
