#pragma once

#include "Util/DataStream.h"
#include "Util/Path.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Util {

class File;

// A DataStream over a file on disk: every operation is one call on the owned Util::File, at the file's
// own position. The file's errors come out as Util::Exception::DataStreamIO.
class FileStream : public DataStream
{
public:
  // Opens the file with a set of Util::File::OpenFlags; throws DataStreamIO when it cannot.
  FileStream(const FilePath& path, int openFlags);
  ~FileStream() override;

  // Closes the file for good: later reads, writes and seeks fail.
  void Close();

  int GetByteOrder() const override { return m_iByteOrder; }
  void SetByteOrder(int mode) override { m_iByteOrder = mode; }
  bool GetWriteStringLength() const override { return m_bWriteStringLength; }
  void SetWriteStringLength(bool flag) override { m_bWriteStringLength = flag; }

  DataStream& ExtractBool(bool& value) override;
  DataStream& ExtractChar(char& value) override;
  DataStream& ExtractInt8(signed char& value) override;
  DataStream& ExtractUInt8(unsigned char& value) override;
  DataStream& ExtractInt16(short& value) override;
  DataStream& ExtractUInt16(unsigned short& value) override;
  DataStream& ExtractInt32(int& value) override;
  DataStream& ExtractUInt32(unsigned int& value) override;
  DataStream& ExtractInt64(long long& value) override;
  DataStream& ExtractUInt64(unsigned long long& value) override;
  DataStream& ExtractLong(long& value) override;
  DataStream& ExtractULong(unsigned long& value) override;
  DataStream& ExtractFloat(float& value) override;
  DataStream& ExtractDouble(double& value) override;
  DataStream& ExtractString(String& value) override;
  DataStream& ExtractBytes(std::vector<unsigned char>& bytes) override;
  void Read(uint32_t count, void* buffer) override;

  DataStream& InsertBool(bool value) override;
  DataStream& InsertChar(char value) override;
  DataStream& InsertInt8(signed char value) override;
  DataStream& InsertUInt8(unsigned char value) override;
  DataStream& InsertInt16(short value) override;
  DataStream& InsertUInt16(unsigned short value) override;
  DataStream& InsertInt32(int value) override;
  DataStream& InsertUInt32(unsigned int value) override;
  DataStream& InsertInt64(long long value) override;
  DataStream& InsertUInt64(unsigned long long value) override;
  DataStream& InsertLong(long value) override;
  DataStream& InsertULong(unsigned long value) override;
  DataStream& InsertFloat(float value) override;
  DataStream& InsertDouble(double value) override;
  DataStream& InsertString(const String& value) override;
  DataStream& InsertBytes(const std::vector<unsigned char>& bytes) override;
  void Write(uint32_t count, const void* buffer) override;

  // True only once a read has run into the end of the file.
  bool AtEnd() const override;
  uint32_t GetPosition() const override;
  uint32_t GetSize() const override;
  uint32_t GetRemaining() const override;
  void SetPosition(unsigned long long position) override;

private:
  template <typename T> void ExtractValue(T& value);
  template <typename T> void InsertValue(T value);

  std::unique_ptr<File> m_pFile;
  int m_iByteOrder = Native;
  bool m_bWriteStringLength = true;
};

} // namespace Util
