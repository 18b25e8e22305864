#include "UI/Controls/TextFitting.h"

namespace UI {

std::vector<uint32_t> TextFitting::CharacterStarts(const String& text)
{
  std::vector<uint32_t> starts;
  const char* bytes = text.c_str();
  uint32_t length = 0;
  while (bytes[length] != '\0')
    ++length;
  for (uint32_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    // A continuation byte belongs to the character before it, unless it opens the text.
    if (i == 0 || byte < 0x80 || byte > 0xBF)
      starts.push_back(i);
  }
  starts.push_back(length);
  return starts;
}

checked_value<unsigned int> TextFitting::CharIndexAtX(const WidthFunction& width, const String& text, int x)
{
  if (text.IsEmpty())
    return checked_value<unsigned int>();
  const std::vector<uint32_t> starts = CharacterStarts(text);
  int before = width(text.Left(starts[0]));
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    const int after = width(text.Left(starts[i + 1]));
    if (x < (before + after) / 2)
      return checked_value<unsigned int>(starts[i]);
    before = after;
  }
  return checked_value<unsigned int>(starts.back());
}

String TextFitting::FitWithEllipsis(const WidthFunction& width, const String& text, int maxWidth, int mode)
{
  if (width(text) < maxWidth)
    return text;
  const String ellipsis(Ellipsis());
  if (width(ellipsis) > maxWidth)
    return String("");

  const std::vector<uint32_t> starts = CharacterStarts(text);
  const size_t count = starts.size() - 1;
  auto prefix = [&](size_t k) { return text.Left(starts[k]); };
  auto suffix = [&](size_t k) { return k == 0 ? String("") : text.Mid(starts[count - k]); };

  if (mode == 1) {
    // Grow both ends until the shortened text no longer fits. When the two ends meet without that
    // happening (a text exactly as wide as the maximum, an ellipsis without width), the last fitting
    // pair is the answer instead of walking past the characters.
    size_t k = 1;
    for (; 2 * k <= count; ++k) {
      if (width(prefix(k) + ellipsis + suffix(k)) > maxWidth) {
        const String longer = prefix(k) + ellipsis + suffix(k - 1);
        return width(longer) <= maxWidth ? longer : prefix(k - 1) + ellipsis + suffix(k - 1);
      }
    }
    return prefix(k - 1) + ellipsis + suffix(k - 1);
  }

  for (size_t k = count + 1; k-- > 0;) {
    const String candidate = prefix(k) + ellipsis;
    if (width(candidate) <= maxWidth)
      return candidate;
  }
  return ellipsis;
}

} // namespace UI
