#pragma once

#include "Util/String.h"

#include <cstdint>

namespace Util {

// Names longer than this are cut where a window or a message shows them: none shows more of a name,
// and a name of megabytes (a report may hold one) froze the window that laid it out.
const uint32_t kMaxShownNameBytes = 256;

// The name as a window or a message shows it: past kMaxShownNameBytes, cut where a character starts and
// ended with an ellipsis; a shorter name comes back unchanged. What is sent or acted on keeps the name
// whole.
String CutShownName(const String& name);

// A name from a report as the reporter's texts show it: bytes that are not UTF-8 become U+FFFD (the
// report's writer may have used another encoding), then the name is cut as above. Null stays null.
String ShownName(const String& name);

} // namespace Util
