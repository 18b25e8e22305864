/*
 * Runs the crash server as a child process for a test and reads back what it received. The
 * constructor spawns it with a pipe as its standard output and waits for the line that names its
 * port; the destructor stops it. The server writes uploads and raw connections into temporary
 * folders, and the getters read those folders anew on each call, so results reflect the moment of
 * the call. RefusingPort is the counterpart: an address where no server answers.
 */
#include "CrashServerProcess.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; it is passed on so that the child gets the test's
// environment.
extern char** environ;

namespace hc::test {
namespace {

// Upper limits only: a start ends as soon as the port line arrives, and a stop once the child has
// exited.
const int kStartTimeoutMs = 30000;
const int kStopTimeoutMs = 15000;

// Names in sorted order, since readdir promises none; entries starting with a dot are left out,
// which covers "." and "..". A folder that cannot be opened gives an empty list.
std::vector<std::string> ListFolder(const std::string& folder)
{
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str()))
  {
    while (const dirent* entry = ::readdir(dir))
    {
      if (entry->d_name[0] != '.')
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Turns %XX back into the byte it stands for, so "a%2Fb" becomes "a/b". The two characters after
// the sign must be hex digits, as std::stoi throws when it finds no number; a sign with fewer than
// two characters behind it is kept as it is.
std::string Unescape(const std::string& name)
{
  std::string text;
  for (size_t i = 0; i < name.size(); ++i)
  {
    if (name[i] == '%' && i + 2 < name.size())
    {
      text += char(std::stoi(name.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
    else
    {
      text += name[i];
    }
  }
  return text;
}

// Finds the value in lines of the form key=value, matching the key only at the start of a line. In
// "filename=a.txt\ncontent-type=text/plain" the second line starts at 15 and its prefix is 13
// long, so the value begins at 28. A missing key gives an empty string, just like an empty value.
std::string MetaValue(const std::string& meta, const std::string& key)
{
  const std::string prefix = key + "=";
  size_t start = 0;
  while (start < meta.size())
  {
    size_t end = meta.find('\n', start);
    if (end == std::string::npos)
      end = meta.size();
    if (meta.compare(start, prefix.size(), prefix) == 0)
      return meta.substr(start + prefix.size(), end - start - prefix.size());
    start = end + 1;
  }
  return std::string();
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
  // The length test comes first because the subtraction is unsigned and would wrap for a shorter
  // text.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads the child's first line ("listening on PORT") within the time-out; 0 when none came.
int ReadListeningPort(int fd)
{
  std::string line;
  // Fixed once before the loop, so output that arrives in small pieces cannot stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (line.find('\n') == std::string::npos)
  {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return 0;
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, int(left.count()));
    // A signal may interrupt poll; the next round works out the remaining time again.
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return 0;
    char buffer[256];
    const ssize_t count = ::read(fd, buffer, sizeof(buffer));
    // Zero means the child closed its output, usually by exiting, before it finished the line.
    if (count <= 0)
      return 0;
    line.append(buffer, size_t(count));
  }
  const std::string prefix = "listening on ";
  if (line.compare(0, prefix.size(), prefix) != 0)
    return 0;
  // atoi stops at the line break, so "listening on 4312\n" gives 4312. Text that is not a number
  // gives 0, which also means failure.
  return std::atoi(line.c_str() + prefix.size());
}

} // namespace

// The work sits in Start because GoogleTest's fatal assertions return from the function and so
// cannot be used in a constructor. A failed start is recorded as a test failure, but the object
// still exists.
CrashServerProcess::CrashServerProcess(const CrashServerOptions& options)
  : m_bTls(options.m_bTls)
{
  Start(options);
}

void CrashServerProcess::Start(const CrashServerOptions& options)
{
  // Several servers may serve one test; each keeps its own folders.
  static int s_iServerCount = 0;
  const std::string suffix = std::to_string(++s_iServerCount);
  m_storeDir = MakeTempSubdir("crash-server-store-" + suffix);
  m_rawLogDir = MakeTempSubdir("crash-server-raw-" + suffix);

  // Port 0 lets the system pick a free port, so servers running side by side do not collide; the
  // real number comes back through the pipe.
  std::vector<std::string> args = {HC_CRASH_SERVER_EXE, "--port", "0", "--store", m_storeDir,
                                   "--raw-log", m_rawLogDir, "--mode", options.m_mode};
  // From here on, an option left unset is not passed at all, which leaves the choice to the
  // server.
  if (!options.m_versionsFile.empty())
    args.insert(args.end(), {"--versions", options.m_versionsFile});
  if (!options.m_redirectTo.empty())
    args.insert(args.end(), {"--redirect-to", options.m_redirectTo});
  if (options.m_iRedirectStatus != 0)
    args.insert(args.end(), {"--redirect-status", std::to_string(options.m_iRedirectStatus)});
  if (options.m_bTls)
    args.emplace_back("--tls");
  if (!options.m_certificateOut.empty())
    args.insert(args.end(), {"--certificate-out", options.m_certificateOut});
  if (!options.m_tlsCiphers.empty())
    args.insert(args.end(), {"--tls-ciphers", options.m_tlsCiphers});
  if (!options.m_tlsGroups.empty())
    args.insert(args.end(), {"--tls-groups", options.m_tlsGroups});
  // Zero is a valid delay and is passed on; only a negative value means unset.
  if (options.m_iTrickleDelayMs >= 0)
    args.insert(args.end(), {"--trickle-delay-ms", std::to_string(options.m_iTrickleDelayMs)});
  if (options.m_iTrickleBytes > 0)
    args.insert(args.end(), {"--trickle-bytes", std::to_string(options.m_iTrickleBytes)});
  // The pointers refer to the strings in args, so args must not change until the spawn is done.
  // The list has to end with a null pointer.
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  // Both ends close on exec, but the copy made by dup2 does not inherit that flag. The child thus
  // holds the pipe only as its standard output, and once the parent closes its write end, the
  // child's exit shows up as end of file.
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  // posix_spawn returns the error number directly instead of setting errno.
  const int spawned = ::posix_spawn(&m_pid, HC_CRASH_SERVER_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0)
  {
    // After a failed spawn the value of the pid is unspecified; -1 makes Stop do nothing.
    m_pid = -1;
    ::close(pipeFds[0]);
    FAIL() << "cannot start " << HC_CRASH_SERVER_EXE;
  }
  m_iPort = ReadListeningPort(pipeFds[0]);
  ::close(pipeFds[0]);
  if (m_iPort <= 0)
  {
    // The child may still be running without having reported a port, so it is ended before the
    // failure returns.
    Stop();
    FAIL() << "the crash server did not report its port";
  }
}

CrashServerProcess::~CrashServerProcess()
{
  Stop();
}

std::string CrashServerProcess::GetBaseURL() const
{
  return std::string(m_bTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_iPort);
}

// Asks with SIGTERM first and turns to SIGKILL when the time limit has passed. It also reaps the
// child, so no zombie remains. Calling it again is harmless because the pid is reset at the end.
void CrashServerProcess::Stop()
{
  if (m_pid <= 0)
    return;
  ::kill(m_pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
  int status = 0;
  // With WNOHANG, 0 means still running; the pid or an error ends the loop.
  while (::waitpid(m_pid, &status, WNOHANG) == 0)
  {
    if (std::chrono::steady_clock::now() > deadline)
    {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  m_pid = -1;
}

// Each folder in the store is one upload, named by its id, and the uploads come back sorted by
// that id. File names inside say what they hold: "field-NAME", "file-NAME" and "file-NAME.meta".
std::vector<StoredUpload> CrashServerProcess::GetUploads() const
{
  std::vector<StoredUpload> uploads;
  for (const std::string& id : ListFolder(m_storeDir))
  {
    StoredUpload upload;
    upload.m_id = id;
    const std::string folder = m_storeDir + "/" + id + "/";
    for (const std::string& name : ListFolder(folder))
    {
      const std::string bytes = ReadFileBytes(folder + name);
      if (name.compare(0, 6, "field-") == 0)
      {
        upload.m_fields[Unescape(name.substr(6))] = bytes;
      }
      else if (name.compare(0, 5, "file-") == 0 && EndsWith(name, ".meta"))
      {
        // Cuts "file-" and ".meta", 10 characters together: "file-dump.meta" has 14, which leaves
        // the 4 of "dump". The contents use the same key, so both parts meet in one entry
        // whichever is read first.
        StoredUpload::File& file = upload.m_files[Unescape(name.substr(5, name.size() - 10))];
        file.m_filename = MetaValue(bytes, "filename");
        file.m_contentType = MetaValue(bytes, "content-type");
      }
      else if (name.compare(0, 5, "file-") == 0)
      {
        upload.m_files[Unescape(name.substr(5))].m_bytes = bytes;
      }
    }
    uploads.push_back(upload);
  }
  return uploads;
}

// One string per log file, in the order of the sorted file names.
std::vector<std::string> CrashServerProcess::GetRawConnections() const
{
  std::vector<std::string> connections;
  for (const std::string& name : ListFolder(m_rawLogDir))
    connections.push_back(ReadFileBytes(m_rawLogDir + "/" + name));
  return connections;
}

// Binds a loopback port but never listens on it, so connections to it are refused. Holding the
// socket open keeps other programs from taking the port meanwhile.
RefusingPort::RefusingPort()
{
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The port was left at 0 for the system to choose, so getsockname has to read back which one it
  // was.
  if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
  {
    ADD_FAILURE() << "cannot reserve a loopback port";
    return;
  }
  m_iPort = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
  if (m_fd >= 0)
    ::close(m_fd);
}

} // namespace hc::test
