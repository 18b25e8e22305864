#pragma once

#include "Util/CheckedValue.h"
#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace Util {

// The system clipboard: text, and private binary data under formats named by the decimal text of
// their number. Stateless; callers reach it through their canvas or window. Main thread only.
class Clipboard
{
public:
  // On this platform the format number is the four-character code itself; the name is not used.
  static uint32_t GetFormatId(const String& name, uint32_t code);

  // Puts the data under the format (when both are given and the data is not empty) and the text
  // (when not empty); the clipboard's previous contents go. With neither, nothing changes.
  static void Put(checked_value<unsigned int> format, const std::vector<uint8_t>& data, const String& text);
  // The window is not needed on this platform.
  static void Put(void* nativeWindow, checked_value<unsigned int> format, const std::vector<uint8_t>& data,
                  const String& text);

  // True when the clipboard holds data of the format and the data is not empty.
  static bool HasData(unsigned int format);

  // The clipboard's text as UTF-8; null when it holds none. The length limit is not applied.
  static String GetText();
  static String GetText(uint32_t maxLength);

  // When the clipboard holds 1 to maxBytes bytes of the format, out receives them and the result is
  // true; otherwise out is left as it was.
  static bool GetData(unsigned int format, std::vector<uint8_t>& out, uint32_t maxBytes);

  // Leaves what this process put on the clipboard with the desktop's clipboard manager. The
  // application calls it before it exits; GTK's main loop also does so when it ends.
  static void StoreBeforeExit();
};

} // namespace Util
