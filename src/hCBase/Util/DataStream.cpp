/*
 * Gives the base class its by-value reads, the byte reversal and the relative skip. A read sets up
 * a local, passes it to the virtual extract of the same type and returns it, so byte order and
 * error handling stay with the derived stream. Skip is likewise built on the virtual GetPosition
 * and SetPosition.
 */
#include "Util/DataStream.h"

#include <algorithm>

namespace Util {

// Works in place: with width 4 the bytes 01 02 03 04 become 04 03 02 01.
void DataStream::ReverseBytes(void* bytes, unsigned width)
{
  unsigned char* begin = static_cast<unsigned char*>(bytes);
  std::reverse(begin, begin + width);
}

// Each read starts from a defined value, so a failed extract never leaves anything undefined behind.
bool DataStream::ReadBool()
{
  bool value = false;
  ExtractBool(value);
  return value;
}

char DataStream::ReadChar()
{
  char value = 0;
  ExtractChar(value);
  return value;
}

signed char DataStream::ReadInt8()
{
  signed char value = 0;
  ExtractInt8(value);
  return value;
}

unsigned char DataStream::ReadUInt8()
{
  unsigned char value = 0;
  ExtractUInt8(value);
  return value;
}

short DataStream::ReadInt16()
{
  short value = 0;
  ExtractInt16(value);
  return value;
}

unsigned short DataStream::ReadUInt16()
{
  unsigned short value = 0;
  ExtractUInt16(value);
  return value;
}

int DataStream::ReadInt32()
{
  int value = 0;
  ExtractInt32(value);
  return value;
}

unsigned int DataStream::ReadUInt32()
{
  unsigned int value = 0;
  ExtractUInt32(value);
  return value;
}

long long DataStream::ReadInt64()
{
  long long value = 0;
  ExtractInt64(value);
  return value;
}

unsigned long long DataStream::ReadUInt64()
{
  unsigned long long value = 0;
  ExtractUInt64(value);
  return value;
}

long DataStream::ReadLong()
{
  long value = 0;
  ExtractLong(value);
  return value;
}

unsigned long DataStream::ReadULong()
{
  unsigned long value = 0;
  ExtractULong(value);
  return value;
}

float DataStream::ReadFloat()
{
  float value = 0.0f;
  ExtractFloat(value);
  return value;
}

double DataStream::ReadDouble()
{
  double value = 0.0;
  ExtractDouble(value);
  return value;
}

void DataStream::Skip(uint32_t count)
{
  // The 32-bit sum is formed before SetPosition widens it, so 0xFFFFFFF0 plus 0x20 goes to 0x10.
  SetPosition(static_cast<uint32_t>(GetPosition() + count));
}

} // namespace Util
