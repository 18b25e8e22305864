#include "Platform/ThreadWait.h"

#include "Util/NamedFile.h"
#include "Util/ShownName.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {
namespace {

// The kernel's lines are a few hundred bytes.
const unsigned long long kMostProcBytes = 4096;

std::string ReadProcFile(pid_t thread, const char* name)
{
  std::string bytes;
  const std::string path = "/proc/self/task/" + std::to_string(thread) + "/" + name;
  Util::NamedFile::ReadWhole(String(path.c_str()), kMostProcBytes, bytes);
  return bytes;
}

// Where a link of the thread's in /proc leads ("cwd"); reading it reaches no file system.
std::string ReadProcLink(pid_t thread, const char* name)
{
  char link[4096];
  const std::string path = "/proc/self/task/" + std::to_string(thread) + "/" + name;
  const ssize_t length = ::readlink(path.c_str(), link, sizeof(link));
  return length > 0 ? std::string(link, static_cast<size_t>(length)) : std::string();
}

// Voluntary and involuntary context switches added up: each wake or preemption counts one.
unsigned long long Switches(const std::string& status)
{
  unsigned long long total = 0;
  for (const char* key : {"\nvoluntary_ctxt_switches:", "\nnonvoluntary_ctxt_switches:"})
  {
    const size_t at = status.find(key);
    if (at != std::string::npos)
      total += std::strtoull(status.c_str() + at + std::strlen(key), nullptr, 10);
  }
  return total;
}

// Bytes of our own memory at an address a blocked call was handed. The thread owns that memory and
// may free it at any moment: process_vm_readv reads it without a fault where it is gone.
bool ReadOwnMemory(unsigned long long address, void* buffer, size_t count)
{
  iovec local{buffer, count};
  iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), count};
  return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(count);
}

// A path handed to an open, up to its end or PATH_MAX; read a piece at a time, as the next page
// may not be there.
std::string ReadOwnString(unsigned long long address)
{
  std::string text;
  char piece[64];
  while (text.size() < 4096)
  {
    // Never across a page's end: the next page may be unmapped though the text ends before it.
    const size_t toPageEnd = 4096 - static_cast<size_t>((address + text.size()) % 4096);
    const size_t count = toPageEnd < sizeof(piece) ? toPageEnd : sizeof(piece);
    if (!ReadOwnMemory(address + text.size(), piece, count))
      return std::string();
    const void* end = std::memchr(piece, '\0', count);
    if (end != nullptr)
      return text.append(piece, static_cast<const char*>(end) - piece);
    text.append(piece, count);
  }
  return std::string();
}

// A socket address as the lists of peers hold it: the path of a Unix socket, "@" and the name of an
// abstract one, an Internet address and ":" and the port. Empty for an unnamed peer.
std::string AddressText(const sockaddr_storage& address, socklen_t length)
{
  if (address.ss_family == AF_UNIX)
  {
    const sockaddr_un& local = reinterpret_cast<const sockaddr_un&>(address);
    const size_t offset = offsetof(sockaddr_un, sun_path);
    if (length <= offset)
      return std::string();
    const size_t size = std::min<size_t>(length - offset, sizeof(local.sun_path));
    if (local.sun_path[0] == '\0')
      return "@" + std::string(local.sun_path + 1, size - 1);
    return std::string(local.sun_path, strnlen(local.sun_path, size));
  }
  char host[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET)
  {
    const sockaddr_in& inet = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &inet.sin_addr, host, sizeof(host));
    return std::string(host) + ":" + std::to_string(ntohs(inet.sin_port));
  }
  if (address.ss_family == AF_INET6)
  {
    const sockaddr_in6& inet = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &inet.sin6_addr, host, sizeof(host));
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(inet.sin6_port));
  }
  return std::string();
}

// Whether a peer's address is one of the places listed; a listed ":port" stands for any host.
bool IsOneOf(const std::string& peer, const std::vector<std::string>& places)
{
  for (const std::string& place : places)
  {
    if (peer == place)
      return true;
    if (place[0] == ':' && peer.size() > place.size() &&
        peer.compare(peer.size() - place.size(), place.size(), place) == 0)
      return true;
  }
  return false;
}

// Where the X library connects for a display name: "[host]:N[.S]", the host "unix" or none for this
// machine's socket, another host over TCP to port 6000 + N; a name that starts with "/" names the
// socket itself.
std::vector<std::string> DisplayPlaces(const std::string& name)
{
  std::vector<std::string> places;
  if (name.empty())
    return places;
  const size_t colon = name.rfind(':');
  if (name[0] == '/')
  {
    places.push_back(name);
    if (colon != std::string::npos)
      places.push_back(name.substr(0, colon));
    return places;
  }
  if (colon == std::string::npos)
    return places;
  const std::string host = name.substr(0, colon > 0 && name[colon - 1] == ':' ? colon - 1 : colon);
  const char* digits = name.c_str() + colon + 1;
  char* end = nullptr;
  const unsigned long number = std::strtoul(digits, &end, 10);
  if (end == digits || number > 59535)
    return places;
  if (host.empty() || host == "unix")
  {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    places.push_back(socket);
    places.push_back("@" + socket);
  }
  if (host != "unix")
    places.push_back(":" + std::to_string(6000 + number));
  return places;
}

// A D-Bus address list ("unix:path=/run/user/1000/bus;tcp:host=h,port=4000"), with its %-escapes.
std::vector<std::string> BusPlaces(const char* addresses)
{
  std::vector<std::string> places;
  if (addresses == nullptr)
    return places;
  const std::string all = addresses;
  size_t start = 0;
  while (start < all.size())
  {
    size_t end = all.find(';', start);
    if (end == std::string::npos)
      end = all.size();
    const std::string address = all.substr(start, end - start);
    start = end + 1;
    const size_t colon = address.find(':');
    if (colon == std::string::npos)
      continue;
    const std::string transport = address.substr(0, colon);
    size_t at = colon + 1;
    while (at < address.size())
    {
      size_t next = address.find(',', at);
      if (next == std::string::npos)
        next = address.size();
      const std::string pair = address.substr(at, next - at);
      at = next + 1;
      const size_t equals = pair.find('=');
      if (equals == std::string::npos)
        continue;
      const std::string key = pair.substr(0, equals);
      std::string value;
      for (size_t i = equals + 1; i < pair.size(); ++i)
      {
        if (pair[i] == '%' && i + 2 < pair.size())
        {
          value += static_cast<char>(std::strtoul(pair.substr(i + 1, 2).c_str(), nullptr, 16));
          i += 2;
        }
        else
          value += pair[i];
      }
      if (transport == "unix" && key == "path")
        places.push_back(value);
      else if (transport == "unix" && key == "abstract")
        places.push_back("@" + value);
      else if (transport == "tcp" && key == "port")
        places.push_back(":" + value);
    }
  }
  return places;
}

std::string Shown(const std::string& text)
{
  return Util::ShownPath(text);
}

// Whether the kernel's name of where the thread sleeps is a FIFO's: an open that waits for the other
// end, or a read or write of a pipe that waits for data or room. The file itself is never looked at:
// the file system it is on may be the very thing that holds the thread.
bool SleepsOnAFifo(const std::string& where)
{
  return where.compare(0, 16, "wait_for_partner") == 0 || where.find("fifo") != std::string::npos ||
         where.find("pipe") != std::string::npos;
}

std::string FileWords(const std::string& path, bool fifo)
{
  return (fifo ? "the FIFO " : "") + Shown(path);
}

// What a descriptor of ours refers to, as /proc/self/fd says it: a path, or "pipe:[...]",
// "socket:[...]" and the like. Reading the link reaches no file system.
std::string DescriptorText(int descriptor)
{
  char link[4096];
  const std::string entry = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = ::readlink(entry.c_str(), link, sizeof(link));
  return length > 0 ? std::string(link, static_cast<size_t>(length)) : std::string();
}

} // namespace

pid_t ThreadWait::CallingThread()
{
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

ThreadWait::ThreadWait(pid_t thread)
  : m_thread(thread)
{
  const char* display = std::getenv("DISPLAY");
  m_sDisplay = display != nullptr ? display : "";
  m_displayPeers = DisplayPlaces(m_sDisplay);
  m_sessionBusPeers = BusPlaces(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
  // Without an address the libraries use the runtime folder's "bus".
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr && runtime != nullptr)
    m_sessionBusPeers.push_back(std::string(runtime) + "/bus");
  m_accessibilityBusPeers = BusPlaces(std::getenv("AT_SPI_BUS_ADDRESS"));
}

void ThreadWait::Sample()
{
  const std::string call = ReadProcFile(m_thread, "syscall");
  const unsigned long long switches = Switches(ReadProcFile(m_thread, "status"));
  const auto now = std::chrono::steady_clock::now();
  const bool running = call.compare(0, 7, "running") == 0;
  if (!m_bSampled || running || call != m_sLastCall || switches != m_uLastSwitches)
  {
    m_quietSince = now;
    if (!m_bSampled || call != m_sLastCall)
      Read(call);
  }
  // The same call still: the thread may have gone to sleep in it since it was first seen.
  else
    LookForFifo();
  m_bSampled = true;
  m_sLastCall = call;
  m_uLastSwitches = switches;
  m_lastSample = now;
}

std::chrono::steady_clock::duration ThreadWait::GetQuietFor() const
{
  if (!m_bSampled)
    return std::chrono::steady_clock::duration::zero();
  return m_lastSample - m_quietSince;
}

void ThreadWait::Read(const std::string& line)
{
  m_kind = Kind::Unknown;
  m_sTarget.clear();
  m_bFifo = false;
  if (line.compare(0, 7, "running") == 0)
  {
    m_kind = Kind::Running;
    return;
  }
  // "number argument1 ... argument6 stack-pointer program-counter", the arguments in hexadecimal; a
  // thread blocked outside a call shows -1.
  const char* at = line.c_str();
  char* end = nullptr;
  const long number = std::strtol(at, &end, 10);
  if (end == at || number < 0)
    return;
  unsigned long long arguments[6] = {};
  for (unsigned long long& argument : arguments)
  {
    at = end;
    argument = std::strtoull(at, &end, 16);
    if (end == at)
      return;
  }
  switch (number)
  {
#ifdef SYS_poll
  case SYS_poll:
#endif
  case SYS_ppoll:
  {
    // One descriptor: the X library and the bus library each wait on their one connection so.
    pollfd watched{};
    if (arguments[1] == 1 && ReadOwnMemory(arguments[0], &watched, sizeof(watched)))
      ReadDescriptor(watched.fd);
    return;
  }
  case SYS_read:
  case SYS_readv:
  case SYS_pread64:
  case SYS_recvfrom:
  case SYS_recvmsg:
    ReadDescriptor(static_cast<int>(arguments[0]));
    return;
  case SYS_connect:
  {
    sockaddr_storage address{};
    const socklen_t length = static_cast<socklen_t>(std::min<unsigned long long>(arguments[2], sizeof(address)));
    if (ReadOwnMemory(arguments[1], &address, length))
    {
      m_sTarget = AddressText(address, length);
      if (!m_sTarget.empty())
        m_kind = Kind::Connecting;
    }
    return;
  }
#ifdef SYS_open
  case SYS_open:
    ReadPath(Kind::Opening, AT_FDCWD, arguments[0]);
    return;
#endif
  case SYS_openat:
#ifdef SYS_openat2
  case SYS_openat2:
#endif
    ReadPath(Kind::Opening, static_cast<int>(arguments[0]), arguments[1]);
    return;
  // A library looks at a file before it opens it (the X library at its authority file): on a file
  // system that stopped answering, the look waits as an open would.
#ifdef SYS_access
  case SYS_access:
#endif
#ifdef SYS_stat
  case SYS_stat:
#endif
#ifdef SYS_lstat
  case SYS_lstat:
#endif
#ifdef SYS_readlink
  case SYS_readlink:
#endif
    ReadPath(Kind::Looking, AT_FDCWD, arguments[0]);
    return;
#ifdef SYS_fstat
  // The kernel's own look at a descriptor, as a library (or a sanitizer) calls it without the C
  // library's newer form of a look at "" from the descriptor.
  case SYS_fstat:
    ReadPath(Kind::Looking, static_cast<int>(arguments[0]), 0);
    return;
#endif
  case SYS_faccessat:
#ifdef SYS_faccessat2
  case SYS_faccessat2:
#endif
#ifdef SYS_newfstatat
  case SYS_newfstatat:
#endif
  case SYS_statx:
  case SYS_readlinkat:
    ReadPath(Kind::Looking, static_cast<int>(arguments[0]), arguments[1]);
    return;
  default:
    return;
  }
}

void ThreadWait::ReadPath(Kind kind, int folder, unsigned long long address)
{
  const std::string name = ReadOwnString(address);
  // A descriptor's own file (fstat is a look at "" from the descriptor).
  if (name.empty() && folder != AT_FDCWD)
    m_sTarget = DescriptorText(folder);
  // A relative name is said with its folder's path: the descriptor's, or the thread's working folder.
  else if (!name.empty() && name[0] != '/')
  {
    const std::string path = folder != AT_FDCWD ? DescriptorText(folder) : ReadProcLink(m_thread, "cwd");
    m_sTarget = path.empty() ? name : path + "/" + name;
  }
  else
    m_sTarget = name;
  // A socket or pipe of ours looked at is none of a file system's: looking at it never waits.
  if (m_sTarget.empty() || (kind == Kind::Looking && m_sTarget[0] != '/'))
  {
    m_sTarget.clear();
    return;
  }
  m_kind = kind;
  LookForFifo();
}

void ThreadWait::LookForFifo()
{
  if (!m_bFifo && (m_kind == Kind::Opening || (m_kind == Kind::Reading && !m_sTarget.empty())))
    m_bFifo = SleepsOnAFifo(ReadProcFile(m_thread, "wchan"));
}

void ThreadWait::ReadDescriptor(int descriptor)
{
  if (descriptor < 0)
    return;
  const std::string target = DescriptorText(descriptor);
  if (target.empty())
    return;
  // A socket call: it asks the socket layer, never a file system, and does not wait.
  if (target.compare(0, 7, "socket:") == 0)
  {
    sockaddr_storage address{};
    socklen_t size = sizeof(address);
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      m_sTarget = AddressText(address, size);
    if (!m_sTarget.empty())
      m_kind = Kind::Socket;
    return;
  }
  if (target.compare(0, 5, "pipe:") == 0)
  {
    m_kind = Kind::Reading;
    m_bFifo = true;
    return;
  }
  if (target[0] != '/')
    return;
  m_kind = Kind::Reading;
  m_sTarget = target;
  LookForFifo();
}

bool ThreadWait::WaitsForDisplay() const
{
  return (m_kind == Kind::Socket || m_kind == Kind::Connecting) && IsOneOf(m_sTarget, m_displayPeers);
}

std::string ThreadWait::Describe() const
{
  switch (m_kind)
  {
  case Kind::Socket:
  {
    std::string peer = "the socket " + Shown(m_sTarget);
    if (IsOneOf(m_sTarget, m_displayPeers))
      peer = "the display " + Shown(m_sDisplay);
    else if (IsOneOf(m_sTarget, m_sessionBusPeers))
      peer = "the session bus at " + Shown(m_sTarget);
    else if (IsOneOf(m_sTarget, m_accessibilityBusPeers))
      peer = "the accessibility bus at " + Shown(m_sTarget);
    return "waits for " + peer + " to answer";
  }
  case Kind::Connecting:
    if (IsOneOf(m_sTarget, m_displayPeers))
      return "waits to connect to the display " + Shown(m_sDisplay);
    return "waits to connect to " + Shown(m_sTarget);
  case Kind::Opening:
    return "waits to open " + FileWords(m_sTarget, m_bFifo);
  case Kind::Looking:
    return "waits to look at " + Shown(m_sTarget);
  case Kind::Reading:
    if (m_sTarget.empty())
      return "waits to read a pipe";
    return "waits to read " + FileWords(m_sTarget, m_bFifo);
  case Kind::Unknown:
  case Kind::Running:
    break;
  }
  return std::string();
}

} // namespace Platform
