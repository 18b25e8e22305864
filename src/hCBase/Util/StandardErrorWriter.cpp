#include "Util/StandardErrorWriter.h"

#include "Util/AsideCall.h"
#include "Util/RunningPatience.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace Util {
namespace {

// Writes the whole line where standard error takes it, however long that waits: a description others
// made non-blocking is waited on for room.
void WriteWhole(const std::string& line)
{
  const char* next = line.data();
  size_t left = line.size();
  while (left > 0)
  {
    const ssize_t written = ::write(STDERR_FILENO, next, left);
    if (written > 0)
    {
      next += written;
      left -= static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR)
      continue;
    struct pollfd room = {STDERR_FILENO, POLLOUT, 0};
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && (::poll(&room, 1, -1) >= 0 || errno == EINTR))
      continue;
    return;
  }
}

// Writes the line where no writer can wait for it (the process may not start a thread), waiting at most
// until the deadline: each piece only once poll says there is room, and no larger than a pipe, a FIFO or
// a paused terminal then takes without waiting. Only a file on a file system that stopped answering
// still holds a write that poll said may go.
std::atomic<bool> g_bHeldWithoutWriter{false};

void WriteWithin(const std::string& line, std::chrono::steady_clock::time_point until)
{
  const size_t kPiece = 128;
  const char* next = line.data();
  size_t left = line.size();
  // Standard error that held the line before, and still has no room, holds this one no longer: a burst of
  // lines costs the patience once.
  if (g_bHeldWithoutWriter.load())
    until = std::chrono::steady_clock::now();
  while (left > 0)
  {
    const auto wait =
      std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    struct pollfd room = {STDERR_FILENO, POLLOUT, 0};
    const int ready = ::poll(&room, 1, static_cast<int>(std::max<long long>(wait, 0)));
    // A request to end caught on this thread interrupts the wait, and leaves the rest of it.
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0 || (room.revents & POLLOUT) == 0)
    {
      g_bHeldWithoutWriter.store(true);
      return;
    }
    g_bHeldWithoutWriter.store(false);
    const ssize_t written = ::write(STDERR_FILENO, next, std::min(left, kPiece));
    if (written > 0)
    {
      next += written;
      left -= static_cast<size_t>(written);
    }
    else if (written == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
      return;
  }
}

// The writer of one process. Made on first use and never destroyed: a line may be said from any thread,
// also while the process ends.
struct Writer
{
  pid_t m_process = 0;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_bStarted = false;
  bool m_bBusy = false; // a line is handed over and not yet written
  // The caller of the line handed over stopped waiting for it: the writer is held.
  bool m_bHeld = false;
  unsigned long long m_uHanded = 0;
  unsigned long long m_uDone = 0;
  std::string m_line;

  void Run()
  {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
      m_changed.wait(lock, [this] { return m_bBusy; });
      const std::string line = std::move(m_line);
      lock.unlock();
      WriteWhole(line);
      lock.lock();
      m_bBusy = false;
      m_bHeld = false;
      ++m_uDone;
      m_changed.notify_all();
    }
  }

  // Under the lock.
  bool StartLocked()
  {
    if (m_bStarted)
      return true;
    AsideCall lasting;
    m_bStarted = lasting.Start([this] { Run(); }, "hc-line-writer");
    return m_bStarted;
  }
};

std::atomic<Writer*> g_pWriter{nullptr};

// The writer of this process, made when the process has none yet.
Writer& ThisProcessWriter()
{
  const pid_t self = ::getpid();
  Writer* writer = g_pWriter.load();
  while (writer == nullptr || writer->m_process != self)
  {
    Writer* const made = new Writer;
    made->m_process = self;
    if (g_pWriter.compare_exchange_strong(writer, made))
      return *made;
    delete made;
  }
  return *writer;
}

} // namespace

bool StandardErrorWriter::Start()
{
  Writer& writer = ThisProcessWriter();
  std::lock_guard<std::mutex> guard(writer.m_lock);
  return writer.StartLocked();
}

void StandardErrorWriter::Write(const std::string& line)
{
  const std::chrono::milliseconds patience(kPatienceMs);
  Writer& writer = ThisProcessWriter();
  std::unique_lock<std::mutex> lock(writer.m_lock);
  if (!writer.StartLocked())
  {
    lock.unlock();
    WriteWithin(line, std::chrono::steady_clock::now() + patience);
    return;
  }
  // A writer held past its line's patience (a reader that stopped reading, a file system that stopped
  // answering) takes no other line, and the lines that come meanwhile wait for it no longer: a burst of
  // them would otherwise hold their thread half a second each.
  if (writer.m_bBusy && writer.m_bHeld)
    return;
  // Counted in the time the process ran, as every end's patience is: a process stopped (SIGSTOP) right
  // as it says its last line still says it once it goes on.
  bool handed = false;
  unsigned long long ticket = 0;
  const bool written = WaitRunning(patience, [&](std::chrono::milliseconds step) {
    writer.m_changed.wait_for(lock, step, [&] { return handed ? writer.m_uDone >= ticket : !writer.m_bBusy; });
    if (!handed && !writer.m_bBusy)
    {
      writer.m_line = line;
      writer.m_bBusy = true;
      writer.m_bHeld = false;
      ticket = ++writer.m_uHanded;
      handed = true;
      writer.m_changed.notify_all();
    }
    return handed && writer.m_uDone >= ticket;
  });
  if (!written && handed && writer.m_uDone < ticket)
    writer.m_bHeld = true;
}

} // namespace Util
