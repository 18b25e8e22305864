/*
 * Drives FileStream with real files and checks the bytes written, the position and end-of-file
 * state, and the text of its errors. Files are prepared and read back with separate helpers, so
 * reading and writing are tested independently of each other. A failing call goes through
 * FileErrorMessageOf, which turns the DataStreamIO into its message. That message is layered: the
 * stream's own sentence comes first, then the description of the underlying error, so tests
 * compare mostly the beginning.
 */
#include "Util/Exception.h"
#include "Util/File.h"
#include "Util/FileStream.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Util::DataStream;
using Util::FilePath;
using Util::FileStream;
using Util::Exception::DataStreamIO;
using Flags = Util::File::OpenFlags;

// compare() cuts the range to the text's length, so a text shorter than the prefix gives false and
// does not throw.
bool StartsWith(const String& text, const std::string& prefix)
{
  return std::string(text.c_str()).compare(0, prefix.size(), prefix) == 0;
}

// Only DataStreamIO is caught; another type escapes and fails the test. If nothing is thrown, the
// returned text matches none of the expected prefixes, so that fails as well.
template <typename Operation>
String FileErrorMessageOf(Operation operation)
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

class FileStreamOnDisk : public ::testing::Test
{
protected:
  FilePath At(const std::string& name) const { return FilePath((m_root + "/" + name).c_str()); }
  std::string Path(const std::string& name) const { return m_root + "/" + name; }

  std::string m_root = hc::test::MakeTempSubdir("streams");
};

TEST_F(FileStreamOnDisk, OpeningAMissingFileForReading)
{
  // Opening happens in the constructor, so the stream has to be created inside the lambda for its
  // exception to be caught.
  String message = FileErrorMessageOf([&] { FileStream stream(At("missing"), Flags::Read); });
  EXPECT_TRUE(StartsWith(message, "Can't open file: Base:\n\tError opening file\n")) << message.c_str();
  EXPECT_NE(std::string::npos, std::string(message.c_str()).find("FileIO:\n" + Path("missing") + ": Open error"))
    << message.c_str();
}

TEST_F(FileStreamOnDisk, WritesTheSharedFileFormat)
{
  {
    // The inner scope destroys the stream before the file is read back; until then bytes may still
    // sit in its buffer.
    FileStream stream(At("out.bin"), Flags::Write);
    stream.SetByteOrder(DataStream::LittleEndian);
    stream.InsertString("abc").InsertInt32(-2).InsertBool(true).InsertFloat(1.0f);
  }
  // Length 3, the letters, -2, one byte for the bool and 1.0f (0x3F800000) make 4+3+4+1+4 = 16
  // bytes. The count is given because the data contains zeros, and the literal is split because a,
  // b and c would otherwise be read as further hex digits.
  EXPECT_EQ(std::string("\x03\x00\x00\x00" "abc" "\xFE\xFF\xFF\xFF" "\x01" "\x00\x00\x80\x3F", 16),
            hc::test::ReadFileBytes(Path("out.bin")));
}

TEST_F(FileStreamOnDisk, SizeLeavesOutBufferedBytes)
{
  FileStream stream(At("out.bin"), Flags::Write);
  stream.InsertUInt32(7);
  // The size is that of the file, where nothing has arrived yet, while the position already counts
  // the four buffered bytes.
  EXPECT_EQ(0u, stream.GetSize());
  EXPECT_EQ(4u, stream.GetPosition());
}

TEST_F(FileStreamOnDisk, AtEndOnlyAfterAReadRanIntoTheEnd)
{
  // One whole int32 and half of a second, so the next read starts with data but runs out.
  hc::test::WriteFileBytes(Path("in.bin"), std::string("\x01\x00\x00\x00\x01\x02", 6));
  FileStream stream(At("in.bin"), Flags::Read);
  stream.SetByteOrder(DataStream::LittleEndian);
  EXPECT_EQ(1, stream.ReadInt32());
  EXPECT_FALSE(stream.AtEnd());
  EXPECT_EQ(2u, stream.GetRemaining());
  // On a little-endian machine 77 is stored as 4D 00 00 00; the two bytes read replace the first
  // two, and the zeros behind them stay.
  int destination = 77;
  String message = FileErrorMessageOf([&] { stream.ExtractInt32(destination); });
  // The two bytes that arrived, over the destination's own: 0x00000201.
  EXPECT_TRUE(StartsWith(message, "Can't extract 513: Base:\n\tAttempt to read 4 bytes, only read 2 bytes\n"))
    << message.c_str();
  EXPECT_EQ(513, destination);
  // The short read sets the end state and still consumes the two bytes, which moves the position
  // from 4 to 6.
  EXPECT_TRUE(stream.AtEnd());
  EXPECT_EQ(6u, stream.GetPosition());
}

// A short read overwrites only the leading bytes of the destination, and the message shows that
// mixture. On a little-endian machine, 01 02 over -1 gives 01 02 FF FF, which is 0xFFFF0201 or
// -65023; 07 over 0xFFFF gives 0xFF07 or 65287.
TEST_F(FileStreamOnDisk, ShortExtractShowsTheDestinationAsTheReadLeftIt)
{
  struct Case
  {
    const char* name;
    std::string bytes; // fewer than the value needs
    int order;
    std::function<String(DataStream&)> extract; // the message, with the destination after the call
  } cases[] = {
    {"int32 over -1", std::string("\x01\x02", 2), DataStream::LittleEndian,
     [](DataStream& s) {
       int value = -1;
       String message = FileErrorMessageOf([&] { s.ExtractInt32(value); });
       return message + String(" | ") + String::FromNumber(value);
     }},
    // No reordering on failure, even in big-endian mode.
    {"int32 big-endian", std::string("\x01\x02", 2), DataStream::BigEndian,
     [](DataStream& s) {
       int value = -1;
       String message = FileErrorMessageOf([&] { s.ExtractInt32(value); });
       return message + String(" | ") + String::FromNumber(value);
     }},
    {"uint16 over 0xFFFF", std::string("\x07", 1), DataStream::LittleEndian,
     [](DataStream& s) {
       unsigned short value = 0xFFFF;
       String message = FileErrorMessageOf([&] { s.ExtractUInt16(value); });
       return message + String(" | ") + String::FromNumber(static_cast<unsigned int>(value));
     }},
    {"read op from nothing", std::string(), DataStream::LittleEndian,
     [](DataStream& s) { return FileErrorMessageOf([&] { s.ReadInt32(); }) + String(" | -"); }},
  };
  // Both arrays are matched to the cases by index, so a new case needs an entry in each at the
  // same place. ReadInt32 has no destination of the caller's to show, hence the dash.
  const char* expected[] = {"Can't extract -65023: ", "Can't extract -65023: ", "Can't extract 65287: ",
                            "Can't extract 0: "};
  const char* destinations[] = {" | -65023", " | -65023", " | 65287", " | -"};
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
  {
    hc::test::WriteFileBytes(Path("short.bin"), cases[i].bytes);
    FileStream stream(At("short.bin"), Flags::Read);
    stream.SetByteOrder(cases[i].order);
    std::string result = cases[i].extract(stream).c_str();
    EXPECT_EQ(0u, result.find(expected[i])) << cases[i].name << ": " << result;
    // rfind takes the last separator, so the message in front of it can't disturb the comparison.
    EXPECT_EQ(std::string(destinations[i]), result.substr(result.rfind(" | "))) << cases[i].name;
  }
}

TEST_F(FileStreamOnDisk, AtEndIsFalseAfterTheLastFullRead)
{
  hc::test::WriteFileBytes(Path("in.bin"), std::string("\x05\x00", 2));
  FileStream stream(At("in.bin"), Flags::Read);
  EXPECT_EQ(5, stream.ReadInt16());
  // The read took exactly the bytes there were and never met the end. A loop that tests only
  // AtEnd() would therefore try one read too many.
  EXPECT_FALSE(stream.AtEnd());
}

TEST_F(FileStreamOnDisk, FailedReadsOfEachKind)
{
  // A length of 9 followed by two characters. In the other byte order the length would be
  // 0x09000000, so the string is too short either way.
  hc::test::WriteFileBytes(Path("in.bin"), std::string("\x09\x00\x00\x00xy", 6));
  FileStream stream(At("in.bin"), Flags::Read);
  String text("before");
  EXPECT_TRUE(StartsWith(FileErrorMessageOf([&] { stream.ExtractString(text); }), "Can't extract string: Base:\n"));
  // Unlike a number, a string destination keeps its old value when the read fails.
  EXPECT_EQ(String("before"), text);

  // A failed read has moved the position, so go back to have all six bytes ahead again.
  stream.SetPosition(0);
  // The vector's size sets how many bytes are asked for, here 8 with only 6 in the file. It stays
  // 8 after the failure.
  std::vector<unsigned char> bytes(8);
  EXPECT_TRUE(StartsWith(FileErrorMessageOf([&] { stream.ExtractBytes(bytes); }), "Can't extract 8 bytes: Base:\n"));
  EXPECT_EQ(8u, bytes.size());

  stream.SetPosition(0);
  unsigned char buffer[9];
  EXPECT_TRUE(StartsWith(FileErrorMessageOf([&] { stream.Read(9, buffer); }), "Can't read 9 bytes: Base:\n"));
}

TEST_F(FileStreamOnDisk, FailedInsertsNameTheValue)
{
  // The file must exist for the read-only open to succeed; the inserts then fail because the
  // stream can't write.
  hc::test::WriteFileBytes(Path("in.bin"), "");
  FileStream stream(At("in.bin"), Flags::Read);
  // Big-endian order shows that messages name the value as given: -5 with its bytes swapped would
  // read -67108865.
  stream.SetByteOrder(DataStream::BigEndian);
  struct Case
  {
    std::function<void()> insert;
    const char* prefix;
  } cases[] = {{[&] { stream.InsertInt32(-5); }, "Can't insert -5: Base:\n"},
               {[&] { stream.InsertBool(true); }, "Can't insert 1: Base:\n"},
               {[&] { stream.InsertChar('x'); }, "Can't insert x: Base:\n"},
               {[&] { stream.InsertLong(-9876543210L); }, "Can't insert -9876543210: Base:\n"},
               {[&] { stream.InsertDouble(1.5); }, "Can't insert 1.500000: Base:\n"},
               // The length goes first and fails first.
               {[&] { stream.InsertString("abc"); }, "Can't insert 3: Base:\n"},
               {[&] { stream.InsertBytes({1, 2}); }, "Can't insert 2 bytes: Base:\n"},
               {[&] { stream.Write(2, "ab"); }, "Can't write 2 bytes: Base:\n"}};
  // The cases share one stream, so an earlier failure must not change the message of a later one.
  for (const Case& c : cases)
  {
    String message = FileErrorMessageOf(c.insert);
    EXPECT_TRUE(StartsWith(message, c.prefix)) << message.c_str();
  }
}

TEST_F(FileStreamOnDisk, ClosedStreamFailsButStillKnowsTheFileSize)
{
  hc::test::WriteFileBytes(Path("in.bin"), "abcd");
  FileStream stream(At("in.bin"), Flags::Read);
  // Moves the position to 1, so that the 0 expected after closing can't be a leftover.
  stream.ReadUInt8();
  stream.Close();
  EXPECT_NO_THROW(stream.Close());
  EXPECT_FALSE(stream.AtEnd());
  EXPECT_EQ(0u, stream.GetPosition());
  // The size is still available without an open file, while position and end state fall back to 0
  // and false.
  EXPECT_EQ(4u, stream.GetSize());
  EXPECT_THROW(stream.ReadUInt8(), DataStreamIO);
  EXPECT_THROW(stream.InsertUInt8(1), DataStreamIO);
  EXPECT_TRUE(StartsWith(FileErrorMessageOf([&] { stream.SetPosition(5); }), "Can't seek to 5: Base:\n"));
  // Reading zero bytes does nothing, so neither the closed file nor the null buffer matters.
  EXPECT_NO_THROW(stream.Read(0, nullptr));
}

} // namespace
