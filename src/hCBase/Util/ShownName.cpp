#include "Util/ShownName.h"

#include "Util/Utf.h"

#include <string>

namespace Util {
namespace {

const uint32_t kMaxCharacterBytes = 4;

bool IsContinuation(unsigned char byte)
{
  return (byte & 0xC0) == 0x80;
}

// The length of the character that a lead byte starts; 1 for any other byte.
uint32_t SequenceLength(unsigned char byte)
{
  if (byte >= 0xF0)
    return 4;
  if (byte >= 0xE0)
    return 3;
  if (byte >= 0xC0)
    return 2;
  return 1;
}

bool ActsInsteadOfShowing(uint32_t c)
{
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

String CutShownName(const String& name)
{
  if (name.Length() <= kMaxShownNameBytes)
    return name;
  uint32_t end = kMaxShownNameBytes;
  // The character the limit falls in starts at most three bytes back; a byte that looks like the middle
  // of a character but has no lead byte that close (a Latin-1 letter, say) is a character of its own.
  if (IsContinuation(static_cast<unsigned char>(name.At(end))))
  {
    for (uint32_t back = 1; back < kMaxCharacterBytes; ++back)
    {
      const unsigned char byte = static_cast<unsigned char>(name.At(end - back));
      if (IsContinuation(byte))
        continue;
      if (SequenceLength(byte) > back)
        end -= back;
      break;
    }
  }
  return name.Left(end) + "\xE2\x80\xA6";
}

String ShownText(const String& text)
{
  if (text.IsNull())
    return text;
  const std::string valid = Utf::ReplaceInvalidUtf8(text.c_str(), text.Length());
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(valid.data());
  std::string shown;
  shown.reserve(valid.size());
  for (size_t at = 0; at < valid.size();)
  {
    uint32_t c = 0;
    // The text is valid UTF-8 by now, so every step decodes one whole character.
    const size_t length = Utf::DecodeUtf8(bytes + at, valid.size() - at, c);
    if (length == 0)
      break;
    if (!ActsInsteadOfShowing(c))
      shown.append(valid, at, length);
    at += length;
  }
  return CutShownName(String(shown.data(), static_cast<uint32_t>(shown.size())));
}

} // namespace Util
