/*
 * Checks the CRC-16 functions against fixed reference values. The parameterised test sends one
 * input through Compute and the forms of Update and expects the same result from them, with a
 * running CRC that starts at 0. The plain tests cover null and empty input, some table entries and
 * eight threads computing at once.
 */
#include "Util/Crc16.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <thread>
#include <vector>

namespace {

struct CrcCase
{
  std::string bytes;
  uint16_t expected;
};

// GoogleTest finds this by argument lookup and uses it for failure messages. It prints the length,
// since the bytes may be unprintable.
void PrintTo(const CrcCase& c, std::ostream* os)
{
  *os << c.bytes.size() << " bytes, crc " << std::hex << c.expected;
}

// Reference values computed bit by bit with the reflected polynomial 0xA001.
std::string AllBytes()
{
  std::string bytes;
  for (int i = 0; i < 256; ++i)
    bytes.push_back(static_cast<char>(i));
  return bytes;
}

class Crc16Test : public ::testing::TestWithParam<CrcCase>
{
};

TEST_P(Crc16Test, ComputeAndUpdateAgree)
{
  const CrcCase& c = GetParam();
  EXPECT_EQ(c.expected, Util::Crc16::Compute(c.bytes.data(), static_cast<unsigned int>(c.bytes.size())));

  // Fed in two pieces and byte by byte into one running CRC.
  uint16_t running = 0;
  // For inputs of zero or one byte the first piece is empty, so an Update with length 0 must leave
  // the running value alone.
  size_t half = c.bytes.size() / 2;
  Util::Crc16::Update(&running, c.bytes.data(), static_cast<unsigned int>(half));
  Util::Crc16::Update(&running, c.bytes.data() + half, static_cast<unsigned int>(c.bytes.size() - half));
  EXPECT_EQ(c.expected, running);

  uint16_t byteWise = 0;
  for (char ch : c.bytes)
    Util::Crc16::Update(&byteWise, static_cast<uint8_t>(ch));
  EXPECT_EQ(c.expected, byteWise);

  uint16_t byReference = 0;
  Util::Crc16::Update(byReference, c.bytes.data(), static_cast<int>(c.bytes.size()));
  EXPECT_EQ(c.expected, byReference);
}

// The single zero byte needs the counted constructor, because a literal would end at that byte and
// repeat the empty case. Its CRC is 0 because the start value is 0.
INSTANTIATE_TEST_SUITE_P(KnownValues, Crc16Test,
                         ::testing::Values(CrcCase{ "", 0x0000 }, CrcCase{ "123456789", 0xBB3D },
                                           CrcCase{ "A", 0x30C0 }, CrcCase{ "abc", 0x9738 },
                                           CrcCase{ std::string(1, '\0'), 0x0000 },
                                           CrcCase{ "\xFF\xFF", 0xB001 },
                                           CrcCase{ "The quick brown fox jumps over the lazy dog", 0xFCDF },
                                           CrcCase{ AllBytes(), 0xBAD3 }));

TEST(Crc16BasicsTest, NullOrEmptyInputGivesZero)
{
  // A null pointer wins over the length: nothing is read although 10 bytes are announced.
  EXPECT_EQ(0, Util::Crc16::Compute(nullptr, 10));
  EXPECT_EQ(0, Util::Crc16::Compute("abc", 0));
}

TEST(Crc16BasicsTest, TableHoldsThePolynomialValues)
{
  const uint16_t* table = Util::Crc16::BuildTable();
  EXPECT_EQ(0x0000, table[0]);
  EXPECT_EQ(0xC0C1, table[1]);
  EXPECT_EQ(0xC181, table[2]);
  // Entry 128 is the polynomial itself: seven shifts bring the set bit of 0x80 down to bit 0, and
  // the eighth shifts it out and applies 0xA001.
  EXPECT_EQ(0xA001, table[128]);
  EXPECT_EQ(0x0140, table[3]);
  EXPECT_EQ(0x4040, table[255]);
}

TEST(Crc16BasicsTest, ConcurrentCallersAgree)
{
  const std::string text = "123456789";
  std::vector<std::thread> threads;
  // One slot per thread, so the threads count without sharing a variable; the slots are read after
  // the joins.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t)
  {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i)
      {
        if (Util::Crc16::Compute(text.data(), static_cast<unsigned int>(text.size())) != 0xBB3D)
          ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int m : mismatches)
    EXPECT_EQ(0, m);
}

} // namespace
