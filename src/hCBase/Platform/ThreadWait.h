#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Platform {

// What one thread of this process waits for, as the kernel tells it: the call it is blocked in
// (/proc/self/task/N/syscall) and whether it woke since it was last looked at (its context switches in
// /proc/self/task/N/status). For the calls the libraries under the toolkit wait in, the call's own
// arguments name the wait: the path an open or a look (access, stat) waits on (read from our own
// memory), the file or pipe a read waits on, the peer of the socket a poll or read waits on
// (getpeername), the address a connect waits for. A peer is named as what it is where the environment
// tells: the X display, the session bus, the accessibility bus. A FIFO is told by where the kernel says
// the thread sleeps (/proc/self/task/N/wchan). Nothing here waits: only /proc and our own memory are
// read, never the file the thread waits on nor its file system, which may be what holds the thread (a
// network or user-space file system that stopped answering would hold the look too). The thread looked
// at is never disturbed.
// Made on any thread, then looked through by one other thread only.
class ThreadWait
{
public:
  // The calling thread.
  static pid_t CallingThread();

  // The environment's names for the display and the buses are read here, once: a watching thread
  // must not read the environment while the toolkit may change it.
  explicit ThreadWait(pid_t thread);

  // Looks at the thread once. Waking, running, or moving on to another wait is progress.
  void Sample();

  // How long the thread has waited on one thing without progress, as of the last two samples or more;
  // zero before the first sample and while it runs.
  std::chrono::steady_clock::duration GetQuietFor() const;

  // True when the last sample found the thread waiting for the display's connection: for its answer,
  // or for the connection itself.
  bool WaitsForDisplay() const;

  // The last sample's wait, said for a line of text ("waits for the display :0 to answer", "waits to
  // open the FIFO /home/u/.Xauthority", "waits to look at /net/home/u/.Xauthority"); empty when it
  // cannot be told, or when the thread was running.
  std::string Describe() const;

  // The display the environment named ($DISPLAY), as read when this was made.
  const std::string& GetDisplayName() const { return m_sDisplay; }

private:
  enum class Kind { Unknown, Running, Opening, Looking, Reading, Socket, Connecting };

  void Read(const std::string& line);
  // A call given a path at address, relative to the folder's descriptor (or AT_FDCWD).
  void ReadPath(Kind kind, int folder, unsigned long long address);
  void ReadDescriptor(int descriptor);
  // Whether the file waited on is a FIFO, as where the thread sleeps tells; once told, it stays told.
  void LookForFifo();

  pid_t m_thread;
  std::string m_sDisplay;
  // Peer addresses as they are written below: a Unix path, "@" and an abstract name, or ":" and a port.
  std::vector<std::string> m_displayPeers;
  std::vector<std::string> m_sessionBusPeers;
  std::vector<std::string> m_accessibilityBusPeers;

  bool m_bSampled = false;
  std::string m_sLastCall;
  unsigned long long m_uLastSwitches = 0;
  std::chrono::steady_clock::time_point m_quietSince;
  std::chrono::steady_clock::time_point m_lastSample;

  Kind m_kind = Kind::Unknown;
  // The path, or the peer's address.
  std::string m_sTarget;
  // Whether the path, or the pipe read, is a FIFO's, as far as the kernel tells.
  bool m_bFifo = false;
};

} // namespace Platform
