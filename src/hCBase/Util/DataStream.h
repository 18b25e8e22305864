#pragma once

#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace Util {

// A typed binary stream: values are written ("insert") and read ("extract") at a current position, in
// a byte order chosen per stream. A String is stored as a 32-bit byte count followed by its bytes.
// The encodings are a file format shared by every implementation. Every failure of an operation
// throws Util::Exception::DataStreamIO and nothing else.
class DataStream : private noncopyable
{
public:
  enum ByteOrder
  {
    Native = 0,
    LittleEndian = 1,
    BigEndian = 2 // as is every other value
  };

  // The longest String length that ExtractString accepts.
  static constexpr uint32_t kMaxStringLength = 200000;

  DataStream() = default;

  virtual int GetByteOrder() const = 0;
  virtual void SetByteOrder(int mode) = 0;
  virtual bool GetWriteStringLength() const = 0;
  virtual void SetWriteStringLength(bool flag) = 0;

  virtual DataStream& ExtractBool(bool& value) = 0;
  virtual DataStream& ExtractChar(char& value) = 0;
  virtual DataStream& ExtractInt8(signed char& value) = 0;
  virtual DataStream& ExtractUInt8(unsigned char& value) = 0;
  virtual DataStream& ExtractInt16(short& value) = 0;
  virtual DataStream& ExtractUInt16(unsigned short& value) = 0;
  virtual DataStream& ExtractInt32(int& value) = 0;
  virtual DataStream& ExtractUInt32(unsigned int& value) = 0;
  virtual DataStream& ExtractInt64(long long& value) = 0;
  virtual DataStream& ExtractUInt64(unsigned long long& value) = 0;
  virtual DataStream& ExtractLong(long& value) = 0;
  virtual DataStream& ExtractULong(unsigned long& value) = 0;
  virtual DataStream& ExtractFloat(float& value) = 0;
  virtual DataStream& ExtractDouble(double& value) = 0;
  virtual DataStream& ExtractString(String& value) = 0;
  // Reads exactly as many bytes as the vector holds on entry.
  virtual DataStream& ExtractBytes(std::vector<unsigned char>& bytes) = 0;

  // Each read goes through the extract of its type, so an implementation's extract serves both.
  virtual bool ReadBool();
  virtual char ReadChar();
  virtual signed char ReadInt8();
  virtual unsigned char ReadUInt8();
  virtual short ReadInt16();
  virtual unsigned short ReadUInt16();
  virtual int ReadInt32();
  virtual unsigned int ReadUInt32();
  virtual long long ReadInt64();
  virtual unsigned long long ReadUInt64();
  virtual long ReadLong();
  virtual unsigned long ReadULong();
  virtual float ReadFloat();
  virtual double ReadDouble();
  virtual void Read(uint32_t count, void* buffer) = 0;

  virtual DataStream& InsertBool(bool value) = 0;
  virtual DataStream& InsertChar(char value) = 0;
  virtual DataStream& InsertInt8(signed char value) = 0;
  virtual DataStream& InsertUInt8(unsigned char value) = 0;
  virtual DataStream& InsertInt16(short value) = 0;
  virtual DataStream& InsertUInt16(unsigned short value) = 0;
  virtual DataStream& InsertInt32(int value) = 0;
  virtual DataStream& InsertUInt32(unsigned int value) = 0;
  virtual DataStream& InsertInt64(long long value) = 0;
  virtual DataStream& InsertUInt64(unsigned long long value) = 0;
  virtual DataStream& InsertLong(long value) = 0;
  virtual DataStream& InsertULong(unsigned long value) = 0;
  virtual DataStream& InsertFloat(float value) = 0;
  virtual DataStream& InsertDouble(double value) = 0;
  // Writes the length (while the write-string-length flag is set) and the bytes.
  virtual DataStream& InsertString(const String& value) = 0;
  virtual DataStream& InsertBytes(const std::vector<unsigned char>& bytes) = 0;
  virtual void Write(uint32_t count, const void* buffer) = 0;

  virtual bool AtEnd() const = 0;
  virtual uint32_t GetPosition() const = 0;
  virtual uint32_t GetSize() const = 0;
  virtual uint32_t GetRemaining() const = 0;
  virtual void SetPosition(unsigned long long position) = 0;
  // Moves forward; the new position wraps around modulo 2^32.
  virtual void Skip(uint32_t count);

  virtual ~DataStream() = default;

protected:
  // Whether multi-byte values are stored reversed in the given mode (the host is little-endian).
  static bool IsReversed(int mode) { return mode != Native && mode != LittleEndian; }
  static void ReverseBytes(void* bytes, unsigned width);
};

} // namespace Util
