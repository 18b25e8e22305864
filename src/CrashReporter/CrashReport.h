#pragma once

#include "Util/FilePath.h"
#include "Util/String.h"

#include <cstdint>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace Util {
class NamedFile;
}

// The crash-report file that a crashed host application or plug-in leaves beside its minidump,
// read once at start-up. The file is a sequence of records: a key up to a line feed, the value's
// length in decimal up to a line feed, then exactly that many raw bytes. Keys that begin with
// "BreakpadServerParameterPrefix_" are the values sent to the crash server (stored without the
// prefix); records of length 0 only note their key.
//
// The getters look their key up the way that inserts it: asking for a missing key adds it with a
// null value, which the uploader then sends as an empty field.
class CrashReport
{
public:
  using ParameterMap = std::map<String, String>;

  // The rule for what a report may be: at most kMaxFileBytes bytes and at most kMaxRecords records
  // (every key read counts: repeated keys and records of length 0 too). Reports hold a few dozen short
  // records; the bounds still take values of megabytes and a quarter of a million parameters, and keep
  // what a hostile file can make the reporter hold: each record costs a place in a table and, sent, a
  // part of the form, so in a report of small records it is the count that weighs, not the bytes. A
  // larger file is not read; a file of more records is read up to the first record too many.
  static constexpr unsigned long long kMaxFileBytes = 64ull * 1024 * 1024;
  static constexpr unsigned long kMaxRecords = 250000;

  CrashReport();
  ~CrashReport();

  // True when the whole file was read; false on any file error, or at a record past kMaxRecords (records
  // read before either stay). A report cut short or damaged is read on to its end, so that every byte
  // of the file was read once. The file is opened by its stored text and read only when it is a regular
  // file of at most kMaxFileBytes.
  bool Read(const Util::FilePath& path);
  // The same for a file opened already and not read yet: reads the bytes it held when it was opened.
  bool Read(Util::NamedFile& file);

  String GetProductDisplayName();
  String GetHostProgramDisplayName();
  String GetRefconID();
  String GetLicenseType();
  String GetServerParameter(const String& key);
  String GetParameter(const String& key);

  const ParameterMap& GetServerParameters() const { return m_serverParameters; }
  const ParameterMap& GetParameters() const { return m_parameters; }
  const std::map<String, std::vector<unsigned char>>& GetByteValues() const { return m_byteValues; }

  // The system's reason when a read of the file itself failed (EIO, EAGAIN …): then nothing is known of
  // what the rest of the file holds. 0 when every read came back, also for a report cut short.
  int GetReadError() const { return m_iReadError; }
  // Whether the read stopped at a record past kMaxRecords.
  bool HasTooManyRecords() const { return m_bTooManyRecords; }
  // Whether what was read holds a key that names the crashed product or the crash server
  // ("BreakpadProduct", "BreakpadProductDisplay", "BreakpadURL"), of any value, or one the read broke
  // off in: a file without one is no crash report.
  bool NamesProductOrServer() const { return m_bNamesProductOrServer; }

  // Whether info (a file's, as fstat gives it) is the file this report was read from, under any name.
  bool IsReadFrom(const struct stat& info) const;

  bool HasData() const { return !m_data.empty(); }
  const unsigned char* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
  uint32_t GetDataSize() const { return uint32_t(m_data.size()); }

private:
  std::map<String, std::vector<unsigned char>> m_byteValues;
  ParameterMap m_parameters;
  ParameterMap m_serverParameters;
  std::vector<unsigned char> m_data;
  // The file read, by its device and inode; none before a read.
  dev_t m_fileDevice = 0;
  ino_t m_fileInode = 0;
  int m_iReadError = 0;
  bool m_bTooManyRecords = false;
  bool m_bNamesProductOrServer = false;
};
