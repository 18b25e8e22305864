#pragma once

#include "Util/String.h"

namespace Crash {

// The texts of a report come from whatever wrote it, in whatever encoding that program used. Sent, they
// must be UTF-8: each maximal piece that is not valid UTF-8 (a stray byte, a cut-off sequence) becomes
// U+FFFD, so the rest of the text keeps its place. Valid text comes back unchanged; null stays null.
// Shown, they go through Util::ShownText, which does the same and also drops what would act instead of
// showing.
String ReplaceInvalidUtf8(const String& text);

} // namespace Crash
