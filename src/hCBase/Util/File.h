#pragma once

#include "Util/CheckedValue.h"
#include "Util/FileTimes.h"
#include "Util/Path.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace Util {

// The handle on one file on disk: a path and, while open, a buffered stream. Questions answer false
// or an invalid value; operations that fail throw Util::Exception::FileIO.
// Open goes through Util::NamedFile: a name that holds a FIFO, a device, a socket or a folder is never
// opened (FileIO kind OpenError, OS error EISDIR for a folder, ENXIO for the others), and a reader that
// names a bound refuses a larger file (EFBIG) at Open and in ReadRemaining.
// The system is always handed the path's stored text, the name as it was given: the canonical text
// reads a backslash as a separator and folds ".." without asking the disk, so it can name another item.
class File
{
public:
  struct OpenFlags
  {
    enum : int
    {
      Read = 0x2,
      Write = 0x4,
      ReadWrite = 0x8,
      Append = 0x10,
      Truncate = 0x20,
      Text = 0x40
    };
  };

  File() = default;
  explicit File(const FilePath& path);
  // A File is never duplicated: the copy takes over the other's path and stream and leaves it empty
  // and closed.
  File(File& other);
  File(File&& other) noexcept;
  // Exchanges the contents of the two Files.
  File& operator=(File& other);
  File& operator=(File&& other) noexcept;
  ~File();

  const FilePath& GetPath() const { return m_path; }

  bool Exists() const;
  static bool Exists(const FilePath& path);
  bool IsReadable() const;
  bool IsWritable() const;
  bool IsOpen() const { return m_pStream != nullptr; }
  uint32_t GetCreatorCode() const;
  checked_value<unsigned long long> GetSize() const;
  checked_value<unsigned long long> Tell() const;
  checked_value<unsigned long long> GetRemaining() const;
  bool IsEof() const;
  bool Flush();

  void SetPermissions(int mode);
  void SetTimes(const FileTimes& times);
  void GetTimes(FileTimes& times) const;
  FileTimes GetTimes() const;
  void SetPath(const FilePath& path);

  static const unsigned long long kNoReadBound = ~0ull;

  // Opens with a set of OpenFlags; readBound is the largest file a stream opened for reading only
  // takes.
  void Open(int openFlags, unsigned long long readBound = kNoReadBound);
  void Seek(unsigned long long offset);
  void Close();
  void Remove(bool throwOnFailure);
  void Read(void* buffer, uint32_t count);
  void Write(const void* buffer, uint32_t count);
  std::vector<unsigned char> ReadRemaining();

  // Moves a file or folder; an existing target file is replaced.
  static void Rename(const FilePath& from, const FilePath& to);
  // Moves the item (a link itself, not its target) to the user's Trash; never throws. True when the item
  // reached the Trash; when that fails the item stays where it is.
  static bool MoveToTrash(const FilePath& path);

private:
  void Swap(File& other) noexcept;

  FilePath m_path;
  FILE* m_pStream = nullptr;
  checked_value<int> m_iOpenFlags;
  unsigned long long m_uReadBound = kNoReadBound;
};

} // namespace Util
