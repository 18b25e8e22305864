#include "Util/ShownName.h"

#include "Util/Utf.h"

#include <string>

namespace Util {

String CutShownName(const String& name)
{
  if (name.Length() <= kMaxShownNameBytes)
    return name;
  uint32_t end = kMaxShownNameBytes;
  while (end > 0 && (static_cast<unsigned char>(name.At(end)) & 0xC0) == 0x80)
    --end;
  return name.Left(end) + "\xE2\x80\xA6";
}

String ShownName(const String& name)
{
  if (name.IsNull())
    return name;
  const std::string text = Utf::ReplaceInvalidUtf8(name.c_str(), name.Length());
  return CutShownName(String(text.data(), static_cast<uint32_t>(text.size())));
}

} // namespace Util
