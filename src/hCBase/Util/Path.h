#pragma once

#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace Util {
namespace Path {

// Text rules shared by file and folder paths. Backslashes count as separators throughout.
String MakeAbsolute(const String& text);
// The normal form used for comparisons; always ends in exactly one "/". Never hand it to the system.
String Canonicalize(const String& text);
String GetLastComponent(const String& text);
bool IsRelative(const String& text);

// The system's own reading of a path text, for an item the system listed or the user chose: only "/"
// separates and a backslash is part of a name, so the text names that very item. Neither goes through
// the canonical form, which would turn "a\b.png" into another item's path.
// The item's name: the text after the last "/" (trailing ones ignored).
String GetListedName(const String& text);
// The text of the folder that holds the item, up to and with the last "/"; null when there is none.
String GetListedFolder(const String& text);
// The folder's stored text as the system reads it, ending in "/" so that a name appended to it names
// an item inside: a stored text may end in a backslash, which is then the last letter of the folder's
// name and no separator. "/" for the null folder.
String GetSystemText(const FolderPath& folder);

// Places on disk. None of these throws; each has a fixed answer when the system gives none.

// The folder of the running executable. That folder is the application's package, so bundle true
// gives it and bundle false the folder that holds it; "~" when the executable cannot be found.
String GetApplicationFolder(bool bundle);
// The same; the text and the flag before the package flag are accepted for older callers and unused.
String GetApplicationFolder(const String& unusedText, bool unusedFlag, bool bundle);

FolderPath GetTemporaryFolder();
FolderPath GetUserApplicationSupportFolder();
FolderPath GetApplicationSupportFolder();
FolderPath GetDocumentsFolder();
FolderPath GetDesktopFolder();
FolderPath GetHomeFolder();
FolderPath GetRootFolder();

// Font folder domains of GetFontFolder.
enum FontDomain
{
  FontDomainLocal = -32765,
  FontDomainSystem = -32766,
  FontDomainUser = -32763
};

// Always three folders: local, system, user.
std::vector<FolderPath> GetFontFolders();
FolderPath GetFontFolder(int domain, const FolderPath& fallback);

// The root of the source tree in a developer build (one without NDEBUG); null in any other build.
FolderPath GetSourceFolder();

// A path near the given one at which no file exists yet (see the implementation for the naming);
// the null path when none was found within the tries.
FilePath MakeUniqueFilePath(const FilePath& path, bool removeExisting, uint32_t tries, bool randomSuffix);

} // namespace Path
} // namespace Util
