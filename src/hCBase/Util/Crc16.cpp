#include "Util/Crc16.h"

#include <array>

namespace Util {
namespace Crc16 {

namespace {

// Entry i is the XOR of the values of the bits set in i.
constexpr uint16_t kBitValues[8] = { 0xC0C1, 0xC181, 0xC301, 0xC601, 0xCC01, 0xD801, 0xF001, 0xA001 };

constexpr std::array<uint16_t, 256> MakeTable()
{
  std::array<uint16_t, 256> table{};
  for (unsigned int i = 0; i < 256; ++i)
  {
    uint16_t entry = 0;
    for (unsigned int bit = 0; bit < 8; ++bit)
    {
      if (i & (1u << bit))
        entry ^= kBitValues[bit];
    }
    table[i] = entry;
  }
  return table;
}

// Built at compile time: concurrent callers only ever read it.
constexpr std::array<uint16_t, 256> kTable = MakeTable();

inline uint16_t Step(uint16_t crc, uint8_t byte)
{
  return static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ byte) & 0xFF]);
}

} // namespace

const uint16_t* BuildTable()
{
  return kTable.data();
}

uint16_t Compute(const void* bytes, unsigned int length)
{
  uint16_t crc = 0;
  Update(&crc, bytes, length);
  return crc;
}

void Update(uint16_t* crc, const void* bytes, unsigned int length)
{
  if (!crc || !bytes)
    return;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  uint16_t value = *crc;
  for (unsigned int i = 0; i < length; ++i)
    value = Step(value, p[i]);
  *crc = value;
}

void Update(uint16_t* crc, uint8_t byte)
{
  if (crc)
    *crc = Step(*crc, byte);
}

void Update(uint16_t& crc, const void* bytes, int length)
{
  if (length > 0)
    Update(&crc, bytes, static_cast<unsigned int>(length));
}

} // namespace Crc16
} // namespace Util
