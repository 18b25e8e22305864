#pragma once

#include "Util/DataStream.h"

#include <cstdint>
#include <vector>

namespace Util {

// A DataStream over a growable byte vector in memory. Reads are bounds-checked; writes grow the vector
// (filling any gap before the position with zero bytes), up to 2^32 - 1 bytes.
class ByteStream : public DataStream
{
public:
  // A block of bytes owned by someone else.
  struct Block
  {
    const void* m_pData = nullptr;
    unsigned long long m_uSize = 0;
  };

  // An empty stream with room reserved for capacity bytes.
  explicit ByteStream(uint32_t capacity = 0);
  explicit ByteStream(const std::vector<unsigned char>& bytes);
  ByteStream(uint32_t size, const void* data);
  explicit ByteStream(const Block& block);
  ~ByteStream() override;

  // Empties the stream (keeping the reserved room); the byte order and the flag stay.
  void Clear();

  int GetByteOrder() const override { return m_iByteOrder; }
  void SetByteOrder(int mode) override { m_iByteOrder = mode; }
  bool GetWriteStringLength() const override { return m_bWriteStringLength; }
  void SetWriteStringLength(bool flag) override { m_bWriteStringLength = flag; }

  DataStream& ExtractBool(bool& value) override;
  DataStream& ExtractChar(char& value) override;
  DataStream& ExtractInt8(signed char& value) override;
  DataStream& ExtractUInt8(unsigned char& value) override;
  DataStream& ExtractInt16(short& value) override;
  DataStream& ExtractUInt16(unsigned short& value) override;
  DataStream& ExtractInt32(int& value) override;
  DataStream& ExtractUInt32(unsigned int& value) override;
  DataStream& ExtractInt64(long long& value) override;
  DataStream& ExtractUInt64(unsigned long long& value) override;
  DataStream& ExtractLong(long& value) override;
  DataStream& ExtractULong(unsigned long& value) override;
  DataStream& ExtractFloat(float& value) override;
  DataStream& ExtractDouble(double& value) override;
  DataStream& ExtractString(String& value) override;
  DataStream& ExtractBytes(std::vector<unsigned char>& bytes) override;
  void Read(uint32_t count, void* buffer) override;

  DataStream& InsertBool(bool value) override;
  DataStream& InsertChar(char value) override;
  DataStream& InsertInt8(signed char value) override;
  DataStream& InsertUInt8(unsigned char value) override;
  DataStream& InsertInt16(short value) override;
  DataStream& InsertUInt16(unsigned short value) override;
  DataStream& InsertInt32(int value) override;
  DataStream& InsertUInt32(unsigned int value) override;
  DataStream& InsertInt64(long long value) override;
  DataStream& InsertUInt64(unsigned long long value) override;
  DataStream& InsertLong(long value) override;
  DataStream& InsertULong(unsigned long value) override;
  DataStream& InsertFloat(float value) override;
  DataStream& InsertDouble(double value) override;
  DataStream& InsertString(const String& value) override;
  DataStream& InsertBytes(const std::vector<unsigned char>& bytes) override;
  void Write(uint32_t count, const void* buffer) override;

  bool AtEnd() const override;
  uint32_t GetPosition() const override { return m_uPosition; }
  uint32_t GetSize() const override;
  uint32_t GetRemaining() const override;
  void SetPosition(unsigned long long position) override;

private:
  template <typename T> void ExtractValue(T& value);
  template <typename T> void InsertValue(T value);
  // Copies count bytes to the position, growing the vector first when needed.
  void Store(const void* bytes, uint32_t count);

  std::vector<unsigned char> m_bytes;
  uint32_t m_uPosition = 0;
  int m_iByteOrder = Native;
  bool m_bWriteStringLength = true;
};

} // namespace Util
