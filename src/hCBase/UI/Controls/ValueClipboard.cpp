/*
 * Carries one float across the clipboard in two forms, its raw bits under the caller's format and
 * decimal text beside them. Reading prefers the private format, which keeps the exact bits, and
 * turns to the text only when that format is absent. Both routes end in one filter that turns NaN
 * and infinity into an absent value.
 */
#include "UI/Controls/ValueClipboard.h"

#include "Util/Clipboard.h"
#include "Util/String.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace UI {
namespace {

checked_value<float> Finite(checked_value<float> value)
{
  if (!value.IsValid() || !std::isfinite(value.GetValue()))
    return checked_value<float>();
  return value;
}

} // namespace

void ValueClipboard::Copy(uint32_t format, float value)
{
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // Shifting puts the lowest byte first on any host: 1.0f has the bits 0x3F800000 and is stored as
  // 00 00 80 3F.
  const std::vector<uint8_t> bytes = { static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                       static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24) };
  Util::Clipboard::Put(checked_value<unsigned int>(format), bytes, String("%1").Arg(value, 5));
}

checked_value<float> ValueClipboard::Paste(uint32_t format)
{
  if (Util::Clipboard::HasData(format))
  {
    // A block of the format that cannot be read is no value: the text beside it is not consulted.
    std::vector<uint8_t> bytes;
    if (!Util::Clipboard::GetData(format, bytes, kMaxBytes) || bytes.size() < 4)
      return checked_value<float>();
    // Each byte is widened to 32 unsigned bits before its shift; as a promoted int, a high byte
    // shifted by 24 would reach the sign bit.
    const uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return Finite(checked_value<float>(value));
  }
  const String text = Util::Clipboard::GetText(kMaxTextLength);
  if (text.IsNull())
    return checked_value<float>();
  return Finite(text.ToFloat());
}

bool ValueClipboard::HasValue(uint32_t format)
{
  return Util::Clipboard::HasData(format) || Finite(Util::Clipboard::GetText(kMaxTextLength).ToFloat()).IsValid();
}

} // namespace UI
