#include "CrashReporter/CrashReport.h"

#include "Util/Exception.h"
#include "Util/File.h"

#include <cstring>
#include <string>

namespace {

const char* const kServerParameterPrefix = "BreakpadServerParameterPrefix_";
const uint32_t kServerParameterPrefixLength = 30;

// A String of exactly these bytes, zero bytes included.
String BytesToString(const std::string& bytes)
{
  String text("");
  if (!bytes.empty())
    std::memcpy(text.MakeWritable(uint32_t(bytes.size() - 1)), bytes.data(), bytes.size());
  return text;
}

// The bytes up to the next line feed (or the end of the file); line feeds before the first byte are
// skipped, so blank lines between records do no harm. Null when the file ended first.
String ReadLine(Util::File& file)
{
  std::string bytes;
  for (;;)
  {
    const checked_value<unsigned long long> remaining = file.GetRemaining();
    if (!remaining.IsValid() || remaining.GetValue() == 0)
      break;
    char byte = 0;
    file.Read(&byte, 1);
    if (byte == '\n')
    {
      if (!bytes.empty())
        break;
      continue;
    }
    bytes += byte;
  }
  return bytes.empty() ? String() : BytesToString(bytes);
}

// The value of a record: its bytes up to the first zero byte.
String ReadValue(Util::File& file, const Util::FilePath& path, uint32_t length)
{
  // A length larger than the rest of the file is a damaged record: refuse it before reserving
  // memory for it, so that no length can exhaust memory.
  const checked_value<unsigned long long> remaining = file.GetRemaining();
  if (!remaining.IsValid() || remaining.GetValue() < length)
  {
    HC_THROW(Util::Exception::FileIO,
             String("Attempt to read %1 bytes, only %2 bytes left").Arg(length).Arg(remaining.GetValueOr(0)), path,
             Util::Exception::FileIO::ReadError, 0);
  }
  std::vector<char> bytes(length);
  file.Read(bytes.data(), length);
  return String(bytes.data(), length);
}

} // namespace

CrashReport::CrashReport() = default;

CrashReport::~CrashReport() = default;

bool CrashReport::Read(const Util::FilePath& path)
{
  try
  {
    Util::File file(path);
    file.Open(Util::File::OpenFlags::Read);
    for (;;)
    {
      const String key = ReadLine(file);
      if (key.IsEmpty())
        return true;
      const checked_value<unsigned int> length = ReadLine(file).ToUInt(10);
      const String value =
        length.GetValueOr(0) > 0 ? ReadValue(file, path, length.GetValue()) : String();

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
    return false;
  }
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
