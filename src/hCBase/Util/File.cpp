/*
 * Reads and writes one disk file through a C stream that File owns. Open turns the flags into a
 * NamedFile call and a stdio mode, and Close ends the stream; Read, Write and Seek throw FileIO
 * when no stream is open. Existence, permission and time methods work on the stored path instead
 * and need no open file. Move, copy and assignment all swap members, so a stream has one owner at
 * a time. ReadRemaining combines GetSize, Tell and Read and keeps to the bound given to Open.
 */
#include "Util/File.h"
#include "Util/Exception.h"
#include "Util/NamedFile.h"
#include "Util/PathText.h"

#include <gio/gio.h>

#include <cerrno>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace Util {

using Util::Exception::FileIO;

namespace {

// The OS error a refused open reports: the system's own, or the nearest one for what the primitive
// refused without asking the system.
int OpenErrorOf(const NamedFile& file)
{
  switch (file.GetState())
  {
  case NamedFile::State::NotAFile:
    return S_ISDIR(file.GetType()) ? EISDIR : ENXIO;
  case NamedFile::State::TooLarge:
    return EFBIG;
  default:
    return file.GetError();
  }
}

} // namespace

File::File(const FilePath& path) : m_path(path)
{
}

// Takes the stream away from other, which is left with the members this object was just built
// with.
File::File(File& other)
{
  Swap(other);
}

File::File(File&& other) noexcept
{
  Swap(other);
}

// The two files trade places: a stream that was open here now belongs to other and closes with it.
File& File::operator=(File& other)
{
  if (this != &other)
    Swap(other);
  return *this;
}

File& File::operator=(File&& other) noexcept
{
  if (this != &other)
    Swap(other);
  return *this;
}

File::~File()
{
  // An exception leaving a destructor would end the program, so a failed close goes unreported
  // here; call Close first to learn of it.
  try
  {
    Close();
  }
  catch (const FileIO&)
  {
  }
}

// Each data member must be listed here, since moves and assignments carry over nothing else.
void File::Swap(File& other) noexcept
{
  std::swap(m_path, other.m_path);
  std::swap(m_pStream, other.m_pStream);
  std::swap(m_iOpenFlags, other.m_iOpenFlags);
  std::swap(m_uReadBound, other.m_uReadBound);
}

bool File::Exists() const
{
  return ::access(m_path.GetStoredString().c_str(), F_OK) == 0;
}

bool File::Exists(const FilePath& path)
{
  return ::access(path.GetStoredString().c_str(), F_OK) == 0;
}

bool File::IsReadable() const
{
  return ::access(m_path.GetStoredString().c_str(), R_OK) == 0;
}

bool File::IsWritable() const
{
  return ::access(m_path.GetStoredString().c_str(), W_OK) == 0;
}

uint32_t File::GetCreatorCode() const
{
  // Files here carry no creator code.
  return 0;
}

checked_value<unsigned long long> File::GetSize() const
{
  if (m_path.IsEmpty())
    return checked_value<unsigned long long>();
  struct stat info;
  // An open stream is measured by its descriptor, which still finds the file after a rename; bytes
  // waiting in the stream's write buffer are not counted until a flush.
  int result = m_pStream != nullptr ? ::fstat(::fileno(m_pStream), &info)
                                     : ::stat(m_path.GetStoredString().c_str(), &info);
  if (result != 0)
    return checked_value<unsigned long long>();
  return static_cast<unsigned long long>(info.st_size);
}

checked_value<unsigned long long> File::Tell() const
{
  if (m_pStream == nullptr)
    return checked_value<unsigned long long>();
  off_t position = ::ftello(m_pStream);
  if (position < 0)
    return checked_value<unsigned long long>();
  return static_cast<unsigned long long>(position);
}

checked_value<unsigned long long> File::GetRemaining() const
{
  if (m_path.IsEmpty() || m_pStream == nullptr)
    return checked_value<unsigned long long>();
  checked_value<unsigned long long> size = GetSize();
  checked_value<unsigned long long> position = Tell();
  if (!size.IsValid() || !position.IsValid())
    return checked_value<unsigned long long>();
  // A seek may pass the end: position 120 in a file of 100 bytes gives 0 instead of a wrapped
  // difference.
  return position.m_val > size.m_val ? 0ull : size.m_val - position.m_val;
}

bool File::IsEof() const
{
  // The flag rises only once a read has run into the end, so it is still false right after the
  // last byte was read exactly.
  return m_pStream != nullptr && ::feof(m_pStream) != 0;
}

bool File::Flush()
{
  return m_pStream != nullptr && ::fflush(m_pStream) == 0;
}

void File::SetPermissions(int mode)
{
  if (::chmod(m_path.GetStoredString().c_str(), static_cast<mode_t>(mode)) != 0)
    HC_THROW(FileIO, "Error modifying file permissions", m_path, FileIO::UnexpectedError, 0);
}

void File::SetTimes(const FileTimes& times)
{
  if (!PathText::WriteTimes(m_path.GetStoredString(), times))
    HC_THROW(FileIO, "Error setting file time", m_path, FileIO::UnexpectedError, 0);
}

void File::GetTimes(FileTimes& times) const
{
  if (!PathText::ReadTimes(m_path.GetStoredString(), times))
    HC_THROW(FileIO, "Error getting file time", m_path, FileIO::UnexpectedError, 0);
}

FileTimes File::GetTimes() const
{
  FileTimes times;
  GetTimes(times);
  return times;
}

// The old stream belongs to the old path, so it is closed first; a failure of that close does not
// stop the change.
void File::SetPath(const FilePath& path)
{
  try
  {
    Close();
  }
  catch (const FileIO&)
  {
  }
  m_path = path;
}

void File::Open(int flags, unsigned long long readBound)
{
  // A failed close of the previous stream throws here, before the new file is touched.
  Close();

  bool read = (flags & (OpenFlags::Read | OpenFlags::ReadWrite)) != 0;
  // Append implies writing, so Read with Append gives both and leads to "a+" below, unless
  // Truncate is also set, which is tested earlier.
  bool write = (flags & (OpenFlags::Write | OpenFlags::ReadWrite | OpenFlags::Append)) != 0;
  if (!read && !write)
    read = true;

  const String text = m_path.GetStoredString();
  using Writing = NamedFile::Writing;
  std::string mode;
  NamedFile file;
  // Emptied after it is opened: the primitive's writer that reads too never empties its file.
  bool empty = false;
  if (read && !write)
  {
    mode = "r";
    file = NamedFile::OpenToRead(text, readBound);
  }
  else if (!read)
  {
    const bool append = (flags & OpenFlags::Append) != 0;
    mode = append ? "a" : "w";
    file = NamedFile::OpenToWrite(text, append ? Writing::Append : Writing::Replace);
  }
  else if ((flags & OpenFlags::Truncate) != 0)
  {
    mode = "w+";
    file = NamedFile::OpenToWrite(text, Writing::Update);
    empty = true;
  }
  else if ((flags & OpenFlags::Append) != 0)
  {
    // The stream sets O_APPEND on the descriptor itself.
    mode = "a+";
    file = NamedFile::OpenToWrite(text, Writing::Update);
  }
  else
  {
    // Without Read the file must be kept: created when missing, never emptied.
    mode = "r+";
    file = (flags & OpenFlags::Read) != 0 ? NamedFile::OpenToChange(text) : NamedFile::OpenToWrite(text, Writing::Update);
  }
  mode += (flags & OpenFlags::Text) != 0 ? "t" : "b";

  if (file.IsOpen() && empty && ::ftruncate(file.GetDescriptor(), 0) != 0)
    HC_THROW(FileIO, "Error opening file", m_path, FileIO::OpenError, errno);
  if (!file.IsOpen())
    HC_THROW(FileIO, "Error opening file", m_path, FileIO::OpenError, OpenErrorOf(file));
  FILE* stream = file.ReleaseStream(mode.c_str());
  if (stream == nullptr)
    HC_THROW(FileIO, "Error opening file", m_path, FileIO::OpenError, file.GetError());
  // Stored only after the last step that can fail, so a throw above leaves this object closed.
  m_pStream = stream;
  m_iOpenFlags = flags;
  m_uReadBound = readBound;
}

void File::Seek(unsigned long long offset)
{
  if (m_pStream == nullptr)
    HC_THROW(FileIO, String("Attempt to seek to %1 when not open").Arg(offset), m_path, FileIO::UnexpectedError, 0);
  // A larger offset would turn negative in the cast to off_t.
  if (offset > static_cast<unsigned long long>(std::numeric_limits<off_t>::max()))
    HC_THROW(FileIO, String("Seek to %1 failed").Arg(offset), m_path, FileIO::UnexpectedError, EINVAL);
  if (::fseeko(m_pStream, static_cast<off_t>(offset), SEEK_SET) != 0)
  {
    int error = errno;
    HC_THROW(FileIO, String("Seek to %1 failed").Arg(offset), m_path, FileIO::UnexpectedError, error);
  }
}

void File::Close()
{
  if (m_pStream == nullptr)
    return;
  FILE* stream = m_pStream;
  // Cleared before fclose because the stream is gone even when fclose fails; a second Close, such
  // as the destructor's, then does nothing.
  m_pStream = nullptr;
  m_iOpenFlags = checked_value<int>();
  if (::fclose(stream) != 0)
  {
    int error = errno;
    HC_THROW(FileIO, "Close failed", m_path, FileIO::CloseError, error);
  }
}

void File::Remove(bool throwOnFailure)
{
  // throwOnFailure covers only the removal; a failed close throws in either case, and the file
  // then stays.
  Close();
  if (::remove(m_path.GetStoredString().c_str()) != 0 && throwOnFailure)
  {
    int error = errno;
    HC_THROW(FileIO, "Remove failed", m_path, FileIO::RemoveError, error);
  }
}

void File::Read(void* buffer, uint32_t count)
{
  if (count == 0 || buffer == nullptr)
    return;
  if (m_pStream == nullptr)
    HC_THROW(FileIO, String("Attempt to read %1 bytes when not open").Arg(count), m_path, FileIO::ReadError, 0);

  // Reaching the end of the file sets no errno, so a 0 in the exception tells a short file from a
  // read error.
  errno = 0;
  unsigned int arrived;
  if (m_iOpenFlags.IsValid() && (m_iOpenFlags.m_val & OpenFlags::Text) != 0)
  {
    // A text stream may translate line ends, so what was consumed is measured by the position.
    off_t before = ::ftello(m_pStream);
    ::fread(buffer, 1, count, m_pStream);
    off_t after = ::ftello(m_pStream);
    // A position that ftello cannot give counts as 0. Going from 100 to 150 means 50 bytes
    // arrived.
    arrived = static_cast<unsigned int>((after < 0 ? 0 : after) - (before < 0 ? 0 : before));
  }
  else
  {
    arrived = static_cast<unsigned int>(::fread(buffer, 1, count, m_pStream));
  }
  if (arrived != count)
  {
    int error = errno;
    HC_THROW(FileIO, String("Attempt to read %1 bytes, only read %2 bytes").Arg(count).Arg(arrived), m_path,
             FileIO::ReadError, error);
  }
}

void File::Write(const void* buffer, uint32_t count)
{
  if (count == 0 || buffer == nullptr)
    return;
  if (m_pStream == nullptr)
    HC_THROW(FileIO, String("Attempt to write %1 bytes when not open").Arg(count), m_path, FileIO::WriteError, 0);
  errno = 0;
  unsigned int written = static_cast<unsigned int>(::fwrite(buffer, 1, count, m_pStream));
  // A full count means the stream took the bytes; they may still sit in its buffer, so a disk
  // error can also surface in Flush or Close.
  if (written != count)
  {
    int error = errno;
    HC_THROW(FileIO, String("Attempt to write %1 bytes, only wrote %2 bytes").Arg(count).Arg(written), m_path,
             FileIO::WriteError, error);
  }
}

std::vector<unsigned char> File::ReadRemaining()
{
  checked_value<unsigned long long> size =
    m_path.IsEmpty() || m_pStream == nullptr ? checked_value<unsigned long long>() : GetSize();
  checked_value<unsigned long long> position = Tell();
  if (!size.IsValid() || !position.IsValid())
    HC_THROW(FileIO, "Could not get the number of bytes remaining", m_path, FileIO::ReadError, 0);
  // Also covers a position past the end, which would wrap the subtraction below.
  if (position.m_val >= size.m_val)
    return std::vector<unsigned char>();
  unsigned long long remaining = size.m_val - position.m_val;
  // The bound applies to what is left and not to the whole file: at position 40 of 100 bytes, 60
  // are compared with it. EFBIG marks this refusal, while the 32-bit one below carries 0.
  if (remaining > m_uReadBound)
    HC_THROW(FileIO, String("Too many bytes remaining to read: %1").Arg(remaining), m_path, FileIO::ReadError, EFBIG);
  // Reads take 32-bit counts; a larger remainder is refused rather than cut short.
  if (remaining > std::numeric_limits<uint32_t>::max())
    HC_THROW(FileIO, String("Too many bytes remaining to read: %1").Arg(remaining), m_path, FileIO::ReadError, 0);
  std::vector<unsigned char> bytes(static_cast<size_t>(remaining), 0);
  Read(bytes.data(), static_cast<uint32_t>(remaining));
  return bytes;
}

// Both paths must be on one file system: rename does not copy, and the exception then carries
// EXDEV.
void File::Rename(const FilePath& from, const FilePath& to)
{
  // rename() replaces an existing target in one step, so the target path never goes missing.
  if (::rename(from.GetStoredString().c_str(), to.GetStoredString().c_str()) != 0)
  {
    int error = errno;
    HC_THROW(FileIO, "Rename failed", from, FileIO::RenameError, error);
  }
}

bool File::MoveToTrash(const FilePath& path)
{
  if (path.IsEmpty())
    return false;
  GFile* file = g_file_new_for_path(path.GetStoredString().c_str());
  if (file == nullptr)
    return false;
  GError* error = nullptr;
  // A failure is reported only as false; GLib's error object belongs to the caller and is freed
  // below.
  bool trashed = g_file_trash(file, nullptr, &error) != FALSE;
  if (error != nullptr)
    g_error_free(error);
  g_object_unref(file);
  return trashed;
}

} // namespace Util
