/*
 * Runs one set of tests over a ByteStream and a FileStream, which must behave alike through the
 * DataStream interface. The fixture gets a new, empty stream from the factory in the test
 * parameter, and tests that try several byte orders ask for another in each round. Reading and
 * writing share one position, so a test goes back to the start before it reads what it wrote;
 * Contents and Load do this themselves. The cases cover byte order, sizes, strings, position
 * handling and the exceptions for short or improbable input.
 */
#include "Util/ByteStream.h"
#include "Util/Exception.h"
#include "Util/File.h"
#include "Util/FileStream.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The behaviour every DataStream shares, run over both kinds of stream.
namespace {

using Util::DataStream;
using Util::Exception::DataStreamIO;
using Util::Exception::FileIO;
using Bytes = std::vector<unsigned char>;

struct StreamKind
{
  // Names the generated tests and also the source file expected in error reports, so it must match
  // the stream's file name.
  const char* name;
  std::function<std::unique_ptr<DataStream>()> make;
};

std::unique_ptr<DataStream> MakeByteStream()
{
  return std::make_unique<Util::ByteStream>();
}

std::unique_ptr<DataStream> MakeFileStream()
{
  Util::FilePath path((hc::test::TempDir() + "/stream.bin").c_str());
  using Flags = Util::File::OpenFlags;
  // The same path is used for each stream; Truncate is what makes a new one start empty.
  return std::make_unique<Util::FileStream>(path, Flags::Read | Flags::Write | Flags::Truncate);
}

class DataStreamKinds : public ::testing::TestWithParam<StreamKind>
{
protected:
  void SetUp() override { m_stream = GetParam().make(); }

  // Everything the stream holds, read back from the start.
  Bytes Contents()
  {
    // The position is moved to 0 for the read and again afterwards. A test that calls this can
    // extract from the start next, but loses the position it had.
    m_stream->SetPosition(0);
    Bytes bytes(m_stream->GetSize());
    m_stream->Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    m_stream->SetPosition(0);
    return bytes;
  }

  // Puts bytes into the stream and goes back to its start.
  void Load(const Bytes& bytes)
  {
    // Writes at the current position and does not shorten the stream, so it is meant for one that
    // is still empty.
    m_stream->Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    m_stream->SetPosition(0);
  }

  std::unique_ptr<DataStream> m_stream;
};

TEST_P(DataStreamKinds, NewStreamDefaults)
{
  EXPECT_EQ(DataStream::Native, m_stream->GetByteOrder());
  EXPECT_TRUE(m_stream->GetWriteStringLength());
  EXPECT_EQ(0u, m_stream->GetSize());
  EXPECT_EQ(0u, m_stream->GetPosition());
  // An unknown mode is accepted and kept as given.
  m_stream->SetByteOrder(7);
  EXPECT_EQ(7, m_stream->GetByteOrder());
  m_stream->SetWriteStringLength(false);
  EXPECT_FALSE(m_stream->GetWriteStringLength());
}

// The bytes expected for the integer 1 and the float 1.0, whose bit pattern is 3F800000.
struct OrderCase
{
  int mode;
  Bytes uint32One;
  Bytes floatOne;
};

TEST_P(DataStreamKinds, ByteOrderOfMultiByteValues)
{
  // Native is expected to equal little-endian, so the test assumes such a machine. The unknown
  // mode 7 is written as big-endian.
  const OrderCase cases[] = {{DataStream::Native, {1, 0, 0, 0}, {0x00, 0x00, 0x80, 0x3F}},
                             {DataStream::LittleEndian, {1, 0, 0, 0}, {0x00, 0x00, 0x80, 0x3F}},
                             {DataStream::BigEndian, {0, 0, 0, 1}, {0x3F, 0x80, 0x00, 0x00}},
                             {7, {0, 0, 0, 1}, {0x3F, 0x80, 0x00, 0x00}}};
  for (const OrderCase& c : cases)
  {
    m_stream = GetParam().make();
    m_stream->SetByteOrder(c.mode);
    m_stream->InsertUInt32(1).InsertFloat(1.0f);
    Bytes expected = c.uint32One;
    expected.insert(expected.end(), c.floatOne.begin(), c.floatOne.end());
    EXPECT_EQ(expected, Contents()) << "mode " << c.mode;
  }
}

TEST_P(DataStreamKinds, EveryTypeRoundTripsInEveryOrder)
{
  // The enumerators are cast to int so that the list has a single type alongside the plain 7.
  for (int mode : {int(DataStream::Native), int(DataStream::LittleEndian), int(DataStream::BigEndian), 7})
  {
    m_stream = GetParam().make();
    m_stream->SetByteOrder(mode);
    m_stream->InsertBool(true)
      .InsertChar('q')
      .InsertInt8(-100)
      .InsertUInt8(200)
      .InsertInt16(-12345)
      .InsertUInt16(54321)
      .InsertInt32(-123456789)
      .InsertUInt32(3000000000u)
      .InsertInt64(-1234567890123456789LL)
      .InsertUInt64(12345678901234567890ULL)
      .InsertLong(-9876543210L)
      .InsertULong(9876543210UL)
      .InsertFloat(-2.5f)
      .InsertDouble(1.0 / 3.0);
    // 60 bytes together. The four 8-byte terms in the middle include long and unsigned long, so
    // the format is tied to 64-bit longs.
    EXPECT_EQ(1u + 1 + 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 8 + 8 + 4 + 8, m_stream->GetPosition());
    // The reads must follow in the order of the inserts, as the stream holds no type marks.
    m_stream->SetPosition(0);
    EXPECT_TRUE(m_stream->ReadBool());
    EXPECT_EQ('q', m_stream->ReadChar());
    EXPECT_EQ(-100, m_stream->ReadInt8());
    EXPECT_EQ(200, m_stream->ReadUInt8());
    EXPECT_EQ(-12345, m_stream->ReadInt16());
    EXPECT_EQ(54321, m_stream->ReadUInt16());
    EXPECT_EQ(-123456789, m_stream->ReadInt32());
    EXPECT_EQ(3000000000u, m_stream->ReadUInt32());
    EXPECT_EQ(-1234567890123456789LL, m_stream->ReadInt64());
    EXPECT_EQ(12345678901234567890ULL, m_stream->ReadUInt64());
    EXPECT_EQ(-9876543210L, m_stream->ReadLong());
    EXPECT_EQ(9876543210UL, m_stream->ReadULong());
    EXPECT_EQ(-2.5f, m_stream->ReadFloat());
    EXPECT_EQ(1.0 / 3.0, m_stream->ReadDouble());
  }
}

TEST_P(DataStreamKinds, ExtractsFillTheirVariables)
{
  m_stream->SetByteOrder(DataStream::BigEndian);
  m_stream->InsertInt16(-2).InsertDouble(6.25).InsertULong(5);
  m_stream->SetPosition(0);
  short s = 0;
  double d = 0;
  unsigned long ul = 0;
  // Each extract returns the stream, which allows the chain; the variables are filled from left to
  // right.
  m_stream->ExtractInt16(s).ExtractDouble(d).ExtractULong(ul);
  EXPECT_EQ(-2, s);
  EXPECT_EQ(6.25, d);
  EXPECT_EQ(5u, ul);
}

TEST_P(DataStreamKinds, LongAndInt64WriteTheSameBytes)
{
  m_stream->SetByteOrder(DataStream::BigEndian);
  m_stream->InsertLong(-0x0102030405060708L).InsertInt64(-0x0102030405060708LL);
  Bytes bytes = Contents();
  ASSERT_EQ(16u, bytes.size());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Bytes(bytes.begin() + 8, bytes.end()));
  // The two's complement of 0102030405060708: the bytes are inverted and 1 is added, so the last
  // byte is F7 + 1 = F8.
  EXPECT_EQ((Bytes{0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF8}), Bytes(bytes.begin(), bytes.begin() + 8));
}

TEST_P(DataStreamKinds, OneByteValues)
{
  m_stream->InsertBool(true).InsertBool(false);
  EXPECT_EQ((Bytes{1, 0}), Contents());

  m_stream = GetParam().make();
  // A bool byte need not be 1: 0x02 counts as true. The three FF bytes give -1, 255 and char(-1),
  // depending on the type that reads them.
  Load({0x02, 0x02, 0xFF, 0xFF, 0xFF});
  bool flag = false;
  m_stream->ExtractBool(flag);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(m_stream->ReadBool());
  EXPECT_EQ(-1, m_stream->ReadInt8());
  EXPECT_EQ(255, m_stream->ReadUInt8());
  EXPECT_EQ(static_cast<char>(-1), m_stream->ReadChar());
}

TEST_P(DataStreamKinds, StringEncoding)
{
  m_stream->SetByteOrder(DataStream::LittleEndian);
  m_stream->InsertString("abc");
  // A string is a 4-byte length in the stream's byte order followed by its characters, with no
  // closing zero.
  EXPECT_EQ((Bytes{3, 0, 0, 0, 'a', 'b', 'c'}), Contents());

  m_stream = GetParam().make();
  m_stream->SetByteOrder(DataStream::BigEndian);
  m_stream->InsertString("abc");
  EXPECT_EQ((Bytes{0, 0, 0, 3, 'a', 'b', 'c'}), Contents());
  String read;
  // Contents has put the position back to 0, so the extraction starts at the length.
  m_stream->ExtractString(read);
  EXPECT_EQ(String("abc"), read);
}

TEST_P(DataStreamKinds, NullAndEmptyStringsReadBackNull)
{
  for (int mode : {int(DataStream::Native), int(DataStream::BigEndian)})
  {
    m_stream = GetParam().make();
    m_stream->SetByteOrder(mode);
    m_stream->InsertString(String()).InsertString(String(""));
    // Both strings are written as a zero length and nothing else, 4 bytes each. The difference
    // between null and empty is lost, and both come back null.
    EXPECT_EQ(Bytes(8, 0), Contents());
    // Starting with text proves that the extraction overwrites the variables.
    String first("x");
    String second("y");
    m_stream->ExtractString(first).ExtractString(second);
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(second.IsNull());
  }
}

TEST_P(DataStreamKinds, StringWithoutLength)
{
  // Without the length the characters stand alone, so a reader has to know their number from
  // elsewhere.
  m_stream->SetWriteStringLength(false);
  m_stream->InsertString("xyz");
  EXPECT_EQ((Bytes{'x', 'y', 'z'}), Contents());
}

TEST_P(DataStreamKinds, StringEndsAtItsFirstZeroByte)
{
  // The length 5 covers "ab", a zero byte and "cd". The text is cut at the zero, yet all five
  // bytes are consumed, so the position is 4 + 5 = 9 and the next value is read correctly.
  Load({5, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 9});
  String read;
  m_stream->ExtractString(read);
  EXPECT_EQ(String("ab"), read);
  EXPECT_EQ(9u, m_stream->GetPosition());
  EXPECT_EQ(9, m_stream->ReadUInt8());
}

TEST_P(DataStreamKinds, LongestStringAndOneByteMore)
{
  const std::string longest(DataStream::kMaxStringLength, 'L');
  m_stream->InsertString(longest.c_str());
  // Writing has no length limit; the extra byte is refused when the string is read.
  m_stream->InsertString((longest + "+").c_str());
  m_stream->SetPosition(0);
  String read;
  m_stream->ExtractString(read);
  EXPECT_EQ(DataStream::kMaxStringLength, read.Length());
  const uint32_t start = m_stream->GetPosition();
  try
  {
    m_stream->ExtractString(read);
    FAIL() << "no exception";
  }
  catch (const DataStreamIO& error)
  {
    EXPECT_EQ(String("Improbable string length 200001"), error.GetMessage());
  }
  // The length has been consumed when the exception is thrown and the text has not, so the
  // position is 4 past the start.
  EXPECT_EQ(start + 4, m_stream->GetPosition());
}

TEST_P(DataStreamKinds, RawBytes)
{
  m_stream->InsertBytes({1, 2, 3}).InsertBytes({});
  m_stream->Write(2, "\x04\x05");
  // A count of zero allows a null pointer, for Write here and for Read at the end.
  m_stream->Write(0, nullptr);
  EXPECT_EQ((Bytes{1, 2, 3, 4, 5}), Contents());
  Bytes two(2);
  m_stream->ExtractBytes(two);
  EXPECT_EQ((Bytes{1, 2}), two);
  Bytes none;
  // An empty vector asks for no bytes, so the position stays at 2 and the next read starts with
  // the third byte.
  m_stream->ExtractBytes(none);
  unsigned char rest[3];
  m_stream->Read(3, rest);
  EXPECT_EQ(0, std::memcmp(rest, "\x03\x04\x05", 3));
  m_stream->Read(0, nullptr);
}

TEST_P(DataStreamKinds, WritingInsideKeepsTheSize)
{
  Load(Bytes(10, 0xAA));
  m_stream->SetPosition(3);
  // Overwrites bytes 3 and 4 in place; the size stays 10 and the bytes after them are not moved.
  m_stream->InsertUInt16(0);
  Bytes expected(10, 0xAA);
  expected[3] = expected[4] = 0;
  EXPECT_EQ(expected, Contents());
}

TEST_P(DataStreamKinds, PositionsAndSkip)
{
  Load(Bytes(10, 0));
  m_stream->SetPosition(4);
  EXPECT_EQ(4u, m_stream->GetPosition());
  EXPECT_EQ(10u, m_stream->GetSize());
  EXPECT_EQ(6u, m_stream->GetRemaining());
  m_stream->Skip(3);
  EXPECT_EQ(7u, m_stream->GetPosition());
  m_stream->SetPosition(1);
  // Skip adds modulo 2^32: 1 + 0xFFFFFFFF wraps to 0, so a large count acts as a step backwards.
  m_stream->Skip(0xFFFFFFFFu);
  EXPECT_EQ(0u, m_stream->GetPosition());
}

TEST_P(DataStreamKinds, ReadingPastTheEndThrowsDataStreamIO)
{
  // Two bytes are too few for each read below; ExtractString already fails on its 4-byte length.
  Load({1, 2});
  const std::vector<std::pair<const char*, std::function<void()>>> reads = {
    {"ExtractInt32", [&] { int v = 0; m_stream->ExtractInt32(v); }},
    {"ReadUInt64", [&] { m_stream->ReadUInt64(); }},
    {"ReadDouble", [&] { m_stream->ReadDouble(); }},
    {"Read", [&] { unsigned char b[3]; m_stream->Read(3, b); }},
    {"ExtractBytes", [&] { Bytes b(3); m_stream->ExtractBytes(b); }},
    {"ExtractString", [&] { String s; m_stream->ExtractString(s); }}};
  for (const auto& read : reads)
  {
    m_stream->SetPosition(0);
    // The file stream has to report a short read with the same type as the memory stream. FileIO
    // has its own handler, placed first, so that it is recognised and counted as a failure.
    bool caughtFileIO = false;
    try
    {
      read.second();
      ADD_FAILURE() << "no exception from " << read.first;
    }
    catch (const FileIO&)
    {
      caughtFileIO = true;
    }
    catch (const DataStreamIO&)
    {
    }
    EXPECT_FALSE(caughtFileIO) << read.first;
  }
}

TEST_P(DataStreamKinds, StringTextMissing)
{
  // The length announces 10 characters and three follow. It is within the limit, so the failure
  // comes from reading the text.
  Load({10, 0, 0, 0, 'a', 'b', 'c'});
  String read("before");
  EXPECT_THROW(m_stream->ExtractString(read), DataStreamIO);
}

// The error names its kind after the base text, carries code 0 and the throwing stream's source file.
TEST_P(DataStreamKinds, ErrorsDescribeThemselvesAsDataStreamIO)
{
  // Four FF bytes reach two different errors: they are too short for a 64-bit integer, and as a
  // string length they are far over the limit.
  Load({0xFF, 0xFF, 0xFF, 0xFF});
  const std::vector<std::pair<const char*, std::function<void()>>> failures = {
    {"ReadInt64", [&] { m_stream->ReadInt64(); }},
    {"ExtractString", [&] { String s; m_stream->ExtractString(s); }}};
  const std::string source = std::string("src/hCBase/Util/") + GetParam().name;
  for (const auto& failure : failures)
  {
    m_stream->SetPosition(0);
    try
    {
      failure.second();
      ADD_FAILURE() << "no exception from " << failure.first;
    }
    catch (const DataStreamIO& error)
    {
      const std::string described = error.Describe().c_str();
      const std::string tail = "\nDataStreamIO\n";
      ASSERT_GE(described.size(), tail.size()) << failure.first;
      EXPECT_EQ(tail, described.substr(described.size() - tail.size())) << failure.first;
      // Copying into Base cuts the error down to its base part, so Describe gives the base text,
      // which the full description must start with.
      EXPECT_EQ(0u, described.find(::Exception::Base(error).Describe().c_str())) << failure.first;
      EXPECT_EQ(0, error.GetCode()) << failure.first;
      EXPECT_NE(std::string::npos, std::string(error.GetFile().c_str()).find(source)) << error.GetFile().c_str();
      EXPECT_GT(error.GetLine(), 0) << failure.first;
    }
  }
}

// Improbable lengths are refused in every byte order, with the length read in that order.
TEST_P(DataStreamKinds, ImprobableLengthInEachOrder)
{
  struct Case
  {
    int mode;
    // 200001 is 0x00030D41, one more than the limit. The message shows the number, so it also
    // proves in which order the bytes were read.
    Bytes length;
    const char* message;
  } cases[] = {{DataStream::LittleEndian, {0x41, 0x0D, 0x03, 0x00}, "Improbable string length 200001"},
               {DataStream::BigEndian, {0x00, 0x03, 0x0D, 0x41}, "Improbable string length 200001"},
               {DataStream::Native, {0xFF, 0xFF, 0xFF, 0xFF}, "Improbable string length 4294967295"}};
  for (const Case& c : cases)
  {
    m_stream = GetParam().make();
    m_stream->SetByteOrder(c.mode);
    Load(c.length);
    String text;
    try
    {
      m_stream->ExtractString(text);
      ADD_FAILURE() << "no exception in mode " << c.mode;
    }
    catch (const DataStreamIO& error)
    {
      EXPECT_EQ(String(c.message), error.GetMessage()) << "mode " << c.mode;
    }
    // As with the overlong string above, just the length has been consumed.
    EXPECT_EQ(4u, m_stream->GetPosition()) << "mode " << c.mode;
  }
}

// The last argument turns the kind's name into the test name suffix, so a failure shows which
// stream it concerns. GoogleTest requires such names to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Both, DataStreamKinds,
                         ::testing::Values(StreamKind{"ByteStream", MakeByteStream},
                                           StreamKind{"FileStream", MakeFileStream}),
                         [](const ::testing::TestParamInfo<StreamKind>& info) { return std::string(info.param.name); });

} // namespace
