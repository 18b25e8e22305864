#include "Util/ShownName.h"

#include "Util/AsideCall.h"
#include "Util/Utf.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Util {
namespace {

const uint32_t kMaxCharacterBytes = 4;

// How long a line waits for room on standard error, in all. A pipe or terminal that nobody reads (a
// launcher that stopped reading its end, a terminal paused with Ctrl+S) would otherwise hold whichever
// thread says it for good, the window's thread or the end of the run; what does not fit by then is
// dropped.
const int kLinePatienceMs = 500;

// What standard error is, as far as a line needs to know.
enum class ErrorKind { Missing, Pipe, Fifo, Terminal, Socket, AsItIs };

// A piece of a line written through a shared description that would wait: once poll says there is
// room, a pipe takes PIPE_BUF bytes whole, and a terminal, which says so while less than 256 characters
// wait to go out, takes this many.
const size_t kTerminalPiece = 128;

// The kind standard error was found to be the last time its link in /proc led where it leads now. Made
// on first use and never destroyed: a line may be said from any thread, also while the process ends.
struct KnownError
{
  std::mutex m_lock;
  std::string m_sLink;
  ErrorKind m_kind = ErrorKind::Missing;
};

KnownError& Known()
{
  static KnownError* const known = new KnownError;
  return *known;
}

std::string StandardErrorLink()
{
  char link[4096];
  const ssize_t length = ::readlink("/proc/self/fd/2", link, sizeof(link));
  return length > 0 ? std::string(link, static_cast<size_t>(length)) : std::string();
}

// A pipe or socket says what it is in its link; a path's file is looked at once for each place the
// link leads. The file system of that path may be the one that holds a thread of ours for good: a line
// that says so must not look at it again.
ErrorKind KindOfStandardError()
{
  const std::string link = StandardErrorLink();
  if (link.compare(0, 5, "pipe:") == 0)
    return ErrorKind::Pipe;
  if (link.compare(0, 7, "socket:") == 0)
    return ErrorKind::Socket;
  KnownError& known = Known();
  {
    std::lock_guard<std::mutex> guard(known.m_lock);
    if (!link.empty() && link == known.m_sLink)
      return known.m_kind;
  }
  struct stat what;
  if (::fstat(STDERR_FILENO, &what) != 0)
    return ErrorKind::Missing;
  ErrorKind kind = ErrorKind::AsItIs;
  if (S_ISFIFO(what.st_mode))
    kind = ErrorKind::Fifo;
  else if (S_ISSOCK(what.st_mode))
    kind = ErrorKind::Socket;
  // Of the devices only a terminal: opening another (a tape) again may act on it.
  else if (S_ISCHR(what.st_mode) && ::isatty(STDERR_FILENO) == 1)
    kind = ErrorKind::Terminal;
  std::lock_guard<std::mutex> guard(known.m_lock);
  known.m_sLink = link;
  known.m_kind = kind;
  return kind;
}

// Waits for room on the descriptor until the deadline; false when none came.
bool AwaitRoom(int descriptor, std::chrono::steady_clock::time_point until)
{
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  struct pollfd room = {descriptor, POLLOUT, 0};
  return wait.count() > 0 && ::poll(&room, 1, static_cast<int>(wait.count())) > 0 && (room.revents & POLLOUT) != 0;
}

// Writes the line through a description that does not wait (or as it is, for a file), waiting for room
// until the deadline.
void WriteWithoutWaiting(int descriptor, bool socket, const std::string& line,
                         std::chrono::steady_clock::time_point until)
{
  const char* next = line.data();
  size_t left = line.size();
  while (left > 0)
  {
    const ssize_t written = socket ? ::send(descriptor, next, left, MSG_DONTWAIT | MSG_NOSIGNAL)
                                   : ::write(descriptor, next, left);
    if (written > 0)
    {
      next += written;
      left -= static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR)
      continue;
    if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !AwaitRoom(descriptor, until))
      break;
  }
}

// Writes the line through standard error's own description, which would wait, and is shared with the
// processes that started this one (its flags are theirs): each piece only once poll says there is room,
// and no larger than a write that cannot wait then.
void WriteInPieces(size_t piece, const std::string& line, std::chrono::steady_clock::time_point until)
{
  const char* next = line.data();
  size_t left = line.size();
  while (left > 0 && AwaitRoom(STDERR_FILENO, until))
  {
    const ssize_t written = ::write(STDERR_FILENO, next, std::min(left, piece));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      break;
    next += written;
    left -= static_cast<size_t>(written);
  }
}

// Writes the line as standard error takes it where a write may wait: a file as it is (piece 0), a shared
// description in pieces of that size as room comes.
void WriteHeld(size_t piece, const std::string& line, std::chrono::steady_clock::time_point until)
{
  if (piece == 0)
    WriteWithoutWaiting(STDERR_FILENO, false, line, until);
  else
    WriteInPieces(piece, line, until);
}

// The one thread that writes lines where a write may wait (a file, a shared description), one at a time, in the order
// they come; started with the first such line and lasting as long as the process. Made on first use and never
// destroyed, as the kind standard error was found to be.
struct FileWriter
{
  pid_t m_process = 0;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_bStarted = false;
  bool m_bBusy = false; // a line is handed over and not yet written (or given up on)
  unsigned long long m_uHanded = 0; // lines handed over so far
  unsigned long long m_uDone = 0;   // lines written (or given up on) so far
  std::string m_line;
  size_t m_uPiece = 0;
  std::chrono::steady_clock::time_point m_until;

  void Run()
  {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
      m_changed.wait(lock, [this] { return m_bBusy; });
      const std::string line = std::move(m_line);
      const size_t piece = m_uPiece;
      const auto until = m_until;
      lock.unlock();
      WriteHeld(piece, line, until);
      lock.lock();
      m_bBusy = false;
      ++m_uDone;
      m_changed.notify_all();
    }
  }
};

std::atomic<FileWriter*> g_pWriter{nullptr};

// The writer of this process. A process forked from one that had its writer has the writer's memory (its
// lock perhaps held) but not its thread: it makes one of its own.
FileWriter& Writer()
{
  const pid_t self = ::getpid();
  FileWriter* writer = g_pWriter.load();
  while (writer == nullptr || writer->m_process != self)
  {
    FileWriter* const made = new FileWriter;
    made->m_process = self;
    if (g_pWriter.compare_exchange_strong(writer, made))
      return *made;
    delete made;
  }
  return *writer;
}

// Whether the process runs threads besides the caller, as the kernel tells (/proc/self/stat: the field
// after the process's state and seventeen more is the count).
bool RunsOtherThreads()
{
  char stat[1024];
  const int descriptor = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return true;
  const ssize_t length = ::read(descriptor, stat, sizeof(stat) - 1);
  ::close(descriptor);
  if (length <= 0)
    return true;
  stat[length] = '\0';
  const char* field = std::strrchr(stat, ')');
  for (int skipped = 0; field != nullptr && skipped < 18; ++skipped)
    field = std::strchr(field + 1, ' ');
  return field == nullptr || std::strtol(field + 1, nullptr, 10) != 1;
}

// Writes the line where a write may wait for good: a file, or a device that is not a terminal, as it is
// (no flag makes such a write wait less, and one to a file system that stopped answering, a hard network
// mount whose server went or a hung user-space file system, waits for good), and standard error's shared
// description, in pieces (poll's room may be taken by another writer of the same pipe or terminal before
// the piece comes, and the description waits then). So, once the process runs threads (the ones that end a
// run that is held are among them), the line is handed to the writer's thread and waited for until the
// deadline; a line that comes while one is held waits for it within its own deadline, and is dropped
// after it, so that a held write holds one thread, never the caller. A process of one thread writes
// here, as it does without a thread to spare: nothing of its own waits to end it, the signals that end a
// program still do, and it may change its environment only while it has that one thread.
void WriteAside(size_t piece, const std::string& line, std::chrono::steady_clock::time_point until)
{
  if (!RunsOtherThreads())
  {
    WriteHeld(piece, line, until);
    return;
  }
  FileWriter& writer = Writer();
  std::unique_lock<std::mutex> lock(writer.m_lock);
  if (!writer.m_bStarted)
  {
    AsideCall lasting;
    if (!lasting.Start([&writer] { writer.Run(); }))
    {
      lock.unlock();
      WriteHeld(piece, line, until);
      return;
    }
    writer.m_bStarted = true;
  }
  if (!writer.m_changed.wait_until(lock, until, [&writer] { return !writer.m_bBusy; }))
    return;
  writer.m_line = line;
  writer.m_uPiece = piece;
  writer.m_until = until;
  writer.m_bBusy = true;
  const unsigned long long ticket = ++writer.m_uHanded;
  writer.m_changed.notify_all();
  writer.m_changed.wait_until(lock, until, [&writer, ticket] { return writer.m_uDone >= ticket; });
}

// Writes the line to standard error without waiting past the patience. An anonymous pipe or a terminal
// is written through a description of its own, opened without waiting: standard error's own is shared
// with the processes that started this one, and its flags are theirs too. Where that cannot be opened
// (another user's pipe or terminal, after su) and for a FIFO, whose opening would ask its file system,
// the shared description is written in pieces as room comes. A socket is sent to without waiting. A file
// or another device is written as it is, aside. A reader gone fails the write (EPIPE), and never ends the
// process.
void WriteToStandardError(const std::string& line)
{
  const ErrorKind kind = KindOfStandardError();
  if (kind == ErrorKind::Missing)
    return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLinePatienceMs);
  if (kind == ErrorKind::AsItIs)
  {
    WriteAside(0, line, until);
    return;
  }
  if (kind == ErrorKind::Socket)
  {
    WriteWithoutWaiting(STDERR_FILENO, true, line, until);
    return;
  }
  if (kind != ErrorKind::Fifo)
  {
    const int own = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A pipe nobody holds to read: nothing would ever read the line.
    if (own < 0 && errno == ENXIO)
      return;
    if (own >= 0)
    {
      WriteWithoutWaiting(own, false, line, until);
      ::close(own);
      return;
    }
    // A process without a descriptor to spare cannot tell whether it runs other threads, nor do much
    // else: its own pipe or terminal is written in pieces where it is, as room comes.
    if (errno == EMFILE || errno == ENFILE)
    {
      WriteInPieces(kind == ErrorKind::Terminal ? kTerminalPiece : PIPE_BUF, line, until);
      return;
    }
  }
  WriteAside(kind == ErrorKind::Terminal ? kTerminalPiece : PIPE_BUF, line, until);
}

bool IsContinuation(unsigned char byte)
{
  return (byte & 0xC0) == 0x80;
}

// The length of the character that a lead byte starts; 1 for any other byte.
uint32_t SequenceLength(unsigned char byte)
{
  if (byte >= 0xF0)
    return 4;
  if (byte >= 0xE0)
    return 3;
  if (byte >= 0xC0)
    return 2;
  return 1;
}

// Unicode's format characters (general category Cf), as the GLib the program runs with knows them, so
// that a new Unicode version comes with the library: they show nothing where they stand, yet they are
// copied along with the text. Among them the bidirectional controls, which would show the text in another
// order than it is stored, the zero-width spaces and joiners, and the tags.
bool IsFormatCharacter(uint32_t c)
{
  return g_unichar_type(gunichar(c)) == G_UNICODE_FORMAT;
}

// The controls (C0, DEL, C1), the line and paragraph separators and the format characters.
bool ActsInsteadOfShowing(uint32_t c)
{
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0xAD && IsFormatCharacter(c));
}

// Where the piece of text that starts at start ends: about kPieceBytes on, never inside what may be one
// character (a lead byte and what follows it), so that each piece is repaired as the whole text would be.
size_t PieceEnd(const char* text, size_t start, size_t length)
{
  const size_t kPieceBytes = 1024;
  if (length - start <= kPieceBytes)
    return length;
  const size_t end = start + kPieceBytes;
  // A character, or a broken one repaired as one, takes at most four bytes, and only a byte from 0xC2
  // on starts one of more than a byte.
  for (size_t at = end - (kMaxCharacterBytes - 1); at < end; ++at)
    if (static_cast<unsigned char>(text[at]) >= 0xC2)
      return at;
  return end;
}

// What the cut needs of a shown text: once a character more is there, the rest changes nothing.
const size_t kEnoughToCut = kMaxShownNameBytes + kMaxCharacterBytes;

// The text as valid UTF-8 without what acts instead of showing, nothing cut; or, given enough, only up
// to the first character past that many bytes. The text is taken in pieces, so a name of megabytes that
// is to be cut costs no more than its first pieces (or, made of what is removed, one pass without copies).
std::string WithoutWhatActs(const char* text, size_t size, size_t enough = SIZE_MAX)
{
  std::string shown;
  for (size_t start = 0; start < size && shown.size() <= enough;)
  {
    const size_t end = PieceEnd(text, start, size);
    const std::string valid = Utf::ReplaceInvalidUtf8(text + start, end - start);
    start = end;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(valid.data());
    for (size_t at = 0; at < valid.size() && shown.size() <= enough;)
    {
      uint32_t c = 0;
      // The piece is valid UTF-8 by now, so every step decodes one whole character.
      const size_t length = Utf::DecodeUtf8(bytes + at, valid.size() - at, c);
      if (length == 0)
        break;
      if (!ActsInsteadOfShowing(c))
        shown.append(valid, at, length);
      at += length;
    }
  }
  return shown;
}

// Where bytes cut to at most limit end: before the character that the limit falls in, as CutShownName
// says.
uint32_t CutEnd(const String& name, uint32_t limit)
{
  uint32_t end = limit;
  // The character the limit falls in starts at most three bytes back; a byte that looks like the middle
  // of a character but has no lead byte that close (a Latin-1 letter, say) is a character of its own.
  if (IsContinuation(static_cast<unsigned char>(name.At(end))))
  {
    for (uint32_t back = 1; back < kMaxCharacterBytes && back <= end; ++back)
    {
      const unsigned char byte = static_cast<unsigned char>(name.At(end - back));
      if (IsContinuation(byte))
        continue;
      if (SequenceLength(byte) > back)
        end -= back;
      break;
    }
  }
  return end;
}

const char* const kEllipsis = "\xE2\x80\xA6";

std::string CutText(const std::string& shown)
{
  if (shown.size() <= kMaxShownNameBytes)
    return shown;
  const String text(shown.data(), static_cast<uint32_t>(shown.size()));
  return shown.substr(0, CutEnd(text, kMaxShownNameBytes)) + kEllipsis;
}

// The path as ShownPath shows it, from its bytes.
std::string ShownPathOf(const char* text, size_t size)
{
  const void* found = size > 0 ? ::memrchr(text, '/', size) : nullptr;
  const size_t slash = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - text) : size;
  const size_t lastSize = slash < size ? size - slash - 1 : 0;
  // No folder to cut, or a last component that names no file: cut as any text.
  if (slash == size || lastSize == 0 || lastSize > kMaxNameBytes)
    return CutText(WithoutWhatActs(text, size, kEnoughToCut));
  const std::string last = "/" + WithoutWhatActs(text + slash + 1, lastSize);
  // The folders are looked at up to what the cut keeps of them, and a character more.
  const size_t room = kMaxShownNameBytes > last.size() ? kMaxShownNameBytes - last.size() : 0;
  const std::string folders = WithoutWhatActs(text, slash, room + kMaxCharacterBytes);
  if (folders.size() <= room)
    return folders + last;
  const String kept(folders.data(), static_cast<uint32_t>(folders.size()));
  return folders.substr(0, CutEnd(kept, static_cast<uint32_t>(room))) + kEllipsis + last;
}

} // namespace

String CutShownName(const String& name)
{
  if (name.Length() <= kMaxShownNameBytes)
    return name;
  return name.Left(CutEnd(name, kMaxShownNameBytes)) + kEllipsis;
}

String ShownText(const String& text)
{
  if (text.IsNull())
    return text;
  const std::string shown = WithoutWhatActs(text.c_str(), text.Length(), kEnoughToCut);
  return CutShownName(String(shown.data(), static_cast<uint32_t>(shown.size())));
}

String ShownText(const char* text)
{
  return ShownText(String(text));
}

std::string ShownText(const std::string& text)
{
  const std::string shown = WithoutWhatActs(text.data(), text.size(), kEnoughToCut);
  const String cut = CutShownName(String(shown.data(), shown.size()));
  return std::string(cut.c_str(), cut.Length());
}

String ShownPath(const String& path)
{
  if (path.IsNull())
    return path;
  const std::string shown = ShownPathOf(path.c_str(), path.Length());
  return String(shown.data(), static_cast<uint32_t>(shown.size()));
}

String ShownPath(const char* path)
{
  return ShownPath(String(path));
}

std::string ShownPath(const std::string& path)
{
  return ShownPathOf(path.data(), path.size());
}

void NoteStandardError()
{
  KindOfStandardError();
}

void SayLine(const char* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::vector<char> formatted(length > 0 ? size_t(length) + 1 : 1, '\0');
  if (length > 0)
    std::vsnprintf(formatted.data(), formatted.size(), format, again);
  va_end(again);
  // One write for the whole line where it can, so that lines of two threads do not interleave. Past the
  // C library's stream, whose lock a thread held in a write of its own would keep.
  const std::string line = WithoutWhatActs(formatted.data(), std::strlen(formatted.data())) + "\n";
  WriteToStandardError(line);
}

} // namespace Util
