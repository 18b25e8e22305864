/*
 * Turns report text into valid UTF-8, rebuilding only text that fails the check.
 */
#include "CrashReporter/ReportText.h"

#include "Util/Utf.h"

#include <string>

namespace Crash {

String ReplaceInvalidUtf8(const String& text)
{
  // Null is tested first, so it is never scanned.
  if (text.IsNull() || Util::Utf::IsValidUtf8(text.c_str(), text.Length()))
    return text;
  const std::string repaired = Util::Utf::ReplaceInvalidUtf8(text.c_str(), text.Length());
  return String(repaired.data(), uint32_t(repaired.size()));
}

} // namespace Crash
