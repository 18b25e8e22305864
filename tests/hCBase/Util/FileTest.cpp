/*
 * Runs Util::File against real files in a temporary folder and checks its results as well as the
 * message, kind, OS error and path of the FileIO exceptions it throws. File is given a FilePath,
 * while the helpers reach the same file by its plain path, so what File claims is compared with
 * what the disk holds. A table of open flags is run twice, once on a file that exists and once on
 * a missing one. Expected failures put a failure macro right after the call, so that a call which
 * throws nothing is reported instead of passing unnoticed.
 */
#include "Util/Exception.h"
#include "Util/File.h"

#include "ScopedEnv.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Util::File;
using Util::FilePath;
using Util::Exception::FileIO;
using Flags = Util::File::OpenFlags;

// F_OK asks for existence alone, not for access rights. access follows symbolic links, so a link
// whose target is gone counts as missing.
bool Exists(const std::string& path)
{
  return ::access(path.c_str(), F_OK) == 0;
}

// Counts the entries of /proc/self/fd, among them "." and ".." and the descriptor opendir itself
// holds. The number therefore means something only when compared with another call; it is 0 when
// the folder cannot be opened.
int OpenDescriptors()
{
  int count = 0;
  if (DIR* folder = ::opendir("/proc/self/fd"))
  {
    while (::readdir(folder) != nullptr)
      ++count;
    ::closedir(folder);
  }
  return count;
}

class FileOnDisk : public ::testing::Test
{
protected:
  std::string Path(const std::string& name) const { return m_root + "/" + name; }
  FilePath At(const std::string& name) const { return FilePath(Path(name).c_str()); }

  // GoogleTest builds a new fixture object for each test, so this initializer asks for a folder
  // once per test.
  std::string m_root = hc::test::MakeTempSubdir("files");
};

// One row of the flag table: the flags given to Open and what they must allow, on an existing file
// and on a missing one.
struct OpenCase
{
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  int flags;
  bool readable;
  bool writable;
  const char* contentAfterWrite; // of a file holding "abc" after writing "Z" at the start
  // When false, Open on a missing file must throw with ENOENT and leave the File closed.
  bool createsMissing;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FileOpenModes : public FileOnDisk, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(FileOpenModes, OnAnExistingFile)
{
  const OpenCase& c = GetParam();
  hc::test::WriteFileBytes(Path("f"), "abc");
  File file(At("f"));
  file.Open(c.flags);
  ASSERT_TRUE(file.IsOpen());

  // A mode without the right shows itself by an exception, so both attempts are turned into flags
  // and compared with the row at the end. That way the read is still tried after a refused write.
  bool wrote = true;
  try
  {
    file.Write("Z", 1);
    file.Flush();
  }
  catch (const FileIO&)
  {
    wrote = false;
  }
  // Without going back, a mode that emptied the file would stand at the end of its one byte "Z",
  // and the read would fail although the mode is readable.
  file.Seek(0);
  char byte = 0;
  bool read = true;
  try
  {
    file.Read(&byte, 1);
  }
  catch (const FileIO&)
  {
    read = false;
  }
  // Closed before the content is compared, so that nothing is left in the stream's buffer when the
  // helper reads the file by its path.
  file.Close();
  EXPECT_EQ(c.writable, wrote);
  EXPECT_EQ(c.readable, read);
  EXPECT_EQ(c.contentAfterWrite, hc::test::ReadFileBytes(Path("f")));
}

TEST_P(FileOpenModes, OnAMissingFile)
{
  const OpenCase& c = GetParam();
  File file(At("missing"));
  if (c.createsMissing)
  {
    file.Open(c.flags);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(Exists(Path("missing")));
    return;
  }
  try
  {
    file.Open(c.flags);
    // FAIL returns from the test and throws nothing, so the catch below cannot mistake it for the
    // expected error.
    FAIL() << "no exception";
  }
  catch (const FileIO& error)
  {
    EXPECT_EQ(String("Error opening file"), error.GetMessage());
    EXPECT_EQ(FileIO::OpenError, error.GetKind());
    EXPECT_EQ(ENOENT, error.GetOSError());
    EXPECT_TRUE(error.GetPath() == At("missing"));
  }
  EXPECT_FALSE(file.IsOpen());
}

// Writing "Z" at the start of "abc" gives "Zbc" where the content is kept, "Z" where Open empties
// the file, and "abcZ" where writes go to the end whatever the position. Write alone empties the
// file, while Truncate without write access changes nothing. Creation is the subtle part: Read
// with Write, or Read with ReadWrite, needs an existing file, whereas ReadWrite alone creates a
// missing one, as does adding Truncate to Read and Write or Append to Read.
INSTANTIATE_TEST_SUITE_P(
  Table, FileOpenModes,
  ::testing::Values(OpenCase{"None", 0, true, false, "abc", false},
                    OpenCase{"TruncateOnly", Flags::Truncate, true, false, "abc", false},
                    OpenCase{"One", 1, true, false, "abc", false},
                    OpenCase{"Three", 3, true, false, "abc", false},
                    OpenCase{"Read", Flags::Read, true, false, "abc", false},
                    OpenCase{"ReadText", Flags::Read | Flags::Text, true, false, "abc", false},
                    OpenCase{"Write", Flags::Write, false, true, "Z", true},
                    OpenCase{"Append", Flags::Append, false, true, "abcZ", true},
                    OpenCase{"ReadAppend", Flags::Read | Flags::Append, true, true, "abcZ", true},
                    OpenCase{"ReadWrite", Flags::Read | Flags::Write, true, true, "Zbc", false},
                    OpenCase{"ReadWriteTruncate", Flags::Read | Flags::Write | Flags::Truncate, true, true, "Z", true},
                    // Read and write access without Truncate keeps what the file holds.
                    OpenCase{"ReadWriteFlag", Flags::ReadWrite, true, true, "Zbc", true},
                    OpenCase{"ReadAndReadWriteFlag", Flags::Read | Flags::ReadWrite, true, true, "Zbc", false},
                    OpenCase{"ReadWriteFlagTruncate", Flags::ReadWrite | Flags::Truncate, true, true, "Z", true},
                    OpenCase{"ReadWriteFlagAppend", Flags::ReadWrite | Flags::Append, true, true, "abcZ", true},
                    OpenCase{"WriteAppend", Flags::Write | Flags::Append, false, true, "abcZ", true},
                    OpenCase{"WriteTruncate", Flags::Write | Flags::Truncate, false, true, "Z", true},
                    OpenCase{"WriteText", Flags::Write | Flags::Text, false, true, "Z", true},
                    OpenCase{"ReadWriteText", Flags::Read | Flags::Write | Flags::Text, true, true, "Zbc", false}),
  [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(FileOnDisk, OpeningAnOpenFileClosesTheOldStream)
{
  hc::test::WriteFileBytes(Path("f"), "abcdef");
  File file(At("f"));
  file.Open(Flags::Read);
  char bytes[2];
  file.Read(bytes, 2);
  // Counted while the first stream is open: if the second Open left that stream behind, the next
  // count would be one higher.
  const int descriptors = OpenDescriptors();
  file.Open(Flags::Read);
  EXPECT_EQ(descriptors, OpenDescriptors());
  // Two bytes were read before, so position 0 shows that a new stream was opened and the old one
  // not reused.
  EXPECT_EQ(0u, file.Tell().m_val);
}

// The file is never opened here. A zero count or a null buffer must be sorted out before the check
// for an open stream, because a real request on a closed File throws, as
// ClosedFileRefusesReadWriteAndSeek expects.
TEST_F(FileOnDisk, ZeroCountsDoNothingEvenWhenClosed)
{
  File file(At("f"));
  char byte = 0;
  EXPECT_NO_THROW(file.Read(&byte, 0));
  EXPECT_NO_THROW(file.Write(&byte, 0));
  EXPECT_NO_THROW(file.Read(nullptr, 3));
}

TEST_F(FileOnDisk, ShortReadKeepsTheBytesThatArrived)
{
  hc::test::WriteFileBytes(Path("f"), "wxyz");
  File file(At("f"));
  file.Open(Flags::Read);
  char buffer[10] = {};
  try
  {
    file.Read(buffer, 10);
    FAIL() << "no exception";
  }
  catch (const FileIO& error)
  {
    EXPECT_EQ(String("Attempt to read 10 bytes, only read 4 bytes"), error.GetMessage());
    EXPECT_EQ(FileIO::ReadError, error.GetKind());
  }
  // Ten bytes were asked for and four exist: the exception reports the shortfall, yet the four are
  // already in the caller's buffer and stay there.
  EXPECT_EQ("wxyz", std::string(buffer, 4));
  EXPECT_TRUE(file.IsEof());
}

TEST_F(FileOnDisk, ClosedFileRefusesReadWriteAndSeek)
{
  File file(At("f"));
  char buffer[3] = {};
  // The lambdas capture the one closed File by reference, so a refusal must also leave it fit for
  // the next operation in the list.
  struct Case
  {
    std::function<void()> operation;
    const char* message;
    int kind;
  } cases[] = {{[&] { file.Read(buffer, 3); }, "Attempt to read 3 bytes when not open", FileIO::ReadError},
               {[&] { file.Write(buffer, 3); }, "Attempt to write 3 bytes when not open", FileIO::WriteError},
               {[&] { file.Seek(5); }, "Attempt to seek to 5 when not open", FileIO::UnexpectedError},
               {[&] { file.ReadRemaining(); }, "Could not get the number of bytes remaining", FileIO::ReadError}};
  for (const Case& c : cases)
  {
    try
    {
      c.operation();
      // ADD_FAILURE, unlike FAIL, does not return, so the remaining cases still run.
      ADD_FAILURE() << "no exception for " << c.message;
    }
    catch (const FileIO& error)
    {
      EXPECT_EQ(String(c.message), error.GetMessage());
      EXPECT_EQ(c.kind, error.GetKind());
      // Nothing was asked of the system, so a refusal must not carry an errno left over from
      // elsewhere.
      EXPECT_EQ(0, error.GetOSError());
    }
  }
  // Questions and cleanup do not throw on a closed File: they answer an invalid value or false,
  // and Close does nothing.
  EXPECT_FALSE(file.Tell().IsValid());
  EXPECT_FALSE(file.GetRemaining().IsValid());
  EXPECT_FALSE(file.IsEof());
  EXPECT_FALSE(file.Flush());
  EXPECT_NO_THROW(file.Close());
}

TEST_F(FileOnDisk, SizePositionAndRemaining)
{
  hc::test::WriteFileBytes(Path("f"), "0123456789");
  File file(At("f"));
  // The size can be asked before Open, as it needs the path and no stream.
  EXPECT_EQ(10u, file.GetSize().m_val);
  file.Open(Flags::Read);
  file.Seek(4);
  EXPECT_EQ(4u, file.Tell().m_val);
  EXPECT_EQ(6u, file.GetRemaining().m_val);
  std::vector<unsigned char> rest = file.ReadRemaining();
  EXPECT_EQ("456789", std::string(rest.begin(), rest.end()));

  // Seeking past the end is allowed. What remains must then be 0 and still valid, since 10 - 20 in
  // unsigned arithmetic would wrap to a huge count.
  file.Seek(20);
  EXPECT_TRUE(file.GetRemaining().IsValid());
  EXPECT_EQ(0u, file.GetRemaining().m_val);
  EXPECT_TRUE(file.ReadRemaining().empty());

  // No path and a missing file both give an invalid size, which callers can tell from the valid
  // size 0 of an empty file.
  EXPECT_FALSE(File().GetSize().IsValid());
  EXPECT_FALSE(File(At("missing")).GetSize().IsValid());
}

// A reader's bound: a larger file is refused at Open without a stream, and one that grew past it
// since is refused by ReadRemaining.
TEST_F(FileOnDisk, ReadBound)
{
  // The bound is inclusive: with ten bytes on disk, 9 is refused with EFBIG and 10 is accepted.
  hc::test::WriteFileBytes(Path("f"), "0123456789");
  File file(At("f"));
  try
  {
    file.Open(Flags::Read, 9);
    ADD_FAILURE() << "a file over the bound opened";
  }
  catch (const FileIO& error)
  {
    EXPECT_EQ(FileIO::OpenError, error.GetKind());
    EXPECT_EQ(EFBIG, error.GetOSError());
  }
  EXPECT_FALSE(file.IsOpen());

  file.Open(Flags::Read, 10);
  // Grows the file to 12 bytes behind the open stream, so the check made at Open no longer holds
  // and ReadRemaining has to compare with the bound of 10 again.
  hc::test::WriteFileBytes(Path("f"), "0123456789ab");
  try
  {
    file.ReadRemaining();
    ADD_FAILURE() << "read past the bound";
  }
  catch (const FileIO& error)
  {
    EXPECT_EQ(FileIO::ReadError, error.GetKind());
  }
}

TEST_F(FileOnDisk, SizesAndPositionsFitUint64)
{
  hc::test::WriteFileBytes(Path("f"), "0123456789");
  File file(At("f"));
  // The results are stored in named 64-bit types on purpose: the test stops compiling if File's
  // return types no longer convert to them.
  checked_value<uint64_t> size = file.GetSize();
  EXPECT_TRUE(size.IsValid());
  EXPECT_EQ(10u, size.m_val);
  checked_value<uint64_t> closed = file.Tell();
  EXPECT_FALSE(closed.IsValid());
  file.Open(Flags::Read);
  file.Seek(uint64_t{3});
  checked_value<uint64_t> position = file.Tell();
  checked_value<uint64_t> remaining = file.GetRemaining();
  EXPECT_EQ(3u, position.m_val);
  EXPECT_EQ(7u, remaining.m_val);
}

TEST_F(FileOnDisk, SizeOfAnOpenFileLeavesOutBufferedBytes)
{
  File file(At("f"));
  file.Open(Flags::Write);
  file.Write("abc", 3);
  // The size is what the disk holds: the three bytes written still wait in the stream's buffer and
  // count only after Flush.
  EXPECT_EQ(0u, file.GetSize().m_val);
  EXPECT_TRUE(file.Flush());
  EXPECT_EQ(3u, file.GetSize().m_val);
}

TEST_F(FileOnDisk, ReadRemainingRefusesMoreThanAReadCanTake)
{
  const std::string path = Path("sparse");
  int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(descriptor, 0);
  // 5LL << 30 is 5368709120 bytes, more than the 4294967295 a 32-bit count can hold; the LL
  // matters, as the shift would overflow an int. ftruncate sets the length without writing data,
  // so a file system with sparse files spends almost no space on it.
  const bool grown = ::ftruncate(descriptor, (5LL << 30)) == 0;
  ::close(descriptor);
  if (!grown)
    GTEST_SKIP() << "the file system cannot hold a sparse 5 GiB file";
  File file(FilePath(path.c_str()));
  file.Open(Flags::Read);
  try
  {
    file.ReadRemaining();
    ADD_FAILURE() << "no exception";
  }
  catch (const FileIO& error)
  {
    EXPECT_EQ(FileIO::ReadError, error.GetKind());
  }
  // The position is still 0: the refusal comes before any byte is taken from the stream.
  EXPECT_EQ(0u, file.Tell().m_val);
}

TEST_F(FileOnDisk, CopyTakesOverTheOpenStream)
{
  hc::test::WriteFileBytes(Path("f"), "abcdef");
  File source(At("f"));
  source.Open(Flags::Read);
  char bytes[2];
  source.Read(bytes, 2);

  // Copying moves the stream, so two File objects never share one. The position goes along: after
  // "ab" was read through the source, the copy reads "cd", and the source is left closed and
  // without a path.
  File copy(source);
  EXPECT_FALSE(source.IsOpen());
  EXPECT_TRUE(source.GetPath().IsEmpty());
  EXPECT_TRUE(copy.IsOpen());
  copy.Read(bytes, 2);
  EXPECT_EQ("cd", std::string(bytes, 2));
}

TEST_F(FileOnDisk, AssignmentExchangesTheFiles)
{
  hc::test::WriteFileBytes(Path("a"), "A");
  File left(At("a"));
  left.Open(Flags::Read);
  File right(At("b"));
  // Unlike the copy constructor, assignment swaps: left ends up with the closed state and the path
  // "b" that right had before.
  right = left;
  EXPECT_TRUE(right.IsOpen());
  EXPECT_TRUE(right.GetPath() == At("a"));
  EXPECT_FALSE(left.IsOpen());
  EXPECT_TRUE(left.GetPath() == At("b"));
  // Assigning a File to itself must not close its stream.
  right = right;
  EXPECT_TRUE(right.IsOpen());
}

TEST_F(FileOnDisk, SetPathClosesTheStream)
{
  hc::test::WriteFileBytes(Path("a"), "A");
  File file(At("a"));
  file.Open(Flags::Read);
  file.SetPath(At("b"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(file.GetPath() == At("b"));
}

TEST_F(FileOnDisk, Remove)
{
  // The argument decides whether a missing file is an error: false lets it pass, true throws with
  // ENOENT.
  EXPECT_NO_THROW(File(At("missing")).Remove(false));
  try
  {
    File(At("missing")).Remove(true);
    FAIL() << "no exception";
  }
  catch (const FileIO& error)
  {
    EXPECT_EQ(String("Remove failed"), error.GetMessage());
    EXPECT_EQ(FileIO::RemoveError, error.GetKind());
    EXPECT_EQ(ENOENT, error.GetOSError());
  }
  hc::test::WriteFileBytes(Path("f"), "x");
  File file(At("f"));
  file.Open(Flags::Read);
  // Removing through an open File also closes its stream, so the object does not keep the deleted
  // file open.
  file.Remove(true);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(Exists(Path("f")));
}

TEST_F(FileOnDisk, Questions)
{
  hc::test::WriteFileBytes(Path("f"), "x");
  File file(At("f"));
  EXPECT_TRUE(file.Exists());
  EXPECT_TRUE(File::Exists(At("f")));
  EXPECT_TRUE(file.IsReadable());
  EXPECT_TRUE(file.IsWritable());
  EXPECT_EQ(0u, file.GetCreatorCode());
  File missing(At("missing"));
  EXPECT_FALSE(missing.Exists());
  EXPECT_FALSE(missing.IsReadable());
  EXPECT_FALSE(missing.IsWritable());
  EXPECT_FALSE(File::Exists(FilePath()));
}

TEST_F(FileOnDisk, PermissionsAndTimes)
{
  hc::test::WriteFileBytes(Path("f"), "x");
  File file(At("f"));
  file.SetPermissions(0640);
  struct stat info;
  ASSERT_EQ(0, ::stat(Path("f").c_str(), &info));
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(0640u, info.st_mode & 0777);

  Util::FileTimes set;
  // The two times differ, so a mix-up of access and modification time would show.
  set.m_iAccessTime = 1000000000;
  set.m_iModificationTime = 1100000000;
  file.SetTimes(set);
  Util::FileTimes got = file.GetTimes();
  EXPECT_EQ(set.m_iAccessTime, got.m_iAccessTime);
  EXPECT_EQ(set.m_iModificationTime, got.m_iModificationTime);

  File missing(At("missing"));
  struct Case
  {
    std::function<void()> operation;
    const char* message;
  } cases[] = {{[&] { missing.SetPermissions(0600); }, "Error modifying file permissions"},
               {[&] { missing.SetTimes(set); }, "Error setting file time"},
               {[&] { missing.GetTimes(); }, "Error getting file time"}};
  for (const Case& c : cases)
  {
    try
    {
      c.operation();
      ADD_FAILURE() << "no exception for " << c.message;
    }
    catch (const FileIO& error)
    {
      EXPECT_EQ(String(c.message), error.GetMessage());
      EXPECT_EQ(FileIO::UnexpectedError, error.GetKind());
    }
  }
}

TEST_F(FileOnDisk, RenameReplacesAnExistingTarget)
{
  hc::test::WriteFileBytes(Path("from"), "new");
  hc::test::WriteFileBytes(Path("to"), "old");
  File::Rename(At("from"), At("to"));
  EXPECT_FALSE(Exists(Path("from")));
  EXPECT_EQ("new", hc::test::ReadFileBytes(Path("to")));

  // The same call renames folders too.
  ASSERT_EQ(0, ::mkdir(Path("folder").c_str(), 0700));
  File::Rename(At("folder"), At("moved"));
  EXPECT_TRUE(Exists(Path("moved")));

  try
  {
    File::Rename(At("missing"), At("to"));
    FAIL() << "no exception";
  }
  catch (const FileIO& error)
  {
    EXPECT_EQ(String("Rename failed"), error.GetMessage());
    EXPECT_EQ(FileIO::RenameError, error.GetKind());
    EXPECT_EQ(ENOENT, error.GetOSError());
    // Of the two paths in a rename, the exception carries the source; the target must keep its
    // content.
    EXPECT_TRUE(error.GetPath() == At("missing"));
  }
  EXPECT_EQ("new", hc::test::ReadFileBytes(Path("to")));
}

TEST_F(FileOnDisk, MoveToTrash)
{
  // GLib reads the data folder once per process; the freedesktop Trash lives there.
  const std::string dataHome = ::getenv("XDG_DATA_HOME");
  if (std::string(g_get_user_data_dir()) != dataHome)
    GTEST_SKIP() << "GLib already settled on another data folder in this process";

  const std::string home = hc::test::MakeTempSubdir("home");
  // GLib uses the Trash in the data folder for a file on the same device as the home folder, so
  // HOME is pointed at a temporary folder as well.
  hc::test::ScopedEnv homeEnv("HOME", home.c_str());
  hc::test::WriteFileBytes(Path("doomed.txt"), "bye");
  EXPECT_TRUE(File::MoveToTrash(At("doomed.txt")));
  EXPECT_FALSE(Exists(Path("doomed.txt")));
  EXPECT_EQ("bye", hc::test::ReadFileBytes(dataHome + "/Trash/files/doomed.txt"));
  EXPECT_TRUE(Exists(dataHome + "/Trash/info/doomed.txt.trashinfo"));
}

TEST_F(FileOnDisk, MoveToTrashOfNothingDoesNothing)
{
  // Starts as true, so that the first false can only have come from the call.
  bool trashed = true;
  EXPECT_NO_THROW(trashed = File::MoveToTrash(FilePath()));
  EXPECT_FALSE(trashed);
  EXPECT_NO_THROW(trashed = File::MoveToTrash(At("missing")));
  EXPECT_FALSE(trashed);
}

} // namespace
