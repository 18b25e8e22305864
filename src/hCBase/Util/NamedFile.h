#pragma once

#include "Util/ByteDigest.h"
#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace Util {

// The one way this program opens a file by its name, for reading or for writing. Whatever the name
// holds is first looked at without being opened (O_PATH): a FIFO, a device, a socket or a folder is
// refused there, so no FIFO's writer ever sees a reader, no serial line sees its DTR rise and nothing
// waits. A regular file is then opened through the very descriptor that was judged, never by the name
// again, so a name swapped meanwhile cannot pass another item off as the file that was looked at.
// Every open is non-blocking, never makes a terminal the program's own, and closes on exec. The
// descriptor stays non-blocking too: a regular file whose read would wait for more to come (the
// kernel's log, a file of a user-space file system) fails that read, Refused, rather than hold the
// reader, whoever reads the descriptor (a stdio stream, libpng, a mapping).
//
// A reader names the largest file it takes: a larger one is refused with a reason, not read.
//
// In a program that made PrepareProcessStart its first call (Util/ProcessStart.h), a write past the
// process's file-size limit fails (EFBIG, "File too large") as one to a full disk does, and one to a
// pipe or socket whose reader has gone fails (EPIPE), instead of ending it with SIGXFSZ or SIGPIPE.
class NamedFile : private noncopyable
{
public:
  enum class State
  {
    Closed,   // never opened, or handed over
    Open,     // a regular file (directly or through a symbolic link), open as asked
    Missing,  // nothing by that name: a folder on the way is missing, or the name cannot name a file
              // (empty, holding a zero byte, longer than the system allows)
    NotAFile, // a folder, FIFO, device or socket: refused without being opened
    TooLarge, // larger than the reader's bound: not read
    Refused   // there, but the system would not open, read or write it (permissions, I/O, a loop of links)
  };

  // How a writer opens its file. Each but CreateNew makes a missing file with the mode given (less
  // the process's mask); none of them opens an existing name that is not a regular file.
  enum class Writing
  {
    Replace,  // written from the start, emptied first
    Append,   // every write lands at the end
    Update,   // read and written in place, never emptied
    UpdateOwn, // as Update, but a symbolic link under the name is refused, not followed: a file of the
               // program's own that only a link someone put there could lead elsewhere (a lock file)
    CreateNew // made now; an existing name of any kind, a dangling link included, is refused
  };

  static const unsigned long long kNoBound = ~0ull;

  NamedFile() = default;
  NamedFile(NamedFile&& other) noexcept;
  NamedFile& operator=(NamedFile&& other) noexcept;
  ~NamedFile();

  // Opens an existing regular file for reading; larger than bound bytes, it is TooLarge and closed.
  static NamedFile OpenToRead(const String& name, unsigned long long bound);
  // Opens an existing regular file for reading and writing, in place.
  static NamedFile OpenToChange(const String& name);
  static NamedFile OpenToWrite(const String& name, Writing how, mode_t creationMode = 0666);
  // Opens, or makes with mode, the regular file name (one name, no folders) inside the folder held open
  // by folder, for reading and writing in place, as Writing::UpdateOwn does: a link under the name is
  // refused, not followed, and nothing but a regular file is opened. Reached relative to the folder's
  // descriptor, so that the folder judged is the folder used, it needs no /proc.
  static NamedFile OpenOwnIn(int folder, const String& name, mode_t mode = 0600);
  // Makes a new file from a name ending in "XXXXXX", which become letters no other file there has;
  // the name is changed to the one made.
  static NamedFile CreateUnique(String& nameTemplate, mode_t mode = 0600);

  // Reads a whole regular file of at most bound bytes into bytes (emptied otherwise). The state tells
  // what stopped it; reason, when given, receives DescribeProblem's sentence.
  static State ReadWhole(const String& name, unsigned long long bound, std::string& bytes,
                         String* reason = nullptr);
  // Puts bytes under name in one step: written to a new file beside it, flushed to disk and renamed
  // over the name, so a reader sees the old contents or the new ones whole. A name that holds anything
  // but a regular file (or a link to one) is refused and left as it is. The new file has mode.
  static State ReplaceWhole(const String& name, const void* bytes, size_t count, mode_t mode,
                            String* reason = nullptr);

  State GetState() const { return m_state; }
  bool IsOpen() const { return m_iDescriptor >= 0; }
  int GetDescriptor() const { return m_iDescriptor; }
  // The system's reason (errno) when the name could not be opened or read; 0 otherwise.
  int GetError() const { return m_iError; }
  // The kind of item the name held (the S_IFMT bits), also when it was refused; 0 when unknown.
  mode_t GetType() const { return m_info.st_mode & S_IFMT; }
  // What was opened, as it was when opened: device, inode, size. Kept after Close.
  const struct stat& GetInfo() const { return m_info; }
  unsigned long long GetSize() const { return static_cast<unsigned long long>(m_info.st_size); }
  // Why the file is not open, as the end of a sentence that starts with its name: "is a FIFO, not a
  // file", "is larger than 4 MiB", or the system's reason. Empty while open.
  String DescribeProblem() const;
  // The system's reason for error in the same words: "would make the program wait for more to come"
  // for a read that would wait, or the system's own.
  static String DescribeError(int error);

  // Reads exactly count bytes at the current position; false when fewer arrived or the read failed
  // (GetError tells why; 0 when the file ended first).
  bool Read(void* buffer, size_t count);
  // Reads from the current position to the end, at most the bound the file was opened with (or bound,
  // when smaller). A file that grew past it turns TooLarge, and bytes is left empty.
  bool ReadRest(std::string& bytes, unsigned long long bound = kNoBound);
  bool Write(const void* buffer, size_t count);
  // Reads on from the current position, keeping nothing, up to the size the file had when it was
  // opened, so that what was read (see NameRemoval) is the whole file; false when a read failed.
  bool ReadOnToItsSize();

  // Hands the descriptor over to the caller, who closes it; the state stays as it was.
  int Release();
  // Hands the descriptor over inside a stdio stream opened with mode; nullptr (and closed) on failure.
  FILE* ReleaseStream(const char* mode);
  void Close();

  // Whether name still holds the file that was opened (itself, or a symbolic link to it).
  bool IsStillNamedBy(const String& name) const;
  // Whether the file's identity is known: it is open, or it is a regular file that was looked at and
  // then refused or found too large.
  bool KnowsItsFile() const;
  // The descriptor that holds the file, open or only looked at (O_PATH), so that its inode passes to no
  // other file; -1 when none does.
  int HeldDescriptor() const;
  // Every byte read through the descriptor so far, from its start on (see NameRemoval).
  const ByteDigest& GetReadDigest() const { return m_read; }

private:
  void Fail(State state, int error);
  bool Judge(int pathDescriptor);
  // Keeps a file this object just made, open; a file it cannot look at is closed and refused.
  void TakeMade(int descriptor);
  bool Reopen(int pathDescriptor, int flags);
  bool MayReplace(const std::string& name);
  void WriteBeside(const std::string& name, const void* bytes, size_t count, mode_t mode);
  static NamedFile OpenExisting(const String& name, int flags, unsigned long long bound);

  int m_iDescriptor = -1;
  // What was looked at (O_PATH) and then not opened: a regular file refused or too large.
  int m_iPinned = -1;
  State m_state = State::Closed;
  int m_iError = 0;
  unsigned long long m_uBound = kNoBound;
  struct stat m_info = {};
  // Every byte read through the descriptor, from its start on.
  ByteDigest m_read;
};

} // namespace Util
