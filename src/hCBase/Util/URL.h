#pragma once

#include "Util/FilePath.h"
#include "Util/String.h"

namespace Util {
namespace System {

// Opens a web address, or with isFile a document, with the user's default application. Addresses
// are opened only when their scheme is http or https: the links come from layouts and servers, and
// any other scheme could start an arbitrary handler. Spaces become "%20"; an address with other
// characters a URL may not hold is refused. False for an empty text or when nothing was opened.
bool OpenURL(const String& text, bool isFile);

// Shows the file selected in the file manager.
void RevealInFinder(const FilePath& path);

} // namespace System
} // namespace Util
