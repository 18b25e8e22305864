#pragma once

#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/String.h"

namespace Exception {

// Root of every error the library throws. It deliberately does not derive from std::exception: catch
// clauses name these types. Throw sites complete the object with the place of the throw before
// throwing it by value; HC_THROW does both.
class Base
{
public:
  explicit Base(const String& message);
  virtual ~Base();

  // Diagnostic text: the message and the throw site.
  virtual String Describe() const;

  // Completion by the throw site.
  void SetFile(const String& file) { m_sFile = file; }
  void SetLine(int line) { m_nLine = line; }
  void SetCode(int code) { m_nCode = code; }
  void SetThrowSite(const String& file, int line, int code);

  const String& GetMessage() const { return m_sMessage; }
  const String& GetFile() const { return m_sFile; }
  int GetLine() const { return m_nLine; }
  int GetCode() const { return m_nCode; }

private:
  String m_sMessage;
  String m_sFile;
  int m_nLine = -1;
  int m_nCode = -1;
};

// Completes an exception with its throw site (code 0) and throws it.
template <class E>
[[noreturn]] void Throw(E exception, const char* file, int line)
{
  exception.SetThrowSite(String(file), line, 0);
  throw exception;
}

} // namespace Exception

// Builds an exception of the given type from the remaining arguments and throws it from here.
#define HC_THROW(Type, ...) ::Exception::Throw(Type(__VA_ARGS__), __FILE__, __LINE__)

namespace Util {
namespace Exception {

// Inside namespace Util, "Exception::" names this namespace; the alias keeps "Exception::Base"
// meaning the root there too.
using Base = ::Exception::Base;

class FileIO : public ::Exception::Base
{
public:
  enum Kind
  {
    FileNotFound = 0,
    OpenError = 1,
    ReadError = 2,
    WriteError = 3,
    CloseError = 4,
    RemoveError = 5,
    RenameError = 6,
    UnexpectedError = 7
  };

  FileIO(const String& message, const Util::FilePath& path, int kind, int osError);
  FileIO(const String& message, const Util::FolderPath& folder, int kind, int osError);
  // An error that concerns no path; its kind is UnexpectedError.
  FileIO(const String& message, int osError);
  ~FileIO() override;

  String Describe() const override;
  String KindToString() const;
  static String KindToString(int kind);

  const Util::FilePath& GetPath() const { return m_path; }
  const Util::FolderPath& GetFolder() const { return m_folder; }
  int GetKind() const { return m_nKind; }
  int GetOSError() const { return m_nOSError; }

private:
  Util::FilePath m_path;
  Util::FolderPath m_folder;
  int m_nKind;
  int m_nOSError;
};

// Every failure of a binary data stream.
class DataStreamIO : public ::Exception::Base
{
public:
  explicit DataStreamIO(const String& message);
  ~DataStreamIO() override;

  String Describe() const override;
};

// Thrown by the handlers of the streaming XML reader to abandon a parse. The message is
// "xml parse error: <detail> at %2:%3"; no throw site is recorded.
class XMLReader : public ::Exception::Base
{
public:
  explicit XMLReader(const String& detail);
  ~XMLReader() override;
};

} // namespace Exception
} // namespace Util
