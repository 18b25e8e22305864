/*
 * Turns typed values, strings and raw blocks into reads and writes on one owned File. Numbers pass
 * through ExtractValue and InsertValue, which apply the stream's byte order; strings and byte
 * blocks go to the File directly, with only a string's length prefix subject to that order.
 * Operations that can throw FileIO catch it and throw DataStreamIO with a message naming what was
 * attempted. The byte order and the string length flag apply from the next call on, so writer and
 * reader must agree on both.
 */
#include "Util/FileStream.h"
#include "Util/Exception.h"
#include "Util/File.h"

#include <limits>
#include <new>

namespace Util {

using Util::Exception::DataStreamIO;
using Util::Exception::FileIO;

namespace {

// The text of a value in the stream's messages.
String ValueText(signed char value) { return String::FromNumber(static_cast<int>(value)); }
String ValueText(unsigned char value) { return String::FromNumber(static_cast<unsigned int>(value)); }
// Plain char goes to Arg unconverted, while signed and unsigned char are widened first, so that a
// byte of 65 shows as the number 65.
String ValueText(char value) { return String("%1").Arg(value); }
String ValueText(short value) { return String::FromNumber(static_cast<int>(value)); }
String ValueText(unsigned short value) { return String::FromNumber(static_cast<unsigned int>(value)); }
String ValueText(int value) { return String::FromNumber(value); }
String ValueText(unsigned int value) { return String::FromNumber(value); }
String ValueText(long long value) { return String::FromNumber(value); }
String ValueText(unsigned long long value) { return String::FromNumber(value); }
// long is a type of its own even where it is as wide as long long; without its own overload a call
// with a long would be ambiguous.
String ValueText(long value) { return String::FromNumber(static_cast<long long>(value)); }
String ValueText(unsigned long value) { return String::FromNumber(static_cast<unsigned long long>(value)); }
String ValueText(float value) { return String("%1").Arg(value); }
String ValueText(double value) { return String("%1").Arg(value); }

} // namespace

FileStream::FileStream(const FilePath& path, int openFlags)
{
  try
  {
    // The File is owned before Open runs, so an Open that throws does not leak it.
    m_pFile.reset(new File(path));
    // Open's default bound, kNoReadBound, applies: the stream itself sets no limit on the file's
    // size.
    m_pFile->Open(openFlags);
  }
  catch (const FileIO& error)
  {
    m_pFile.reset();
    HC_THROW(DataStreamIO, String("Can't open file: %1").Arg(error.Describe()));
  }
  catch (const std::bad_alloc&)
  {
    m_pFile.reset();
    HC_THROW(DataStreamIO, String("Can't open file: %1").Arg("out of memory"));
  }
}

// Defined here, where File is a complete type, because unique_ptr needs that to delete it.
FileStream::~FileStream() = default;

void FileStream::Close()
{
  try
  {
    // The File object is kept after closing, so later calls still have an object to fail on rather
    // than a null pointer.
    m_pFile->Close();
  }
  catch (const FileIO& error)
  {
    HC_THROW(DataStreamIO, String("Can't close file: %1").Arg(error.Describe()));
  }
}

template <typename T>
void FileStream::ExtractValue(T& value)
{
  // The bytes of a short read land over the destination's own bytes, and the message shows the
  // destination as the failed read left it.
  try
  {
    m_pFile->Read(&value, sizeof(T));
  }
  catch (const FileIO& error)
  {
    HC_THROW(DataStreamIO, String("Can't extract %1: %2").Arg(ValueText(value)).Arg(error.Describe()));
  }
  // Swapping waits until all bytes are in. On a little-endian machine the bytes 01 02 load into a
  // short as 0x0201 (513); a reversed order turns that into 0x0102 (258). Single bytes have no
  // order to change.
  if (sizeof(T) > 1 && IsReversed(m_iByteOrder))
    ReverseBytes(&value, sizeof(T));
}

template <typename T>
void FileStream::InsertValue(T value)
{
  // The swap is done on a copy, so the error message below still shows the value the caller
  // passed.
  T stored = value;
  if (sizeof(T) > 1 && IsReversed(m_iByteOrder))
    ReverseBytes(&stored, sizeof(T));
  try
  {
    m_pFile->Write(&stored, sizeof(T));
  }
  catch (const FileIO& error)
  {
    HC_THROW(DataStreamIO, String("Can't insert %1: %2").Arg(ValueText(value)).Arg(error.Describe()));
  }
}

DataStream& FileStream::ExtractBool(bool& value)
{
  // Read as a byte first, since a bool may hold only 0 or 1: a stored 2 becomes true. If the read
  // throws, value keeps its old content.
  signed char byte = 0;
  ExtractValue(byte);
  value = byte != 0;
  return *this;
}

DataStream& FileStream::ExtractChar(char& value) { ExtractValue(value); return *this; }
DataStream& FileStream::ExtractInt8(signed char& value) { ExtractValue(value); return *this; }
DataStream& FileStream::ExtractUInt8(unsigned char& value) { ExtractValue(value); return *this; }
DataStream& FileStream::ExtractInt16(short& value) { ExtractValue(value); return *this; }
DataStream& FileStream::ExtractUInt16(unsigned short& value) { ExtractValue(value); return *this; }
DataStream& FileStream::ExtractInt32(int& value) { ExtractValue(value); return *this; }
DataStream& FileStream::ExtractUInt32(unsigned int& value) { ExtractValue(value); return *this; }
DataStream& FileStream::ExtractInt64(long long& value) { ExtractValue(value); return *this; }
DataStream& FileStream::ExtractUInt64(unsigned long long& value) { ExtractValue(value); return *this; }
// long takes the platform's width, 8 bytes on 64-bit Linux and 4 on 32-bit, so data written with
// InsertLong is readable only where the width matches.
DataStream& FileStream::ExtractLong(long& value) { ExtractValue(value); return *this; }
DataStream& FileStream::ExtractULong(unsigned long& value) { ExtractValue(value); return *this; }
DataStream& FileStream::ExtractFloat(float& value) { ExtractValue(value); return *this; }
DataStream& FileStream::ExtractDouble(double& value) { ExtractValue(value); return *this; }

// Expects a 32-bit length in the stream's byte order, then that many bytes. The prefix is read
// whatever the string length flag says, so text inserted with the flag off cannot be read back
// this way.
DataStream& FileStream::ExtractString(String& value)
{
  unsigned int length = 0;
  ExtractUInt32(length);
  // Checked before the buffer is allocated, so a damaged length cannot ask for gigabytes. The four
  // length bytes are already consumed when this throws.
  if (length > kMaxStringLength)
    HC_THROW(DataStreamIO, String("Improbable string length %1").Arg(length));
  if (length == 0)
  {
    value = String();
    return *this;
  }
  try
  {
    // One byte more than the text stays zero and ends it: a length of 5 allocates 6. The String is
    // built up to the first zero byte, though the position moves past the whole length.
    std::vector<char> text(static_cast<size_t>(length) + 1, 0);
    m_pFile->Read(text.data(), length);
    value = String(text.data());
  }
  catch (const FileIO& error)
  {
    HC_THROW(DataStreamIO, String("Can't extract string: %1").Arg(error.Describe()));
  }
  catch (const std::bad_alloc&)
  {
    HC_THROW(DataStreamIO, String("Can't extract string: %1").Arg("out of memory"));
  }
  return *this;
}

// The vector's size on entry says how many bytes to read; the stream holds no count for them.
DataStream& FileStream::ExtractBytes(std::vector<unsigned char>& bytes)
{
  if (bytes.empty())
    return *this;
  const unsigned long long count = bytes.size();
  // File::Read takes a 32-bit count; without this test 4294967297 bytes would be cut to 1 by the
  // cast.
  if (count > std::numeric_limits<uint32_t>::max())
    HC_THROW(DataStreamIO, String("Can't extract %1 bytes: %2").Arg(count).Arg("too many for one read"));
  try
  {
    m_pFile->Read(bytes.data(), static_cast<uint32_t>(count));
  }
  catch (const FileIO& error)
  {
    HC_THROW(DataStreamIO, String("Can't extract %1 bytes: %2").Arg(count).Arg(error.Describe()));
  }
  return *this;
}

void FileStream::Read(uint32_t count, void* buffer)
{
  // A count of zero never reaches the File, so it succeeds even after Close.
  if (count == 0)
    return;
  try
  {
    m_pFile->Read(buffer, count);
  }
  catch (const FileIO& error)
  {
    HC_THROW(DataStreamIO, String("Can't read %1 bytes: %2").Arg(count).Arg(error.Describe()));
  }
}

DataStream& FileStream::InsertBool(bool value)
{
  // Stored as one byte, 1 or 0, matching what ExtractBool reads.
  InsertValue(static_cast<signed char>(value ? 1 : 0));
  return *this;
}

DataStream& FileStream::InsertChar(char value) { InsertValue(value); return *this; }
DataStream& FileStream::InsertInt8(signed char value) { InsertValue(value); return *this; }
DataStream& FileStream::InsertUInt8(unsigned char value) { InsertValue(value); return *this; }
DataStream& FileStream::InsertInt16(short value) { InsertValue(value); return *this; }
DataStream& FileStream::InsertUInt16(unsigned short value) { InsertValue(value); return *this; }
DataStream& FileStream::InsertInt32(int value) { InsertValue(value); return *this; }
DataStream& FileStream::InsertUInt32(unsigned int value) { InsertValue(value); return *this; }
DataStream& FileStream::InsertInt64(long long value) { InsertValue(value); return *this; }
DataStream& FileStream::InsertUInt64(unsigned long long value) { InsertValue(value); return *this; }
DataStream& FileStream::InsertLong(long value) { InsertValue(value); return *this; }
DataStream& FileStream::InsertULong(unsigned long value) { InsertValue(value); return *this; }
DataStream& FileStream::InsertFloat(float value) { InsertValue(value); return *this; }
DataStream& FileStream::InsertDouble(double value) { InsertValue(value); return *this; }

DataStream& FileStream::InsertString(const String& value)
{
  const uint32_t length = value.Length();
  // The prefix comes before the test for empty text, so an empty string still writes a zero length
  // for ExtractString to find. With the flag on, "abc" takes 7 bytes: 4 for the length and 3 for
  // the text, with no terminator.
  if (m_bWriteStringLength)
    InsertUInt32(length);
  if (length == 0)
    return *this;
  try
  {
    // A separate write from the prefix: if it fails, the length is already in the stream.
    m_pFile->Write(value.c_str(), length);
  }
  catch (const FileIO& error)
  {
    HC_THROW(DataStreamIO, String("Can't insert %1: %2").Arg(value).Arg(error.Describe()));
  }
  return *this;
}

// Writes the bytes alone, without a count, so the reader must know the size and pass ExtractBytes
// a vector of that size.
DataStream& FileStream::InsertBytes(const std::vector<unsigned char>& bytes)
{
  if (bytes.empty())
    return *this;
  const unsigned long long count = bytes.size();
  if (count > std::numeric_limits<uint32_t>::max())
    HC_THROW(DataStreamIO, String("Can't insert %1 bytes: %2").Arg(count).Arg("too many for one write"));
  try
  {
    m_pFile->Write(bytes.data(), static_cast<uint32_t>(count));
  }
  catch (const FileIO& error)
  {
    HC_THROW(DataStreamIO, String("Can't insert %1 bytes: %2").Arg(count).Arg(error.Describe()));
  }
  return *this;
}

void FileStream::Write(uint32_t count, const void* buffer)
{
  if (count == 0)
    return;
  try
  {
    m_pFile->Write(buffer, count);
  }
  catch (const FileIO& error)
  {
    HC_THROW(DataStreamIO, String("Can't write %1 bytes: %2").Arg(count).Arg(error.Describe()));
  }
}

bool FileStream::AtEnd() const
{
  // Reading exactly up to the last byte need not make this true, whereas GetRemaining gives 0
  // there.
  return m_pFile->IsEof();
}

uint32_t FileStream::GetPosition() const
{
  // An unknown position is reported as 0, the same answer as at the start of the file.
  return static_cast<uint32_t>(m_pFile->Tell().GetValueOr(0));
}

uint32_t FileStream::GetSize() const
{
  return static_cast<uint32_t>(m_pFile->GetSize().GetValueOr(0));
}

uint32_t FileStream::GetRemaining() const
{
  unsigned long long size = m_pFile->GetSize().GetValueOr(0);
  unsigned long long position = m_pFile->Tell().GetValueOr(0);
  // Subtracted in 64 bits and then narrowed: size 5000000000 at position 4999999900 gives 100,
  // although neither number fits in 32 bits.
  return static_cast<uint32_t>(size - position);
}

// Takes a 64-bit offset, wider than the value GetPosition returns.
void FileStream::SetPosition(unsigned long long position)
{
  try
  {
    m_pFile->Seek(position);
  }
  catch (const FileIO& error)
  {
    HC_THROW(DataStreamIO, String("Can't seek to %1: %2").Arg(position).Arg(error.Describe()));
  }
}

} // namespace Util
