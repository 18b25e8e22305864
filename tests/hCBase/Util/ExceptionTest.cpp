/*
 * Checks what the exception classes store and the exact text Describe() builds from it. A
 * constructor sets the message and any path, kind and OS error; HC_THROW or SetThrowSite then adds
 * file, line and code, and Describe() prints the base part followed by the derived class's own.
 * Tests that compare the whole text call SetThrowSite with fixed values, since a real throw site
 * would change with each edit.
 */
#include "Util/Exception.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace {

// The null file and the -1 values mark an object that has no throw site yet; a thrown one has code
// 0, so the two can be told apart.
TEST(ExceptionTest, FreshBaseHasNoThrowSite)
{
  Exception::Base e(String("message"));
  EXPECT_TRUE(e.GetFile().IsNull());
  EXPECT_EQ(-1, e.GetLine());
  EXPECT_EQ(-1, e.GetCode());
  EXPECT_STREQ("message", e.GetMessage().c_str());
}

TEST(ExceptionTest, ThrowMacroRecordsFileLineAndCodeZero)
{
  int expectedLine = 0;
  try
  {
    // HC_THROW has to stay on the very next line, or the expected number is wrong. The variable
    // lives outside the try block so that the handler can read it.
    expectedLine = __LINE__ + 1;
    HC_THROW(Util::Exception::DataStreamIO, String("broken"));
  }
  catch (const Util::Exception::DataStreamIO& e)
  {
    EXPECT_STREQ(__FILE__, e.GetFile().c_str());
    EXPECT_EQ(expectedLine, e.GetLine());
    EXPECT_EQ(0, e.GetCode());
    EXPECT_STREQ("broken", e.GetMessage().c_str());
    return;
  }
  FAIL() << "nothing was thrown";
}

TEST(ExceptionTest, BaseDescribeNamesMessageAndThrowSite)
{
  Exception::Base e(String("Read error in header"));
  e.SetThrowSite(String("a/File"), 588, 0);
  EXPECT_STREQ("Base:\n\tRead error in header\n\ta/File (588): Thrown, GetLastError(): 0\n", e.Describe().c_str());
}

TEST(ExceptionTest, DescribeIgnoresTheCode)
{
  Exception::Base e(String("m"));
  // The third argument is 42, yet the text below ends in 0, so the printed number says nothing
  // about the code.
  e.SetThrowSite(String("f"), 1, 42);
  EXPECT_STREQ("Base:\n\tm\n\tf (1): Thrown, GetLastError(): 0\n", e.Describe().c_str());
}

// kind is a plain int so that numbers outside the known kinds can be passed too.
struct KindCase
{
  int kind;
  const char* text;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of KindCase.
// Without it the parameter would be printed as raw bytes, pointer included.
void PrintTo(const KindCase& c, std::ostream* os)
{
  *os << "kind " << c.kind;
}

class FileIOKindTest : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(FileIOKindTest, KindToString)
{
  EXPECT_STREQ(GetParam().text, Util::Exception::FileIO::KindToString(GetParam().kind).c_str());
}

// 8 and -1 lie just outside the known range on either side and get the fallback, whose leading
// space is part of the expected text.
INSTANTIATE_TEST_SUITE_P(AllKinds, FileIOKindTest,
                         ::testing::Values(KindCase{ 0, "File not found" }, KindCase{ 1, "Open error" },
                                           KindCase{ 2, "Read error" }, KindCase{ 3, "Write error" },
                                           KindCase{ 4, "Close error" }, KindCase{ 5, "Remove error" },
                                           KindCase{ 6, "Rename error" }, KindCase{ 7, "Unexpected error" },
                                           KindCase{ 8, " Unknown error" }, KindCase{ -1, " Unknown error" }));

TEST(ExceptionTest, FileIOWithPathDescribesThePath)
{
  // Kind 2 comes out as "Read error" at the end of the text, while the OS error 5 is not printed
  // and can only be had from GetOSError().
  Util::Exception::FileIO e(String("Can't read"), Util::FilePath("/tmp/some/file.txt"), 2, 5);
  e.SetThrowSite(String("x.cpp"), 7, 0);
  EXPECT_EQ(2, e.GetKind());
  EXPECT_EQ(5, e.GetOSError());
  EXPECT_TRUE(e.GetFolder().GetStoredString().IsEmpty());
  EXPECT_STREQ("Base:\n\tCan't read\n\tx.cpp (7): Thrown, GetLastError(): 0\n\nFileIO:\n/tmp/some/file.txt: Read error",
               e.Describe().c_str());
}

TEST(ExceptionTest, FileIOWithFolderDescribesTheFolder)
{
  Util::Exception::FileIO e(String("Can't create"), Util::FolderPath("/tmp/some/folder/"), 1, 13);
  // No throw site was set, so only the part from FileIO on is compared.
  std::string text = e.Describe().c_str();
  EXPECT_NE(std::string::npos, text.find("\nFileIO:\n/tmp/some/folder/: Open error"));
  EXPECT_TRUE(e.GetPath().GetStoredString().IsEmpty());
}

TEST(ExceptionTest, FileIOWithoutPathIsUnexpected)
{
  // With no path given, the number is the OS error and not a kind; the kind falls back to
  // UnexpectedError.
  Util::Exception::FileIO e(String("resources"), 22);
  EXPECT_EQ(Util::Exception::FileIO::UnexpectedError, e.GetKind());
  EXPECT_EQ(22, e.GetOSError());
  std::string text = e.Describe().c_str();
  const std::string tail = "\nFileIO:\n: Unexpected error";
  // Must be an ASSERT: with a shorter text the unsigned subtraction below would wrap round and
  // substr would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
}

TEST(ExceptionTest, DataStreamIODescribeAddsItsName)
{
  Util::Exception::DataStreamIO e(String("Can't read 4 bytes"));
  e.SetThrowSite(String("s"), 3, 0);
  // The text ends in a line break here, unlike that of FileIO.
  EXPECT_STREQ("Base:\n\tCan't read 4 bytes\n\ts (3): Thrown, GetLastError(): 0\n\nDataStreamIO\n", e.Describe().c_str());
}

TEST(ExceptionTest, XMLReaderFillsOnlyTheDetail)
{
  Util::Exception::XMLReader e(String("unexpected tag"));
  // Only the first placeholder is filled; %2 and %3 remain in the message as they are.
  EXPECT_STREQ("xml parse error: unexpected tag at %2:%3", e.GetMessage().c_str());
  EXPECT_TRUE(e.GetFile().IsNull());
  EXPECT_EQ(-1, e.GetLine());
  EXPECT_EQ(-1, e.GetCode());
}

TEST(ExceptionTest, CatchClausesSelectByType)
{
  bool caughtAsFileIO = false;
  bool caughtAsBase = false;
  try
  {
    try
    {
      HC_THROW(Util::Exception::DataStreamIO, String("stream"));
    }
    catch (const Util::Exception::FileIO&)
    {
      caughtAsFileIO = true;
    }
  }
  catch (const Exception::Base& e)
  {
    caughtAsBase = true;
    // Describe() still gives the derived text through a Base reference. Catching by value would
    // cut the object down to its base part.
    EXPECT_NE(std::string::npos, std::string(e.Describe().c_str()).find("DataStreamIO"));
  }
  EXPECT_FALSE(caughtAsFileIO);
  EXPECT_TRUE(caughtAsBase);

  try
  {
    HC_THROW(Util::Exception::FileIO, String("file"), 0);
  }
  catch (const Exception::Base& e)
  {
    EXPECT_NE(std::string::npos, std::string(e.Describe().c_str()).find("FileIO"));
  }
}

// Throwing may copy the exception object, so a field lost in copying would be missing in the
// handler.
TEST(ExceptionTest, CopiesKeepAllFields)
{
  Util::Exception::FileIO original(String("m"), Util::FilePath("/a/b"), 3, 9);
  original.SetThrowSite(String("f.cpp"), 12, 0);
  Util::Exception::FileIO copy(original);
  EXPECT_STREQ(original.Describe().c_str(), copy.Describe().c_str());
  EXPECT_EQ(12, copy.GetLine());
  // Describe() prints neither the code nor the OS error, so equal texts don't prove that these
  // were copied.
  EXPECT_EQ(0, copy.GetCode());
  EXPECT_EQ(9, copy.GetOSError());
}

} // namespace
