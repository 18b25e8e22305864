/*
 * Takes commands for a fault plan over a Unix stream socket. The constructor binds and listens,
 * keeping any problem as text; Start then runs Serve on a detached thread, which accepts one
 * client after another and lets Talk cut the bytes into lines, pass each to the plan's Apply and
 * send back its answer.
 */
#include "ControlChannel.h"

#include "FaultPlan.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace hc::test {
namespace {

// Checked before each further read, so an unfinished line never grows past 256 + 512 = 768 bytes.
const size_t kLongestLine = 256;

void Send(int client, const std::string& line)
{
  const std::string text = line + "\n";
  for (size_t sent = 0; sent < text.size();)
  {
    const ssize_t count = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return;
    sent += static_cast<size_t>(count);
  }
}

} // namespace

ControlChannel::ControlChannel(const std::string& path, FaultPlan& plan)
  : m_plan(plan)
{
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that just fills sun_path is refused as well, because the zeroed address must keep a
  // terminating zero.
  if (path.size() >= sizeof(address.sun_path))
  {
    m_sProblem = "the control socket's path is too long: " + path;
    return;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size());
  m_iListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The first failing call skips the rest, so errno is that call's. A file already at the path
  // makes bind fail, as nothing removes it here.
  if (m_iListener < 0 || ::bind(m_iListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(m_iListener, 4) != 0)
    m_sProblem = "cannot listen on " + path + ": " + std::strerror(errno);
}

ControlChannel::~ControlChannel()
{
  if (m_iListener >= 0)
    ::close(m_iListener);
}

void ControlChannel::Start()
{
  // The detached thread goes on using this object and the plan, so both must live as long as it
  // serves.
  std::thread([this] { Serve(); }).detach();
}

void ControlChannel::Serve()
{
  for (;;)
  {
    const int client = ::accept4(m_iListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
    {
      // A signal, or a client that left before it was accepted, does not end the service; another
      // error ends the thread.
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      return;
    }
    Talk(client);
    ::close(client);
  }
}

void ControlChannel::Talk(int client)
{
  std::string pending;
  char buffer[512];
  for (;;)
  {
    const size_t end = pending.find('\n');
    if (end != std::string::npos)
    {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      // Lines that came in one read are answered one by one, in order, before the next read. A
      // last line without its newline is dropped when the client goes.
      Send(client, m_plan.Apply(line));
      continue;
    }
    if (pending.size() > kLongestLine)
    {
      Send(client, "error: a line longer than 256 bytes");
      return;
    }
    const ssize_t count = ::recv(client, buffer, sizeof(buffer), 0);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return;
    pending.append(buffer, static_cast<size_t>(count));
  }
}

} // namespace hc::test
