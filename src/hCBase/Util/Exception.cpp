/*
 * Builds the text that diagnostics show for a thrown error. Base holds the message and the throw
 * site, and its Describe writes both; FileIO and DataStreamIO call that first and append their own
 * part. The throw site is filled in after construction, so a description taken earlier shows an
 * empty file and line -1.
 */
#include "Util/Exception.h"

namespace Exception {

Base::Base(const String& message)
  : m_sMessage(message)
{
}

Base::~Base() = default;

void Base::SetThrowSite(const String& file, int line, int code)
{
  m_sFile = file;
  m_nLine = line;
  m_nCode = code;
}

String Base::Describe() const
{
  String text("Base:\n\t");
  text.Append(m_sMessage);
  text.Append(String("\n\t"));
  // The last number has always been 0: the code is not part of the description.
  text.Append(String("%1 (%2): Thrown, GetLastError(): %3\n").Arg(m_sFile).Arg(m_nLine, 10).Arg(0, 10));
  return text;
}

} // namespace Exception

namespace Util {
namespace Exception {

FileIO::FileIO(const String& message, const Util::FilePath& path, int kind, int osError)
  : ::Exception::Base(message)
  , m_path(path)
  , m_nKind(kind)
  , m_nOSError(osError)
{
}

FileIO::FileIO(const String& message, const Util::FolderPath& folder, int kind, int osError)
  : ::Exception::Base(message)
  , m_folder(folder)
  , m_nKind(kind)
  , m_nOSError(osError)
{
}

FileIO::FileIO(const String& message, int osError)
  : ::Exception::Base(message)
  , m_nKind(UnexpectedError)
  , m_nOSError(osError)
{
}

FileIO::~FileIO() = default;

String FileIO::KindToString(int kind)
{
  // The kind arrives as a plain int, so a value outside the enum is possible and ends in the
  // default text.
  switch (kind)
  {
  case FileNotFound:
    return String("File not found");
  case OpenError:
    return String("Open error");
  case ReadError:
    return String("Read error");
  case WriteError:
    return String("Write error");
  case CloseError:
    return String("Close error");
  case RemoveError:
    return String("Remove error");
  case RenameError:
    return String("Rename error");
  case UnexpectedError:
    return String("Unexpected error");
  default:
    return String(" Unknown error");
  }
}

String FileIO::KindToString() const
{
  return KindToString(m_nKind);
}

String FileIO::Describe() const
{
  String text = ::Exception::Base::Describe();
  text.Append(String("\nFileIO:\n"));
  // The constructors set at most one of the two paths. A folder that is not empty is shown;
  // otherwise the file path is, which stays at its default for an error that concerns no path.
  if (!m_folder.GetStoredString().IsEmpty())
    text.Append(m_folder.GetStoredString());
  else
    text.Append(m_path.GetStoredString());
  text.Append(String(": "));
  text.Append(KindToString());
  return text;
}

DataStreamIO::DataStreamIO(const String& message)
  : ::Exception::Base(message)
{
}

DataStreamIO::~DataStreamIO() = default;

String DataStreamIO::Describe() const
{
  // The base text already ends in a line break, so the added one leaves a blank line before the
  // type name.
  String text = ::Exception::Base::Describe();
  text.Append(String("\nDataStreamIO\n"));
  return text;
}

XMLReader::XMLReader(const String& detail)
  : ::Exception::Base(String("xml parse error: %1 at %2:%3").Arg(detail))
{
}

XMLReader::~XMLReader() = default;

} // namespace Exception
} // namespace Util
