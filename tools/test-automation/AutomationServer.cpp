#include "AutomationServer.h"

#include "JsonReply.h"
#include "JsonRequest.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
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

// A live server answers on the path; a file left by one that ended does not.
bool ServerAnswers(const std::string& path)
{
  sockaddr_un address;
  if (!FillAddress(path, address))
    return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

} // namespace

AutomationServer::AutomationServer()
{
  const char* recordPath = secure_getenv("HC_TEST_AUTOMATION_RECORD");
  if (recordPath && *recordPath)
    m_pRecordFile = std::fopen(recordPath, "ae");
}

AutomationServer::~AutomationServer()
{
  Stop();
  if (m_pRecordFile)
    std::fclose(m_pRecordFile);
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
  const std::string folder = SocketFolder();
  mkdir(folder.c_str(), 0700);
  struct stat info;
  // Only a folder of the user's own that no one else may enter holds the socket.
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 077) != 0)
    return -1;
  const std::string path = folder + "/" + std::to_string(port) + ".sock";
  sockaddr_un address;
  if (!FillAddress(path, address))
    return -1;
  if (lstat(path.c_str(), &info) == 0)
  {
    if (ServerAnswers(path))
      return 1;
    unlink(path.c_str());
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0 ||
      listen(fd, 16) != 0)
  {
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
  m_pending.clear();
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
  {
    auto client = m_clients.find(id);
    if (client != m_clients.end())
      ReadClient(id, client->second);
  }
  // Each request leaves the queue before its handler runs: a handler that opens a box runs a nested
  // loop which calls in here again, and that call must not answer the same request twice.
  std::deque<Pending> batch;
  while (!m_pending.empty() && batch.size() < kRequestsPerTick)
  {
    batch.push_back(std::move(m_pending.front()));
    m_pending.pop_front();
  }
  for (const Pending& pending : batch)
    HandleLine(pending.m_clientId, pending.m_line);
  ids.clear();
  for (const auto& client : m_clients)
    ids.push_back(client.first);
  for (int id : ids)
    FlushClient(id);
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
    if (m_clients.size() >= kMaxClients)
    {
      static const char refused[] = "{\"id\":null,\"values\":[],\"errors\":[\"too many clients\"]}\n";
      send(fd, refused, sizeof refused - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      close(fd);
      continue;
    }
    const int id = m_nextClientId++;
    m_clients[id].m_fd = fd;
    const nlohmann::json greeting = {
      { "server", m_name }, { "pid", getpid() }, { "port", m_port }, { "version", kVersion }
    };
    Send(id, greeting.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

void AutomationServer::ReadClient(int id, Client& client)
{
  char buffer[65536];
  while (true)
  {
    const ssize_t count = recv(client.m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
    {
      CloseClient(id);
      return;
    }
    if (count < 0)
      break;
    client.m_input.append(buffer, static_cast<size_t>(count));
    if (client.m_input.size() > kMaxLine && client.m_input.find('\n') == std::string::npos)
      break;
  }
  size_t start = 0;
  size_t end;
  while ((end = client.m_input.find('\n', start)) != std::string::npos)
  {
    if (end - start > kMaxLine)
      break;
    std::string line = client.m_input.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty())
      m_pending.push_back(Pending{ id, std::move(line) });
    start = end + 1;
  }
  client.m_input.erase(0, start);
  if (client.m_input.size() > kMaxLine)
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
    client.m_output.erase(0, static_cast<size_t>(sent));
  }
  // A client that stops reading is not allowed to hold the application's memory.
  if (client.m_output.size() > kMaxQueued)
    CloseClient(id);
}

void AutomationServer::CloseClient(int id)
{
  auto client = m_clients.find(id);
  if (client == m_clients.end())
    return;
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
  const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
  if (parsed.is_discarded())
  {
    SendError(id, nullptr, "bad JSON");
    return;
  }
  if (!parsed.is_object())
  {
    SendError(id, nullptr, "a request is an object");
    return;
  }
  const nlohmann::json requestId = parsed.contains("id") ? parsed["id"] : nlohmann::json();
  auto name = parsed.find("request");
  if (name == parsed.end() || !name->is_string())
  {
    SendError(id, requestId, "no request name");
    return;
  }
  const std::string requestName = name->get<std::string>();
  auto params = parsed.find("params");
  JsonRequest request(requestName.c_str(), params == parsed.end() ? nlohmann::json::object() : *params);
  JsonReply reply(requestId);
  try
  {
    if (requestName == "followRecords")
      FollowRecords(id, params == parsed.end() ? nlohmann::json::object() : *params, reply);
    else if (!HandleBuiltIn(requestName, params == parsed.end() ? nlohmann::json::object() : *params, reply))
    {
      auto handler = m_handlers.find(requestName);
      if (handler == m_handlers.end())
        reply.SetError(("unknown request: " + requestName).c_str());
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

bool AutomationServer::HandleBuiltIn(const std::string& name, const nlohmann::json& params, JsonReply& reply)
{
  JsonRequest request(name.c_str(), params);
  std::string error;
  if (name == "click")
  {
    const int button = request.HasParameter("button") ? request.GetInt("button") : 1;
    const int count = request.HasParameter("count") ? request.GetInt("count") : 1;
    error = m_input.Click(request.GetInt("x"), request.GetInt("y"), button, count);
  }
  else if (name == "mouse")
  {
    const char* action = request.GetString("action");
    const int button = request.HasParameter("button") ? request.GetInt("button") : 1;
    error = m_input.Mouse(action ? action : "", request.GetInt("x"), request.GetInt("y"), button);
  }
  else if (name == "key")
  {
    const char* keys = request.GetString("keys");
    const char* action = request.GetString("action");
    error = m_input.Key(keys ? keys : "", action ? action : "tap");
  }
  else if (name == "typeText")
  {
    const char* text = request.GetString("text");
    error = m_input.TypeText(text ? text : "");
  }
  else if (name == "getRecords")
  {
    const nlohmann::json* from = request.Find("since");
    const unsigned long long since = from && from->is_number_unsigned() ? from->get<unsigned long long>() : 0;
    reply.Add("next", m_nextSeq);
    for (const nlohmann::json& record : m_records)
      if (record["seq"].get<unsigned long long>() >= since)
        reply.Add("record", record);
  }
  else
  {
    return false;
  }
  if (!error.empty())
    reply.SetError(error.c_str());
  return true;
}

// The reply holds "next" and the records kept from "since" on (none without it); after it the client
// gets every new record as a line {"record": ...} until it goes.
void AutomationServer::FollowRecords(int id, const nlohmann::json& params, JsonReply& reply)
{
  const auto since = params.is_object() ? params.find("since") : params.end();
  if (!params.is_object() || (since != params.end() && !since->is_number_unsigned()))
  {
    reply.SetError("since: a record number (an unsigned integer) is needed");
    return;
  }
  auto client = m_clients.find(id);
  if (client == m_clients.end())
    return;
  client->second.m_bFollowing = true;
  reply.Add("next", m_nextSeq);
  if (since == params.end())
    return;
  const unsigned long long from = since->get<unsigned long long>();
  for (const nlohmann::json& record : m_records)
    if (record["seq"].get<unsigned long long>() >= from)
      reply.Add("record", record);
}

void AutomationServer::AddRecord(nlohmann::json record)
{
  record.emplace("seq", m_nextSeq++);
  if (m_pRecordFile)
  {
    const std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(m_pRecordFile, "%s\n", line.c_str());
    std::fflush(m_pRecordFile);
  }
  std::vector<int> followers;
  for (const auto& client : m_clients)
    if (client.second.m_bFollowing)
      followers.push_back(client.first);
  if (!followers.empty())
  {
    const nlohmann::json line = { { "record", record } };
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // A follower that stopped reading is closed by the flush once its backlog is too long.
    for (int id : followers)
      Send(id, text);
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
