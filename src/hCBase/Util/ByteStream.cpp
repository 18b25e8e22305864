/*
 * Keeps a growing run of bytes in memory with one position that reads and writes share. Number
 * reads go through ExtractValue, number writes through InsertValue and then Store, which also
 * takes the raw and string writes; values wider than one byte are reversed when the stream's byte
 * order calls for it. Reads check the bytes left before they copy, and a failure throws
 * DataStreamIO. To read back what was written, set the position back first, then use the same
 * order, types and byte order.
 */
#include "Util/ByteStream.h"
#include "Util/Exception.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace Util {

using Util::Exception::DataStreamIO;

namespace {

// Sizes and the position are 32-bit, so the stream may not grow beyond what they can count.
constexpr unsigned long long kMaxSize = std::numeric_limits<uint32_t>::max();

} // namespace

ByteStream::ByteStream(uint32_t capacity)
{
  // Only reserves memory: the stream is still empty and GetSize gives 0.
  if (capacity > 0)
    m_bytes.reserve(capacity);
}

ByteStream::ByteStream(const std::vector<unsigned char>& bytes)
{
  if (bytes.size() > kMaxSize)
    HC_THROW(DataStreamIO, String("Can't hold %1 bytes").Arg(static_cast<unsigned long long>(bytes.size())));
  m_bytes = bytes;
}

// Copies the data; with a null pointer the stream stays empty whatever size says.
ByteStream::ByteStream(uint32_t size, const void* data)
{
  if (size > 0 && data != nullptr)
  {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    m_bytes.assign(bytes, bytes + size);
  }
}

ByteStream::ByteStream(const Block& block)
{
  if (block.m_uSize > kMaxSize)
    HC_THROW(DataStreamIO, String("Can't hold %1 bytes").Arg(block.m_uSize));
  if (block.m_uSize > 0 && block.m_pData != nullptr)
  {
    const unsigned char* bytes = static_cast<const unsigned char*>(block.m_pData);
    m_bytes.assign(bytes, bytes + block.m_uSize);
  }
}

ByteStream::~ByteStream() = default;

void ByteStream::Clear()
{
  // The byte order and the string length setting stay as they are.
  m_bytes.clear();
  m_uPosition = 0;
}

template <typename T>
void ByteStream::ExtractValue(T& value)
{
  const unsigned width = sizeof(T);
  // The sum is formed in 64 bits so that it can't wrap: at position 6 of 8 bytes a 4-byte read
  // gives 10 > 8 and throws, with value and position untouched.
  if (static_cast<unsigned long long>(m_uPosition) + width > m_bytes.size())
    HC_THROW(DataStreamIO, String("Can't extract %1 bytes at position %2, total size %3")
                             .Arg(width)
                             .Arg(m_uPosition)
                             .Arg(GetSize()));
  // The position need not be aligned for T, so the bytes are copied, not read through a cast
  // pointer.
  std::memcpy(&value, m_bytes.data() + m_uPosition, width);
  m_uPosition += width;
  if (width > 1 && IsReversed(m_iByteOrder))
    ReverseBytes(&value, width);
}

template <typename T>
void ByteStream::InsertValue(T value)
{
  if (sizeof(T) > 1 && IsReversed(m_iByteOrder))
    ReverseBytes(&value, sizeof(T));
  Store(&value, sizeof(T));
}

// Overwrites from the position and grows the stream only for what reaches past the end: with 10
// bytes and position 8, 4 bytes replace two and append two. A position beyond the end leaves a gap
// filled with zeros. The source must not lie in m_bytes, since growing may move that storage.
void ByteStream::Store(const void* bytes, uint32_t count)
{
  unsigned long long end = static_cast<unsigned long long>(m_uPosition) + count;
  if (end > kMaxSize)
    HC_THROW(DataStreamIO, String("Can't write %1 bytes at position %2: a stream holds at most %3 bytes")
                             .Arg(count)
                             .Arg(m_uPosition)
                             .Arg(kMaxSize));
  if (m_bytes.size() < end)
  {
    try
    {
      m_bytes.resize(static_cast<size_t>(end), 0);
    }
    catch (const std::bad_alloc&)
    {
      HC_THROW(DataStreamIO, String("Out of memory growing the stream to %1 bytes").Arg(end));
    }
    catch (const std::length_error&)
    {
      HC_THROW(DataStreamIO, String("Out of memory growing the stream to %1 bytes").Arg(end));
    }
  }
  std::memcpy(m_bytes.data() + m_uPosition, bytes, count);
  // Moved only after the copy, so a failed write leaves the position where it was.
  m_uPosition = static_cast<uint32_t>(end);
}

DataStream& ByteStream::ExtractBool(bool& value)
{
  signed char byte = 0;
  ExtractValue(byte);
  // Any byte other than 0 reads as true.
  value = byte != 0;
  return *this;
}

DataStream& ByteStream::ExtractChar(char& value) { ExtractValue(value); return *this; }
DataStream& ByteStream::ExtractInt8(signed char& value) { ExtractValue(value); return *this; }
DataStream& ByteStream::ExtractUInt8(unsigned char& value) { ExtractValue(value); return *this; }
DataStream& ByteStream::ExtractInt16(short& value) { ExtractValue(value); return *this; }
DataStream& ByteStream::ExtractUInt16(unsigned short& value) { ExtractValue(value); return *this; }
DataStream& ByteStream::ExtractInt32(int& value) { ExtractValue(value); return *this; }
DataStream& ByteStream::ExtractUInt32(unsigned int& value) { ExtractValue(value); return *this; }
DataStream& ByteStream::ExtractInt64(long long& value) { ExtractValue(value); return *this; }
DataStream& ByteStream::ExtractUInt64(unsigned long long& value) { ExtractValue(value); return *this; }
// long has the platform's width, 8 bytes on 64-bit Linux and 4 on 32-bit, so such data reads back
// correctly only where the width is the same.
DataStream& ByteStream::ExtractLong(long& value) { ExtractValue(value); return *this; }
DataStream& ByteStream::ExtractULong(unsigned long& value) { ExtractValue(value); return *this; }
DataStream& ByteStream::ExtractFloat(float& value) { ExtractValue(value); return *this; }
DataStream& ByteStream::ExtractDouble(double& value) { ExtractValue(value); return *this; }

DataStream& ByteStream::ExtractString(String& value)
{
  // Emptied first, so a failed read doesn't leave an old text behind.
  value = String();
  unsigned int length = 0;
  ExtractUInt32(length);
  if (length > kMaxStringLength)
    HC_THROW(DataStreamIO, String("Improbable string length %1").Arg(length));
  if (length == 0)
    return *this;
  // The first test keeps the subtraction from wrapping. A failure here leaves the position after
  // the length field, which has been consumed.
  if (length > m_bytes.size() || m_uPosition > m_bytes.size() - length)
    HC_THROW(DataStreamIO, String("Can't read string of length %1").Arg(length));
  const char* text = reinterpret_cast<const char*>(m_bytes.data() + m_uPosition);
  String result;
  try
  {
    result = String(text, length);
  }
  catch (const std::bad_alloc&)
  {
    HC_THROW(DataStreamIO, String("Can't read string of length %1").Arg(length));
  }
  m_uPosition += length;
  value = result;
  return *this;
}

DataStream& ByteStream::ExtractBytes(std::vector<unsigned char>& bytes)
{
  // The size of the vector on entry is the number of bytes wanted; on failure it comes back empty.
  if (bytes.empty())
    return *this;
  const size_t count = bytes.size();
  if (count > m_bytes.size() || m_uPosition > m_bytes.size() - count)
  {
    bytes.clear();
    HC_THROW(DataStreamIO, String("Can't read %1 bytes").Arg(static_cast<unsigned long long>(count)));
  }
  std::memcpy(bytes.data(), m_bytes.data() + m_uPosition, count);
  m_uPosition += static_cast<uint32_t>(count);
  return *this;
}

void ByteStream::Read(uint32_t count, void* buffer)
{
  if (count == 0)
    return;
  if (count > m_bytes.size() || m_uPosition > m_bytes.size() - count)
    HC_THROW(DataStreamIO, String("Can't read %1 bytes").Arg(count));
  std::memcpy(buffer, m_bytes.data() + m_uPosition, count);
  m_uPosition += count;
}

DataStream& ByteStream::InsertBool(bool value)
{
  InsertValue(static_cast<signed char>(value ? 1 : 0));
  return *this;
}

DataStream& ByteStream::InsertChar(char value) { InsertValue(value); return *this; }
DataStream& ByteStream::InsertInt8(signed char value) { InsertValue(value); return *this; }
DataStream& ByteStream::InsertUInt8(unsigned char value) { InsertValue(value); return *this; }
DataStream& ByteStream::InsertInt16(short value) { InsertValue(value); return *this; }
DataStream& ByteStream::InsertUInt16(unsigned short value) { InsertValue(value); return *this; }
DataStream& ByteStream::InsertInt32(int value) { InsertValue(value); return *this; }
DataStream& ByteStream::InsertUInt32(unsigned int value) { InsertValue(value); return *this; }
DataStream& ByteStream::InsertInt64(long long value) { InsertValue(value); return *this; }
DataStream& ByteStream::InsertUInt64(unsigned long long value) { InsertValue(value); return *this; }
DataStream& ByteStream::InsertLong(long value) { InsertValue(value); return *this; }
DataStream& ByteStream::InsertULong(unsigned long value) { InsertValue(value); return *this; }
DataStream& ByteStream::InsertFloat(float value) { InsertValue(value); return *this; }
DataStream& ByteStream::InsertDouble(double value) { InsertValue(value); return *this; }

DataStream& ByteStream::InsertString(const String& value)
{
  const uint32_t length = value.Length();
  // ExtractString needs this length; without it the reader must know the count from elsewhere.
  if (m_bWriteStringLength)
    InsertUInt32(length);
  if (length > 0)
    Store(value.c_str(), length);
  return *this;
}

DataStream& ByteStream::InsertBytes(const std::vector<unsigned char>& bytes)
{
  // No count is written, so the reader must size its vector to match before ExtractBytes.
  if (bytes.empty())
    return *this;
  // Checked before the cast to 32 bits below, which would cut a larger size short.
  if (bytes.size() > kMaxSize)
    HC_THROW(DataStreamIO, String("Can't write %1 bytes at position %2: a stream holds at most %3 bytes")
                             .Arg(static_cast<unsigned long long>(bytes.size()))
                             .Arg(m_uPosition)
                             .Arg(kMaxSize));
  Store(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return *this;
}

void ByteStream::Write(uint32_t count, const void* buffer)
{
  if (count == 0)
    return;
  Store(buffer, count);
}

bool ByteStream::AtEnd() const
{
  // The position can lie beyond the end, hence not a plain equality.
  return m_uPosition >= m_bytes.size();
}

uint32_t ByteStream::GetSize() const
{
  return static_cast<uint32_t>(m_bytes.size());
}

uint32_t ByteStream::GetRemaining() const
{
  return static_cast<uint32_t>(GetSize() - m_uPosition);
}

void ByteStream::SetPosition(unsigned long long position)
{
  m_uPosition = static_cast<uint32_t>(position);
}

} // namespace Util
