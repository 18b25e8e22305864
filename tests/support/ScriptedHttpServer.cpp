/*
 * Plays one fixed script to each connection: it reads a request to its declared end, counts it,
 * then writes the script's start and the paced pieces of its rest. Reading, writing and pausing
 * all watch the listener's stop descriptor as well, and a false from any of them makes Answer
 * return, after which the listener closes the connection. The listener's thread updates the
 * counters and the last request while a test reads them, hence the atomics and the mutex.
 */
#include "ScriptedHttpServer.h"

#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

namespace hc::test {
namespace {

const size_t kMaxRequestHead = 64 * 1024;
// Bounds only what is remembered: a longer request is still read to its end before it is answered.
const size_t kMaxRequestKept = 4 << 20;

size_t ContentLength(const std::string& head)
{
  size_t at = 0;
  // Starting at the first line end skips the request line. Names match in any case, and a head
  // without the header counts as a body of 0 bytes.
  while ((at = head.find("\r\n", at)) != std::string::npos)
  {
    at += 2;
    static const char kName[] = "content-length:";
    if (strncasecmp(head.c_str() + at, kName, sizeof(kName) - 1) == 0)
      return size_t(std::strtoull(head.c_str() + at + sizeof(kName) - 1, nullptr, 10));
  }
  return 0;
}

} // namespace

ScriptedHttpServer::ScriptedHttpServer(AnswerScript script)
  : m_script(std::move(script))
{
  m_listener.Start([this](int connection) { Answer(connection); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
  m_listener.Stop();
}

std::string ScriptedHttpServer::GetBaseURL() const
{
  return "http://127.0.0.1:" + std::to_string(GetPort());
}

bool ScriptedHttpServer::Pause(int milliseconds)
{
  pollfd stop = {m_listener.GetStopFd(), POLLIN, 0};
  // Zero means that the whole time passed; a readable stop pipe or a failed poll gives false.
  return ::poll(&stop, 1, milliseconds) == 0;
}

std::string ScriptedHttpServer::GetLastRequest() const
{
  std::lock_guard<std::mutex> guard(m_requestMutex);
  return m_lastRequest;
}

bool ScriptedHttpServer::ReadRequest(int connection)
{
  std::string request;
  std::string head;
  size_t received = 0;
  size_t wanted = 0;
  bool headRead = false;
  char buffer[16384];
  for (;;)
  {
    if (!headRead)
    {
      const size_t end = head.find("\r\n\r\n");
      if (end != std::string::npos)
      {
        headRead = true;
        // The two extra characters keep the last header's line end. With the blank line's mark
        // found at 100 and a Content-Length of 20, wanted is 100 + 4 + 20 = 124.
        wanted = end + 4 + ContentLength(head.substr(0, end + 2));
      }
      else if (head.size() > kMaxRequestHead)
        return false;
    }
    // Checked before polling, since a body that came along with its head leaves nothing more to
    // wait for.
    if (headRead && received >= wanted)
    {
      std::lock_guard<std::mutex> guard(m_requestMutex);
      m_lastRequest = request;
      return true;
    }
    pollfd fds[2] = {{connection, POLLIN, 0}, {m_listener.GetStopFd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0)
      return false;
    const ssize_t count = ::recv(connection, buffer, sizeof(buffer), 0);
    if (count <= 0)
      return false;
    received += size_t(count);
    if (!headRead)
      head.append(buffer, size_t(count));
    if (request.size() < kMaxRequestKept)
      request.append(buffer, std::min(size_t(count), kMaxRequestKept - request.size()));
  }
}

bool ScriptedHttpServer::Write(int connection, const std::string& bytes)
{
  size_t done = 0;
  while (done < bytes.size())
  {
    pollfd fds[2] = {{connection, POLLOUT, 0}, {m_listener.GetStopFd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0)
      return false;
    // send may take only part of the bytes, so the loop goes on from done. MSG_NOSIGNAL turns a
    // client that has gone into an error here instead of a SIGPIPE that would end the test.
    const ssize_t count = ::send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (count <= 0)
      return false;
    done += size_t(count);
    m_uWritten += size_t(count);
  }
  return true;
}

void ScriptedHttpServer::Answer(int connection)
{
  if (!ReadRequest(connection))
    return;
  ++m_iRequests;
  if (!Write(connection, m_script.m_start))
    return;
  // A piece size of 0 would never move the loop below forward, so it counts as 1.
  const size_t piece = m_script.m_uPieceBytes > 0 ? m_script.m_uPieceBytes : 1;
  for (size_t round = 0; round < m_script.m_uRounds; ++round)
  {
    // A rest of 10 bytes in pieces of 4 goes out as 4, 4 and 2, as substr stops at the end.
    for (size_t at = 0; at < m_script.m_rest.size(); at += piece)
    {
      if (m_script.m_iPauseMs > 0 && !Pause(m_script.m_iPauseMs))
        return;
      if (!Write(connection, m_script.m_rest.substr(at, piece)))
        return;
    }
  }
  if (m_script.m_bReset)
  {
    // A linger of no time makes the close that follows send a reset.
    const linger now = {1, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
  }
}

} // namespace hc::test
