#include "CrashReporter/CrashReport.h"

#include "Util/Exception.h"
#include "Util/NamedFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kServerParameterPrefix = "BreakpadServerParameterPrefix_";
const uint32_t kServerParameterPrefixLength = 30;

// A String of exactly these bytes, zero bytes included.
String BytesToString(const std::string& bytes)
{
  // A large report holds hundreds of thousands of keys: one allocation for each, unless a key holds a
  // zero byte.
  if (std::memchr(bytes.data(), 0, bytes.size()) == nullptr)
    return String(bytes.data(), uint32_t(bytes.size()));
  String text("");
  if (!bytes.empty())
    std::memcpy(text.MakeWritable(uint32_t(bytes.size() - 1)), bytes.data(), bytes.size());
  return text;
}

// Why a read failed, for the record: the file was opened by a name no longer at hand.
[[noreturn]] void ThrowReadError(const String& message)
{
  HC_THROW(Util::Exception::FileIO, message, Util::FilePath(), Util::Exception::FileIO::ReadError, 0);
}

// The report file read in blocks. Asking the file for its size and position before every byte cost a
// system call or two per byte, which kept a large report busy for minutes before any window showed.
class BlockReader
{
public:
  // The file's size was taken once, when it was opened.
  explicit BlockReader(Util::NamedFile& file)
    : m_file(file)
    , m_uFileLeft(file.GetSize())
  {
  }

  // The bytes up to the next line feed (or the end of the file); line feeds before the first byte are
  // skipped, so blank lines between records do no harm. Null when the file ended first.
  String ReadLine()
  {
    std::string bytes;
    for (;;)
    {
      if (m_uNext == m_block.size() && !Refill())
        break;
      const char* const data = m_block.data();
      const char* begin = data + m_uNext;
      const char* const end = data + m_block.size();
      if (bytes.empty())
      {
        while (begin != end && *begin == '\n')
          ++begin;
        m_uNext = size_t(begin - data);
        if (begin == end)
          continue;
      }
      const char* const feed = static_cast<const char*>(std::memchr(begin, '\n', size_t(end - begin)));
      bytes.append(begin, feed != nullptr ? feed : end);
      m_uNext = size_t((feed != nullptr ? feed + 1 : end) - data);
      if (feed != nullptr)
        break;
    }
    return bytes.empty() ? String() : BytesToString(bytes);
  }

  // The value of a record: its bytes up to the first zero byte. Only those are kept: the rest is read
  // past through the block, so no length reserves memory that the file does not fill.
  String ReadValue(uint32_t length)
  {
    // A length larger than the rest of the file is a damaged record.
    const unsigned long long remaining = (m_block.size() - m_uNext) + m_uFileLeft;
    if (remaining < length)
      ThrowReadError(String("Attempt to read %1 bytes, only %2 bytes left").Arg(length).Arg(remaining));
    // Set aside whole, the value is copied once; what a zero byte leaves unused is never touched.
    std::string kept;
    kept.reserve(length);
    bool ended = false;
    for (uint32_t left = length; left > 0;)
    {
      if (m_uNext == m_block.size() && !Refill())
        ThrowReadError(String("Attempt to read %1 bytes failed").Arg(left));
      const size_t take = std::min<size_t>(left, m_block.size() - m_uNext);
      const char* const begin = m_block.data() + m_uNext;
      if (!ended)
      {
        const char* const zero = static_cast<const char*>(std::memchr(begin, 0, take));
        kept.append(begin, zero != nullptr ? zero : begin + take);
        ended = zero != nullptr;
      }
      m_uNext += take;
      left -= uint32_t(take);
    }
    return String(kept.data(), uint32_t(kept.size()));
  }

  // The system's reason when a read of the file failed; 0 when none did (a file that ended early is cut
  // short, not unread).
  int GetReadError() const { return m_iReadError; }

private:
  static constexpr unsigned long long kBlockBytes = 64 * 1024;

  // False at the end of the file. A file that shrinks meanwhile makes the read fail.
  bool Refill()
  {
    if (m_uFileLeft == 0)
      return false;
    m_block.resize(size_t(std::min(m_uFileLeft, kBlockBytes)));
    m_uNext = 0;
    if (!m_file.Read(m_block.data(), m_block.size()))
    {
      m_iReadError = m_file.GetError();
      ThrowReadError(String("Attempt to read %1 bytes failed").Arg(uint32_t(m_block.size())));
    }
    m_uFileLeft -= m_block.size();
    return true;
  }

  Util::NamedFile& m_file;
  // Bytes of the file not yet read into the block or a value.
  unsigned long long m_uFileLeft;
  std::vector<char> m_block;
  size_t m_uNext = 0;
  int m_iReadError = 0;
};

} // namespace

CrashReport::CrashReport() = default;

CrashReport::~CrashReport() = default;

bool CrashReport::Read(const Util::FilePath& path)
{
  Util::NamedFile file = Util::NamedFile::OpenToRead(path.GetStoredString(), kMaxFileBytes);
  return Read(file);
}

bool CrashReport::Read(Util::NamedFile& file)
{
  if (!file.IsOpen())
    return false;
  m_fileDevice = file.GetInfo().st_dev;
  m_fileInode = file.GetInfo().st_ino;
  m_iReadError = 0;
  BlockReader reader(file);
  try
  {
    for (unsigned long records = 0;; ++records)
    {
      const String key = reader.ReadLine();
      if (key.IsEmpty())
        return true;
      if (records == kMaxRecords)
      {
        m_bTooManyRecords = true;
        return false;
      }
      // Judged on the key alone: a report cut short in the very value still named them.
      m_bNamesProductOrServer = m_bNamesProductOrServer || key == "BreakpadProduct" ||
                                key == "BreakpadProductDisplay" || key == "BreakpadURL";
      const checked_value<unsigned int> length = reader.ReadLine().ToUInt(10);
      const String value = length.GetValueOr(0) > 0 ? reader.ReadValue(length.GetValue()) : String();

      if (key.StartsWith(kServerParameterPrefix))
      {
        if (!value.IsNull())
        {
          const String name = key.Length() > kServerParameterPrefixLength ? key.Mid(kServerParameterPrefixLength)
                                                                          : String("");
          m_serverParameters[name] = value;
        }
      }
      else if (!value.IsNull())
      {
        m_parameters[key] = value;
      }
      else
      {
        m_byteValues[key] = std::vector<unsigned char>();
      }
    }
  }
  catch (const Util::Exception::FileIO&)
  {
    m_iReadError = reader.GetReadError();
    // A report cut short or damaged is removed as unreadable, and only as the bytes that were read: the
    // rest of the file is read too, so that those are the whole file.
    if (m_iReadError == 0 && !file.ReadOnToItsSize())
      m_iReadError = file.GetError();
    return false;
  }
}

bool CrashReport::IsReadFrom(const struct stat& info) const
{
  return m_fileInode != 0 && info.st_dev == m_fileDevice && info.st_ino == m_fileInode;
}

String CrashReport::GetProductDisplayName()
{
  const String display = GetParameter("BreakpadProductDisplay");
  if (!display.IsEmpty())
    return display;
  return GetParameter("BreakpadProduct");
}

String CrashReport::GetHostProgramDisplayName()
{
  return GetParameter("HostProgramDisplayName");
}

String CrashReport::GetRefconID()
{
  return GetServerParameter("REFCON_ID");
}

String CrashReport::GetLicenseType()
{
  return GetServerParameter("LICENSE_TYPE");
}

String CrashReport::GetServerParameter(const String& key)
{
  return m_serverParameters[key];
}

String CrashReport::GetParameter(const String& key)
{
  return m_parameters[key];
}
