#pragma once

#include "Util/CheckedValue.h"

#include <cstdint>

namespace UI {

// The pasteboard form of a control's float value: 4 bytes, the IEEE single-precision value in
// little-endian order whatever the host's, under the control's private format, beside the value as text
// with 5 decimals. Reading waits for the clipboard's owner in a nested main loop, so timers and idle
// work may run (and destroy the caller) before it returns.
class ValueClipboard
{
public:
  static const uint32_t kMaxBytes = 10000;
  static const uint32_t kMaxTextLength = 1000;

  static void Copy(uint32_t format, float value);
  // The value on the pasteboard: the private data when the format is there (1 to 3 bytes or more than
  // kMaxBytes give nothing), else the text read as a number. Absent too for values that are not finite.
  static checked_value<float> Paste(uint32_t format);
  // Whether Paste would find a value.
  static bool HasValue(uint32_t format);
};

} // namespace UI
