#pragma once

#include "Util/String.h"

#include <cstdint>

namespace Util {

// A 16-byte unique identifier.
class UUID
{
public:
  // A new random (version 4) identifier.
  static UUID Create();
  static uint32_t GetSize() { return 16; }

  explicit UUID(const uint8_t bytes[16]);

  void GetBytes(uint8_t bytes[16]) const;

  // 36 characters: the bytes as upper-case hexadecimal in groups of 4, 2, 2, 2 and 6 bytes joined by "-".
  String ToString() const;

  bool operator==(const UUID& other) const;
  bool operator!=(const UUID& other) const;
  bool operator<(const UUID& other) const;

private:
  uint8_t m_bytes[16];
};

} // namespace Util
