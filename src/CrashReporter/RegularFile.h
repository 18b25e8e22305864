#pragma once

#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <cstddef>
#include <sys/types.h>

namespace Crash {

// A file that a crashed program left behind, opened once for reading by the very bytes of its name:
// no backslash or ".." in them is read as anything but the system reads it. Every question afterwards
// is asked of what was opened, never of the name again, so a name swapped meanwhile for a FIFO, a
// device or another file can neither block the reporter nor pass for the file that was looked at.
class RegularFile : private noncopyable
{
public:
  enum class State
  {
    Open,       // a regular file (directly or through a symbolic link), open for reading
    Missing,    // nothing by that name, or a folder on the way is missing
    NotAFile,   // a folder, FIFO, device or socket: let go at once, never read
    Unreadable  // there, but the system would not open it
  };

  explicit RegularFile(const String& path);
  ~RegularFile();

  State GetState() const { return m_state; }
  bool IsOpen() const { return m_iDescriptor >= 0; }
  // The system's reason (errno) when the name could not be opened; 0 otherwise.
  int GetError() const { return m_iError; }
  // The kind of item the name turned out to be (the S_IFMT bits); 0 when unknown.
  mode_t GetType() const { return m_type; }
  // The opened file's size, taken once when it was opened.
  unsigned long long GetSize() const { return m_uSize; }

  // Reads exactly count bytes at the current position; false when fewer arrived (the file shrank) or
  // the read failed, and always once closed.
  bool Read(void* buffer, size_t count);
  void Close();

private:
  int m_iDescriptor = -1;
  State m_state = State::Missing;
  int m_iError = 0;
  mode_t m_type = 0;
  unsigned long long m_uSize = 0;
};

} // namespace Crash
