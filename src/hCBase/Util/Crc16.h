#pragma once

#include <cstdint>

// CRC-16 with the reflected polynomial 0xA001, initial value 0 and no final XOR (CRC-16/ARC). Font
// descriptions are keyed by feeding their fields one after another into one running CRC.
namespace Util {
namespace Crc16 {

// The 256-entry table, built once on first use (safe for concurrent first callers).
const uint16_t* BuildTable();

// 0 for a null pointer or length 0.
uint16_t Compute(const void* bytes, unsigned int length);
// Feeds bytes into the caller's running CRC, which starts at 0.
void Update(uint16_t* crc, const void* bytes, unsigned int length);
void Update(uint16_t* crc, uint8_t byte);
void Update(uint16_t& crc, const void* bytes, int length);

} // namespace Crc16
} // namespace Util
