/*
 * Covers how a ByteStream is built, read, written and cleared, with most weight on its limits:
 * reads past the end, writes beyond it and sizes over 32 bits. Failures are expected as
 * DataStreamIO, and the tests then check what the failed call left behind in the position, the
 * size and the caller's variable. Two helpers serve them, one returning the whole contents and one
 * turning a thrown error into its message.
 */
#include "Util/ByteStream.h"
#include "Util/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Util::ByteStream;
using Util::DataStream;
using Util::Exception::DataStreamIO;
using Bytes = std::vector<unsigned char>;

// Reads everything from the start and then puts the position back, so a test can look at the
// contents in between without disturbing what follows.
Bytes Contents(ByteStream& stream)
{
  const uint32_t position = stream.GetPosition();
  stream.SetPosition(0);
  Bytes bytes(stream.GetSize());
  stream.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
  stream.SetPosition(position);
  return bytes;
}

// Only DataStreamIO is caught; an exception of another type goes on to gtest and fails the test.
// An operation that throws nothing yields a text that matches none of the expected messages.
template <typename Operation>
String MessageOf(Operation operation)
{
  try
  {
    operation();
  }
  catch (const DataStreamIO& error)
  {
    return error.GetMessage();
  }
  return String("no exception");
}

TEST(ByteStreamTest, Constructors)
{
  const Bytes bytes{1, 2, 3};
  ByteStream fromVector(bytes);
  EXPECT_EQ(bytes, Contents(fromVector));
  ByteStream fromPointer(3, bytes.data());
  EXPECT_EQ(bytes, Contents(fromPointer));
  ByteStream nothing(0, nullptr);
  EXPECT_EQ(0u, nothing.GetSize());
  ByteStream::Block block;
  block.m_pData = bytes.data();
  block.m_uSize = 2;
  ByteStream fromBlock(block);
  EXPECT_EQ((Bytes{1, 2}), Contents(fromBlock));
  // A lone number reserves room but adds no bytes, so the stream is empty and already at its end.
  ByteStream withRoom(100);
  EXPECT_EQ(0u, withRoom.GetSize());
  EXPECT_TRUE(withRoom.AtEnd());
  EXPECT_EQ(DataStream::Native, fromVector.GetByteOrder());
  EXPECT_TRUE(fromVector.GetWriteStringLength());
}

// The block record is a pointer and a 64-bit count, in that order, so it can be written in braces.
TEST(ByteStreamTest, BlockInBraces)
{
  const unsigned char bytes[] = {9, 8, 7, 6};
  const unsigned long long count = 3;
  ByteStream stream({bytes, count});
  EXPECT_EQ((Bytes{9, 8, 7}), Contents(stream));
  ByteStream empty({bytes, 0ull});
  EXPECT_EQ(0u, empty.GetSize());
}

TEST(ByteStreamTest, ExtractPastTheEndNamesWidthPositionAndSize)
{
  ByteStream small(Bytes(3, 0));
  EXPECT_EQ(String("Can't extract 4 bytes at position 0, total size 3"), MessageOf([&] { small.ReadInt32(); }));
  EXPECT_EQ(0u, small.GetPosition());

  ByteStream ten(Bytes(10, 0));
  // Four bytes from position 6 end exactly at 10 and are still allowed; from position 7 they would
  // end at 11.
  ten.SetPosition(6);
  EXPECT_NO_THROW(ten.ReadUInt32());
  ten.SetPosition(7);
  int kept = 42;
  EXPECT_EQ(String("Can't extract 4 bytes at position 7, total size 10"),
            MessageOf([&] { ten.ExtractInt32(kept); }));
  EXPECT_EQ(42, kept);
  EXPECT_EQ(7u, ten.GetPosition());
}

TEST(ByteStreamTest, AtEndAndRemaining)
{
  ByteStream ten(Bytes(10, 0));
  EXPECT_FALSE(ten.AtEnd());
  ten.SetPosition(10);
  EXPECT_TRUE(ten.AtEnd());
  // The position may be set beyond the end. The remaining count is then 10 - 12 in unsigned 32-bit
  // arithmetic, which wraps to 0xFFFFFFFE.
  ten.SetPosition(12);
  EXPECT_TRUE(ten.AtEnd());
  EXPECT_EQ(0xFFFFFFFEu, ten.GetRemaining());
  unsigned char byte;
  // Reading zero bytes is accepted even from beyond the end.
  EXPECT_NO_THROW(ten.Read(0, &byte));
}

TEST(ByteStreamTest, WritingPastTheEndFillsTheGapWithZeros)
{
  ByteStream ten(Bytes(10, 7));
  ten.SetPosition(20);
  ten.InsertUInt8(9);
  // Bytes 0 to 9 keep their 7, bytes 10 to 19 are the gap, and the 9 at position 20 makes the size
  // 21.
  Bytes expected(21, 0);
  std::fill(expected.begin(), expected.begin() + 10, 7);
  expected[20] = 9;
  EXPECT_EQ(expected, Contents(ten));
}

TEST(ByteStreamTest, FailedReadsLeaveVectorsEmptyAndStringsNull)
{
  ByteStream stream(Bytes(4, 0));
  // The vector's size on entry is the number of bytes asked for; when they can't be read, it comes
  // back empty.
  Bytes five(5, 1);
  EXPECT_EQ(String("Can't read 5 bytes"), MessageOf([&] { stream.ExtractBytes(five); }));
  EXPECT_TRUE(five.empty());
  EXPECT_EQ(String("Can't read 5 bytes"), MessageOf([&] {
              unsigned char buffer[5];
              stream.Read(5, buffer);
            }));
  EXPECT_EQ(0u, stream.GetPosition());

  // The first four bytes are the length, 10, but only two characters follow.
  ByteStream shortText(Bytes{10, 0, 0, 0, 'a', 'b'});
  String text("before");
  EXPECT_EQ(String("Can't read string of length 10"), MessageOf([&] { shortText.ExtractString(text); }));
  EXPECT_TRUE(text.IsNull());
  // The length was consumed before the failure, so the position stays behind it and does not
  // return to 0.
  EXPECT_EQ(4u, shortText.GetPosition());

  ByteStream noLength(Bytes{1, 0});
  String other("before");
  EXPECT_EQ(String("Can't extract 4 bytes at position 0, total size 2"),
            MessageOf([&] { noLength.ExtractString(other); }));
  EXPECT_TRUE(other.IsNull());
}

TEST(ByteStreamTest, ClearKeepsTheSettings)
{
  ByteStream stream(Bytes(10, 0));
  stream.SetByteOrder(DataStream::BigEndian);
  stream.SetWriteStringLength(false);
  stream.SetPosition(5);
  stream.Clear();
  EXPECT_EQ(0u, stream.GetSize());
  EXPECT_EQ(0u, stream.GetPosition());
  EXPECT_EQ(DataStream::BigEndian, stream.GetByteOrder());
  EXPECT_FALSE(stream.GetWriteStringLength());
}

// A stream holds at most 2^32 - 1 bytes; a write that would end beyond fails before touching memory.
TEST(ByteStreamTest, WritesBeyondTheLargestSizeAreRefused)
{
  // Each write would end at 2^32 or later: one byte at 0xFFFFFFFF ends at 2^32, and four bytes at
  // 0xFFFFFFFD end at 2^32 + 1. The string is written without its length, so its two characters
  // alone cross the limit.
  struct Case
  {
    unsigned long long position;
    std::function<void(ByteStream&)> write;
  } cases[] = {{0xFFFFFFFFull, [](ByteStream& s) { s.InsertUInt8(1); }},
               {0xFFFFFFFDull, [](ByteStream& s) { s.InsertUInt32(1); }},
               {0xFFFFFFF0ull, [](ByteStream& s) { s.Write(0x20, std::string(0x20, 'x').data()); }},
               {0xFFFFFFFEull, [](ByteStream& s) { s.InsertBytes(Bytes(2, 1)); }},
               {0xFFFFFFFFull, [](ByteStream& s) { s.SetWriteStringLength(false); s.InsertString("ab"); }}};
  for (const Case& c : cases)
  {
    ByteStream stream(Bytes(4, 0));
    stream.SetPosition(c.position);
    EXPECT_THROW(c.write(stream), DataStreamIO);
    // Moving the position far out did not grow the stream, and the refused write changed neither
    // size nor position.
    EXPECT_EQ(4u, stream.GetSize());
    EXPECT_EQ(static_cast<uint32_t>(c.position), stream.GetPosition());
  }
}

TEST(ByteStreamTest, BlocksBeyondTheLargestSizeAreRefused)
{
  // Only this one byte exists behind the block, so the count has to be refused before anything is
  // copied.
  static const unsigned char byte = 0;
  ByteStream::Block block;
  block.m_pData = &byte;
  block.m_uSize = 0x100000000ull;
  EXPECT_THROW(ByteStream stream(block), DataStreamIO);
}

} // namespace
