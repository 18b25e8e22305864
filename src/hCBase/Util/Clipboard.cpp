/*
 * Passes clipboard requests on to Platform::SystemClipboard, turning format numbers into names and
 * checking text and sizes on the way. Both Put overloads end in one call that hands over the data
 * and the text together, and the read functions fetch a fresh copy each time.
 */
#include "Util/Clipboard.h"

#include "Platform/SystemClipboard.h"

#include <cstring>
#include <glib.h>
#include <string>

namespace Util {
namespace {

// Put, HasData and GetData all build the name here, so data put under a number is found again
// under that number: 1000 becomes "1000".
std::string FormatName(unsigned int format)
{
  return std::to_string(format);
}

} // namespace

uint32_t Clipboard::GetFormatId(const String&, uint32_t code)
{
  return code;
}

void Clipboard::Put(checked_value<unsigned int> format, const std::vector<uint8_t>& data, const String& text)
{
  std::string formatName;
  const bool withData = format.IsValid() && !data.empty();
  if (withData)
    formatName = FormatName(format.GetValue());

  std::string plainText;
  const bool withText = !text.IsEmpty();
  if (withText) {
    const char* bytes = text.c_str();
    // Text that is not UTF-8 goes out as the empty text, never as bytes other programs misread.
    if (g_utf8_validate(bytes, static_cast<gssize>(std::strlen(bytes)), nullptr))
      plainText = bytes;
  }
  // A null pointer stands for a part that is not offered, which differs from a pointer to an empty
  // text.
  Platform::SystemClipboard::Put(withData ? &formatName : nullptr, data, withText ? &plainText : nullptr);
}

void Clipboard::Put(void*, checked_value<unsigned int> format, const std::vector<uint8_t>& data, const String& text)
{
  Put(format, data, text);
}

bool Clipboard::HasData(unsigned int format)
{
  std::vector<uint8_t> bytes;
  return Platform::SystemClipboard::GetContents(FormatName(format), bytes) && !bytes.empty();
}

String Clipboard::GetText()
{
  std::string text;
  if (!Platform::SystemClipboard::GetText(text))
    return String();
  return String(text.data(), static_cast<uint32_t>(text.size()));
}

String Clipboard::GetText(uint32_t)
{
  return GetText();
}

bool Clipboard::GetData(unsigned int format, std::vector<uint8_t>& out, uint32_t maxBytes)
{
  // Reading into a local vector keeps out unchanged when a check below fails.
  std::vector<uint8_t> bytes;
  if (!Platform::SystemClipboard::GetContents(FormatName(format), bytes))
    return false;
  if (bytes.empty() || bytes.size() > maxBytes)
    return false;
  out = std::move(bytes);
  return true;
}

void Clipboard::StoreBeforeExit()
{
  Platform::SystemClipboard::Store();
}

} // namespace Util
