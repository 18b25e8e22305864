#include "CrashReporter/ReportText.h"

#include "Util/Utf.h"

#include <string>

namespace Crash {
namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char byte)
{
  return byte >= 0x80 && byte <= 0xBF;
}

// How many bytes at p form the longest start of a sequence that could still have become valid (at
// least one): they are replaced together by one U+FFFD.
size_t InvalidPieceLength(const unsigned char* p, size_t available)
{
  const unsigned char lead = p[0];
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
  {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  }
  else if (lead >= 0xF0 && lead <= 0xF4)
  {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  }
  else
    return 1;
  size_t taken = 1;
  if (taken < available && p[taken] >= low && p[taken] <= high)
  {
    ++taken;
    while (taken < length && taken < available && IsContinuation(p[taken]))
      ++taken;
  }
  return taken;
}

} // namespace

String ReplaceInvalidUtf8(const String& text)
{
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  const size_t length = text.Length();
  if (text.IsNull() || Util::Utf::IsValidUtf8(text.c_str(), length))
    return text;
  std::string repaired;
  repaired.reserve(length + 16);
  size_t at = 0;
  while (at < length)
  {
    uint32_t codePoint = 0;
    const size_t valid = Util::Utf::DecodeUtf8(bytes + at, length - at, codePoint);
    if (valid > 0)
    {
      repaired.append(text.c_str() + at, valid);
      at += valid;
      continue;
    }
    repaired += kReplacement;
    at += InvalidPieceLength(bytes + at, length - at);
  }
  return String(repaired.data(), uint32_t(repaired.size()));
}

} // namespace Crash
