#include "AutomationServer.h"

#include "JsonReply.h"
#include "JsonRequest.h"
#include "RequestFields.h"
#include "RequestLine.h"
#include "Util/ShownName.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace TestAutomation {

namespace {

std::string Text(const char* text)
{
  return text ? std::string(text) : std::string();
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A live server answers on the path; a file left by one that ended does not. The connection is not
// waited for: a listener that takes none, its queue full, would hold the application's start for as
// long as it likes. Such a one listens all the same.
bool ServerAnswers(const std::string& path)
{
  sockaddr_un address;
  if (!FillAddress(path, address))
    return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  const bool answers =
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
  close(fd);
  return answers;
}

// Why the folder cannot hold the socket, naming it; empty when it can. Only a folder of the user's own
// that no one else may enter holds it.
std::string FolderProblem(const std::string& folder)
{
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return folder + ": cannot be made: " + std::strerror(errno);
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0)
    return folder + ": " + std::strerror(errno);
  if (S_ISLNK(info.st_mode))
    return folder + ": a symbolic link, not a folder";
  if (!S_ISDIR(info.st_mode))
    return folder + ": not a folder";
  if (info.st_uid != getuid())
    return folder + ": owned by another user (uid " + std::to_string(info.st_uid) + ")";
  if ((info.st_mode & 077) != 0)
  {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned int>(info.st_mode & 07777));
    return folder + ": others may enter it (mode " + mode + "; it must be 0700)";
  }
  return std::string();
}

// The peer closed its end entirely; one that only stopped writing still reads its answers.
bool PeerGone(int fd)
{
  pollfd state{ fd, 0, 0 };
  return poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR)) != 0;
}

} // namespace

AutomationServer::AutomationServer()
{
  const char* recordPath = secure_getenv("HC_TEST_AUTOMATION_RECORD");
  if (!recordPath || !*recordPath)
    return;
  // Opened without waiting, on the application's thread: a FIFO or a device is refused unopened.
  m_recordPath = recordPath;
  m_recordFile = Util::NamedFile::OpenToWrite(String(recordPath), Util::NamedFile::Writing::Append);
  if (!m_recordFile.IsOpen())
    m_recordError = std::string(recordPath) + ": " + m_recordFile.DescribeProblem().c_str();
}

AutomationServer::~AutomationServer()
{
  Stop();
}

std::string AutomationServer::SocketFolder()
{
  const char* runtime = secure_getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/')
    return std::string(runtime) + "/hCTestAutomation";
  return "/tmp/hCTestAutomation-" + std::to_string(getuid());
}

int AutomationServer::Start(const char* serverName, int port)
{
  if (m_listener >= 0)
    return port == m_port ? 0 : 1;
  // A session whose records were asked for and cannot be kept would learn it only when it is over:
  // the server does not start, and says why.
  m_startError = m_recordError;
  if (!m_startError.empty())
    return -1;
  const std::string folder = SocketFolder();
  m_startError = FolderProblem(folder);
  if (!m_startError.empty())
    return -1;
  const std::string path = folder + "/" + std::to_string(port) + ".sock";
  sockaddr_un address;
  if (!FillAddress(path, address))
  {
    m_startError = path + ": too long for the name of a socket";
    return -1;
  }
  struct stat info;
  if (lstat(path.c_str(), &info) == 0)
  {
    if (ServerAnswers(path))
    {
      m_startError = path + ": another server listens there";
      return 1;
    }
    unlink(path.c_str());
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
  {
    m_startError = std::string("no socket: ") + std::strerror(errno);
    return -1;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0 ||
      listen(fd, 16) != 0)
  {
    m_startError = path + ": " + std::strerror(errno);
    close(fd);
    return 1;
  }
  m_listener = fd;
  m_socketPath = path;
  m_port = port;
  m_name = Text(serverName);
  return 0;
}

void AutomationServer::Stop()
{
  if (m_listener >= 0)
  {
    close(m_listener);
    m_listener = -1;
    unlink(m_socketPath.c_str());
  }
  while (!m_clients.empty())
    CloseClient(m_clients.begin()->first);
}

void AutomationServer::RegisterHandler(const char* requestName, RPCHandler handler)
{
  if (requestName && handler)
    m_handlers[requestName] = handler;
}

void AutomationServer::UnregisterHandler(const char* requestName)
{
  if (requestName)
    m_handlers.erase(requestName);
}

void AutomationServer::ProcessRequests()
{
  AcceptClients();
  std::vector<int> ids;
  for (const auto& client : m_clients)
    ids.push_back(client.first);
  for (int id : ids)
    ReadClient(id);
  // The clients take turns, one request each, so one that sends much cannot keep the others waiting.
  // Each request leaves its queue before its handler runs: a handler that opens a box runs a nested
  // loop which calls in here again, and that call must not answer the same request twice.
  size_t handled = 0;
  bool progress = true;
  while (progress && handled < kRequestsPerTick)
  {
    progress = false;
    for (int id : ids)
    {
      if (handled >= kRequestsPerTick)
        break;
      if (HandleNextRequest(id))
      {
        ++handled;
        progress = true;
      }
    }
  }
  ids.clear();
  for (const auto& client : m_clients)
    ids.push_back(client.first);
  for (int id : ids)
  {
    FlushClient(id);
    CloseIfAnswered(id);
  }
}

void AutomationServer::CloseIfAnswered(int id)
{
  auto found = m_clients.find(id);
  if (found == m_clients.end())
    return;
  const Client& client = found->second;
  if (!client.m_bInputEnded || client.m_bBusy)
    return;
  // A client that went is closed now, a follower too: an idle application makes no record whose send
  // would fail, and what the client holds down must not wait for one. One that only shut its writing
  // side is closed once answered, unless it follows the records, which it reads until it goes.
  const bool answered = client.m_pending.empty() && client.m_input.empty() && client.m_output.empty();
  if (PeerGone(client.m_fd) || (answered && !client.m_bFollowing))
    CloseClient(id);
}

bool AutomationServer::HandleNextRequest(int id)
{
  auto found = m_clients.find(id);
  if (found == m_clients.end())
    return false;
  Client& client = found->second;
  if (client.m_bBusy || client.m_pending.empty() || client.m_output.size() >= kMaxUnsent)
    return false;
  // A client that went takes its queue along: the requests of a test that gave up do not act.
  if (PeerGone(client.m_fd))
  {
    CloseClient(id);
    return false;
  }
  const std::string line = std::move(client.m_pending.front());
  client.m_pending.pop_front();
  client.m_pendingBytes -= line.size();
  client.m_bBusy = true;
  HandleLine(id, line);
  found = m_clients.find(id);
  if (found != m_clients.end())
    found->second.m_bBusy = false;
  return true;
}

void AutomationServer::AcceptClients()
{
  if (m_listener < 0)
    return;
  while (true)
  {
    const int fd = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
      return;
    ucred credentials;
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != getuid())
    {
      close(fd);
      continue;
    }
    if (m_clients.size() >= kMaxClients && !DropIdlestClient())
    {
      static const char refused[] = "{\"id\":null,\"values\":[],\"errors\":[\"too many clients\"]}\n";
      send(fd, refused, sizeof refused - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      close(fd);
      continue;
    }
    const int id = m_nextClientId++;
    m_clients[id].m_fd = fd;
    m_clients[id].m_lastActive = std::chrono::steady_clock::now();
    const nlohmann::json greeting = {
      { "server", m_name }, { "pid", getpid() }, { "port", m_port }, { "version", kVersion }
    };
    Send(id, greeting.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

bool AutomationServer::DropIdlestClient()
{
  auto idlest = m_clients.end();
  // A recorder only listens: it goes only when every client is one.
  const auto longerIdle = [](const Client& one, const Client& other) {
    if (one.m_bFollowing != other.m_bFollowing)
      return !one.m_bFollowing;
    return one.m_lastActive < other.m_lastActive;
  };
  for (auto client = m_clients.begin(); client != m_clients.end(); ++client)
    if (!client->second.m_bBusy && (idlest == m_clients.end() || longerIdle(client->second, idlest->second)))
      idlest = client;
  if (idlest == m_clients.end())
    return false;
  const int id = idlest->first;
  SendError(id, nullptr, "closed: idle longest when a new client came");
  CloseClient(id);
  return true;
}

bool AutomationServer::HasRoom(const Client& client) const
{
  return client.m_pending.size() < kMaxPendingPerClient && client.m_pendingBytes < kMaxLine &&
         client.m_output.size() < kMaxUnsent;
}

void AutomationServer::TakeLines(Client& client)
{
  size_t start = 0;
  size_t end;
  while (HasRoom(client) && (end = client.m_input.find('\n', start)) != std::string::npos && end - start <= kMaxLine)
  {
    std::string line = client.m_input.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty())
    {
      client.m_pendingBytes += line.size();
      client.m_pending.push_back(std::move(line));
    }
    start = end + 1;
  }
  client.m_input.erase(0, start);
}

void AutomationServer::ReadClient(int id)
{
  auto found = m_clients.find(id);
  if (found == m_clients.end())
    return;
  Client& client = found->second;
  if (!HasRoom(client) && PeerGone(client.m_fd))
  {
    CloseClient(id);
    return;
  }
  TakeLines(client);
  char buffer[65536];
  // A client with its queue full is left unread: what it sends waits in the socket, not here.
  while (!client.m_bInputEnded && HasRoom(client) && client.m_input.size() <= kMaxLine)
  {
    const ssize_t count = recv(client.m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
    {
      CloseClient(id);
      return;
    }
    if (count < 0)
      break;
    // The end of what it sends, not of the client: it still reads the answers to its requests.
    if (count == 0)
      client.m_bInputEnded = true;
    client.m_lastActive = std::chrono::steady_clock::now();
    client.m_input.append(buffer, static_cast<size_t>(count));
    TakeLines(client);
  }
  // Its last request may come without a line feed.
  if (client.m_bInputEnded && !client.m_input.empty() && client.m_input.find('\n') == std::string::npos &&
      client.m_input.size() <= kMaxLine)
  {
    client.m_input += '\n';
    TakeLines(client);
  }
  const size_t end = client.m_input.find('\n');
  if (end == std::string::npos ? client.m_input.size() > kMaxLine : end > kMaxLine)
  {
    SendError(id, nullptr, "line too long");
    FlushClient(id);
    CloseClient(id);
  }
}

void AutomationServer::Send(int id, const std::string& line)
{
  auto client = m_clients.find(id);
  if (client == m_clients.end())
    return;
  client->second.m_output += line;
  client->second.m_output += '\n';
  FlushClient(id);
}

void AutomationServer::FlushClient(int id)
{
  auto found = m_clients.find(id);
  if (found == m_clients.end())
    return;
  Client& client = found->second;
  while (!client.m_output.empty())
  {
    const ssize_t sent = send(client.m_fd, client.m_output.data(), client.m_output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
      break;
    if (sent < 0)
    {
      CloseClient(id);
      return;
    }
    client.m_lastActive = std::chrono::steady_clock::now();
    client.m_output.erase(0, static_cast<size_t>(sent));
  }
}

void AutomationServer::CloseClient(int id)
{
  auto client = m_clients.find(id);
  if (client == m_clients.end())
    return;
  // Keys and buttons a crashed test held down would stay down for the whole session.
  m_input.Release(client->second.m_held);
  close(client->second.m_fd);
  m_clients.erase(client);
}

void AutomationServer::SendError(int id, const nlohmann::json& requestId, const std::string& message)
{
  JsonReply reply(requestId);
  reply.SetError(message.c_str());
  Send(id, reply.Dump());
}

void AutomationServer::HandleLine(int id, const std::string& line)
{
  const RequestLine parsed(line, kMaxDepth);
  if (!parsed.IsValid())
  {
    SendError(id, parsed.GetId(), parsed.GetError());
    return;
  }
  const std::string& requestName = parsed.GetName();
  JsonRequest request(requestName, parsed.GetParams());
  JsonReply reply(parsed.GetId());
  try
  {
    auto client = m_clients.find(id);
    if (client == m_clients.end())
      return;
    RequestFields::OwnFields fields;
    std::string error;
    if (RequestFields::ReadOwnRequest(requestName, request, fields, error))
    {
      if (error.empty())
        HandleOwnRequest(id, requestName, fields, reply);
      else
        reply.SetError(error.c_str());
    }
    else
    {
      auto handler = m_handlers.find(requestName);
      error = RequestFields::CheckApplicationRequest(requestName, request);
      if (handler == m_handlers.end())
        reply.SetError(("unknown request: " + requestName).c_str());
      else if (!error.empty())
        reply.SetError(error.c_str());
      else
        handler->second(&request, nullptr, &reply);
    }
  }
  catch (const std::exception& error)
  {
    reply.SetError((std::string("internal error: ") + error.what()).c_str());
  }
  Send(id, reply.Dump());
}

// Every field was checked before: a refused request never reaches here, so it sends nothing to the display.
void AutomationServer::HandleOwnRequest(int id, const std::string& name, const RequestFields::OwnFields& fields,
                                        JsonReply& reply)
{
  auto client = m_clients.find(id);
  if (client == m_clients.end())
    return;
  XTestInput::Held& held = client->second.m_held;
  std::string error;
  if (name == "click")
    error = m_input.Click(fields.m_x, fields.m_y, fields.m_button, fields.m_count);
  else if (name == "mouse")
    error = m_input.Mouse(fields.m_action, fields.m_x, fields.m_y, fields.m_button, held);
  else if (name == "key")
    error = m_input.Key(fields.m_text, fields.m_action, held);
  else if (name == "typeText")
    error = m_input.TypeText(fields.m_text);
  else
  {
    // The reply holds "next" and the records kept from "since" on (all of them for "getRecords" without
    // it, none for "followRecords"); a follower then gets every new record as a line {"record": ...}
    // until it goes.
    const unsigned long long since = name == "followRecords" && !fields.m_bSinceGiven ? m_nextSeq : fields.m_since;
    if (name == "followRecords")
      client->second.m_bFollowing = true;
    reply.Add("next", m_nextSeq);
    for (const nlohmann::json& record : m_records)
      if (record["seq"].get<unsigned long long>() >= since)
        reply.Add("record", record);
  }
  if (!error.empty())
    reply.SetError(error.c_str());
}

void AutomationServer::AddRecord(nlohmann::json record)
{
  record.emplace("seq", m_nextSeq++);
  if (m_recordFile.IsOpen())
  {
    // One write a line: the file is opened to append, so each line lands whole at its end.
    const std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
    struct stat before;
    const bool sized = fstat(m_recordFile.GetDescriptor(), &before) == 0;
    if (!m_recordFile.Write(line.data(), line.size()))
    {
      // A full disk or a size limit: the part of the line that went is taken back, or a replay would
      // refuse the whole file for its last line, and the records are no longer kept, which is said once.
      const int error = m_recordFile.GetError();
      if (sized && ftruncate(m_recordFile.GetDescriptor(), before.st_size) != 0)
        Util::SayLine("hCTestAutomation: %s: its last line is cut short", Util::ShownText(m_recordPath).c_str());
      Util::SayLine("hCTestAutomation: %s: records are no longer kept: %s", Util::ShownText(m_recordPath).c_str(),
                    std::strerror(error));
      m_recordFile.Close();
    }
  }
  std::vector<int> followers;
  for (const auto& client : m_clients)
    if (client.second.m_bFollowing)
      followers.push_back(client.first);
  if (!followers.empty())
  {
    const nlohmann::json line = { { "record", record } };
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // A follower that stopped reading may not hold the application's memory: it is closed.
    for (int id : followers)
    {
      auto follower = m_clients.find(id);
      if (follower != m_clients.end() && follower->second.m_output.size() >= kMaxUnsent)
        CloseClient(id);
      else
        Send(id, text);
    }
  }
  m_records.push_back(std::move(record));
  if (m_records.size() > kRecordsKept)
    m_records.pop_front();
}

void AutomationServer::RecordDialog(const char* title, const char* message, const char* buttons)
{
  AddRecord({ { "kind", "dialog" }, { "title", Text(title) }, { "message", Text(message) }, { "buttons", Text(buttons) } });
}

void AutomationServer::RecordEvent(const char* name, const char* detail, int value)
{
  AddRecord({ { "kind", "event" }, { "name", Text(name) }, { "detail", Text(detail) }, { "value", value } });
}

void AutomationServer::ReportTextValue(const char* text, unsigned int value)
{
  AddRecord({ { "kind", "text" }, { "text", Text(text) }, { "value", value } });
}

void AutomationServer::NotifyWindowEvent(const char* title, const char* objectName, const char* event)
{
  AddRecord({ { "kind", "window" }, { "title", Text(title) }, { "object", Text(objectName) }, { "event", Text(event) } });
}

} // namespace TestAutomation
