/*
 * Makes random 16-byte identifiers with libuuid, and compares and prints them byte by byte in
 * stored order.
 */
#include "Util/UUID.h"

#include <cstring>
#include <uuid/uuid.h>

namespace Util {

UUID UUID::Create()
{
  uuid_t bytes;
  uuid_generate_random(bytes);
  return UUID(bytes);
}

UUID::UUID(const uint8_t bytes[16])
{
  std::memcpy(m_bytes, bytes, sizeof(m_bytes));
}

void UUID::GetBytes(uint8_t bytes[16]) const
{
  std::memcpy(bytes, m_bytes, sizeof(m_bytes));
}

String UUID::ToString() const
{
  static const char kDigits[] = "0123456789ABCDEF";
  // 32 digits, 4 dashes and the terminating zero make 37.
  char text[37];
  size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    text[pos++] = kDigits[m_bytes[i] >> 4];
    text[pos++] = kDigits[m_bytes[i] & 0x0F];
    // Dashes after bytes 3, 5, 7 and 9 give groups of 8-4-4-4-12 digits.
    if (i == 3 || i == 5 || i == 7 || i == 9)
      text[pos++] = '-';
  }
  text[pos] = '\0';
  return String(text);
}

bool UUID::operator==(const UUID& other) const
{
  return std::memcmp(m_bytes, other.m_bytes, sizeof(m_bytes)) == 0;
}

bool UUID::operator!=(const UUID& other) const
{
  return !(*this == other);
}

bool UUID::operator<(const UUID& other) const
{
  // memcmp compares bytes as unsigned, so this order matches that of the ToString texts.
  return std::memcmp(m_bytes, other.m_bytes, sizeof(m_bytes)) < 0;
}

} // namespace Util
