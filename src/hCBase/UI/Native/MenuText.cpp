/*
 * Removes mnemonic marks byte by byte, which leaves UTF-8 text whole, since '&' never occurs
 * inside a multi-byte character.
 */
#include "UI/Native/MenuText.h"

#include <string>

namespace UI {
namespace Native {

namespace {

String FromBytes(const std::string& bytes)
{
  return String(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

} // namespace

String MenuText::ForAppend(const String& text)
{
  const std::string in(text.c_str());
  if (in.find("&&") == std::string::npos)
    return WithoutMarks(text);
  std::string out;
  out.reserve(in.size());
  // The second '&' of a pair is skipped, so "A && &B" becomes "A & &B" and "&&&" becomes "&&".
  for (size_t i = 0; i < in.size(); ++i)
  {
    out += in[i];
    if (in[i] == '&' && i + 1 < in.size() && in[i + 1] == '&')
      ++i;
  }
  return text.IsNull() ? String() : FromBytes(out);
}

String MenuText::WithoutMarks(const String& text)
{
  if (text.IsNull())
    return String();
  std::string out;
  for (const char* p = text.c_str(); *p; ++p)
  {
    if (*p != '&')
      out += *p;
  }
  return FromBytes(out);
}

} // namespace Native
} // namespace UI
