#include "Util/ShownName.h"
#include "Util/Utf.h"

#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// Outside text of any bytes, as it is shown: UTF-8 of at most the cut's length, with nothing left that
// acts instead of showing (no control, format character or separator of lines or paragraphs, as GLib's
// Unicode data has them), and the same once more when shown again. The cut alone on the raw bytes keeps
// their start and gives up at most three of the limit's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const String text(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  const String shown = Util::ShownText(text);
  const std::string bytes(shown.c_str(), shown.Length());
  if (!Util::Utf::IsValidUtf8(bytes.data(), bytes.size()) || bytes.size() > Util::kMaxShownNameBytes + 3)
    std::abort();
  for (size_t at = 0; at < bytes.size();)
  {
    uint32_t c = 0;
    at += Util::Utf::DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()) + at, bytes.size() - at, c);
    const GUnicodeType type = g_unichar_type(c);
    if (type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT || type == G_UNICODE_LINE_SEPARATOR ||
        type == G_UNICODE_PARAGRAPH_SEPARATOR)
      std::abort();
  }
  if (!(Util::ShownText(shown) == shown))
    std::abort();

  const String cut = Util::CutShownName(text);
  if (text.Length() <= Util::kMaxShownNameBytes)
  {
    if (!(cut == text))
      std::abort();
    return 0;
  }
  const uint32_t kept = cut.Length() - 3;
  if (cut.Length() < 3 || kept + 3 < Util::kMaxShownNameBytes || kept > Util::kMaxShownNameBytes ||
      !(cut.Left(kept) == text.Left(kept)) || !cut.EndsWith("\xE2\x80\xA6"))
    std::abort();
  return 0;
}
