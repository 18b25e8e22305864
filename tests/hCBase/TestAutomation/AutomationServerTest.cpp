// The real automation library on its own: the transport, the framing of requests and replies, and the
// limits that keep a client from harming the application.

#include "ScopedEnv.h"

#include "TestAutomation/RPCReply.h"
#include "TestAutomation/RPCRequest.h"
#include "TestAutomation/RPCServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using hc::test::ScopedEnv;
using nlohmann::json;
using TestAutomation::RPCReply;
using TestAutomation::RPCRequest;
using TestAutomation::RPCServer;

namespace {

class ServerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char folder[] = "/tmp/hc-automation-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_runtime = folder;
    m_pEnv.reset(new ScopedEnv("XDG_RUNTIME_DIR", m_runtime.c_str()));
    m_pLibrary = dlopen(HC_TEST_AUTOMATION_REAL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_pLibrary, nullptr) << dlerror();
    m_create = reinterpret_cast<RPCServer* (*)()>(dlsym(m_pLibrary, "RPCServer_Create"));
    ASSERT_NE(m_create, nullptr);
    m_pServer.reset(m_create());
  }
  void TearDown() override
  {
    for (int fd : m_clients)
      close(fd);
    m_pServer.reset();
    if (m_pLibrary)
      dlclose(m_pLibrary);
    system(("rm -rf " + m_runtime).c_str());
  }

  std::string SocketPath(int port) const { return m_runtime + "/hCTestAutomation/" + std::to_string(port) + ".sock"; }

  int Connect(int port = 54321)
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath(port).c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    m_clients.push_back(fd);
    return fd;
  }

  // Sends all of it; the server reads on the same thread, so its crank turns while the socket is full.
  void Write(int fd, const std::string& text)
  {
    size_t done = 0;
    for (int round = 0; done < text.size() && round < 100000; ++round)
    {
      const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0)
        done += static_cast<size_t>(n);
      else if (errno == EAGAIN || errno == EWOULDBLOCK)
        m_pServer->ProcessRequests();
      else
        return;
    }
  }

  // The next line from the server, turning the server's crank meanwhile; "<closed>" when it hung up.
  std::string ReadLine(int fd, RPCServer* server = nullptr)
  {
    server = server ? server : m_pServer.get();
    std::string& buffer = m_buffers[fd];
    for (int round = 0; round < 2000; ++round)
    {
      const size_t end = buffer.find('\n');
      if (end != std::string::npos)
      {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return line;
      }
      server->ProcessRequests();
      pollfd ready{ fd, POLLIN, 0 };
      if (poll(&ready, 1, 5) > 0)
      {
        char chunk[65536];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
          return "<closed>";
        buffer.append(chunk, static_cast<size_t>(n));
      }
    }
    return "<timeout>";
  }

  json Call(int fd, const std::string& line)
  {
    Write(fd, line + "\n");
    const std::string reply = ReadLine(fd);
    return json::parse(reply, nullptr, false);
  }

  std::string m_runtime;
  std::unique_ptr<ScopedEnv> m_pEnv;
  void* m_pLibrary = nullptr;
  RPCServer* (*m_create)() = nullptr;
  std::unique_ptr<RPCServer> m_pServer;
  std::vector<int> m_clients;
  std::map<int, std::string> m_buffers;
};

RPCServer* g_pServer = nullptr;
std::vector<std::string> g_handled;

void Echo(RPCRequest* request, void*, RPCReply* reply)
{
  const char* text = request->GetString("text");
  g_handled.push_back(text ? text : "<null>");
  reply->SetString(text ? text : "<null>", "item");
  reply->SetBool(request->GetBool("flag"), "flag");
  reply->SetString("second", "item");
  reply->SetInt(-3, "n");
  reply->SetFloat(0.5f, "f");
  // A box opened by a handler runs a nested loop, which turns the crank again.
  if (g_pServer)
    g_pServer->ProcessRequests();
}

TEST_F(ServerTest, GreetsAndAnswersInOrder)
{
  ASSERT_EQ(m_pServer->Start("APP:Test", 54321), 0);
  struct stat info;
  ASSERT_EQ(stat(SocketPath(54321).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((m_runtime + "/hCTestAutomation").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  m_pServer->RegisterHandler("echo", &Echo);
  const int fd = Connect();
  const json greeting = json::parse(ReadLine(fd));
  EXPECT_EQ(greeting, (json{ { "server", "APP:Test" }, { "pid", getpid() }, { "port", 54321 }, { "version", 4 } }));

  g_pServer = m_pServer.get();
  g_handled.clear();
  // Two requests in one write: the nested crank inside the first handler must not answer either again.
  Write(fd, R"({"id":1,"request":"echo","params":{"text":"a","flag":true}})" "\n"
            R"({"id":"two","request":"echo","params":{"text":5}})" "\n");
  const json first = json::parse(ReadLine(fd));
  const json second = json::parse(ReadLine(fd));
  g_pServer = nullptr;
  EXPECT_EQ(first, json::parse(R"({"id":1,"values":[["item","a"],["flag",true],["item","second"],["n",-3],["f",0.5]],"errors":[]})"));
  // A mistyped parameter reads as a null text and false.
  EXPECT_EQ(second["values"][0], json::parse(R"(["item","<null>"])"));
  EXPECT_EQ(second["values"][1], json::parse(R"(["flag",false])"));
  EXPECT_EQ(g_handled, (std::vector<std::string>{ "a", "<null>" }));

  // Bad lines get an error and the connection stays.
  for (const std::string& bad : { std::string("not json"), std::string("[1]"), std::string("{\"id\":3}"),
                                  std::string("{\"id\":4,\"request\":\"nothing\"}"), std::string("\"\xff\xfe\"") })
  {
    const json reply = Call(fd, bad);
    ASSERT_FALSE(reply.is_discarded()) << bad;
    EXPECT_FALSE(reply["errors"].empty()) << bad;
  }
  EXPECT_EQ(Call(fd, R"({"id":5,"request":"echo","params":{"text":"still here"}})")["values"][0][1], "still here");

  // Stopping removes the socket.
  m_pServer->Stop();
  EXPECT_NE(stat(SocketPath(54321).c_str(), &info), 0);
}

TEST_F(ServerTest, PortsAnsweredByALiveServerAreBusyAndStaleFilesAreReused)
{
  ASSERT_EQ(m_pServer->Start("APP:First", 54321), 0);
  std::unique_ptr<RPCServer> second(m_create());
  EXPECT_NE(second->Start("APP:Second", 54321), 0);
  EXPECT_EQ(second->Start("APP:Second", 54322), 0);
  second.reset();

  // A socket file nobody listens on any more.
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath(54323).c_str());
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(stale);
  std::unique_ptr<RPCServer> third(m_create());
  EXPECT_EQ(third->Start("APP:Third", 54323), 0);
}

TEST_F(ServerTest, AFolderOthersMayEnterIsRefused)
{
  const std::string folder = m_runtime + "/hCTestAutomation";
  const struct
  {
    const char* m_what;
    std::string m_setup;
  } cases[] = {
    { "group may enter", "mkdir -p " + folder + " && chmod 0750 " + folder },
    { "a link", "ln -s /tmp " + folder },
    { "another user's", "mkdir -p " + folder + " && chmod 0700 " + folder + " && chown 65534 " + folder },
  };
  for (const auto& c : cases)
  {
    system(("rm -rf " + folder).c_str());
    ASSERT_EQ(system(c.m_setup.c_str()), 0) << c.m_what;
    EXPECT_NE(m_pServer->Start("APP:Test", 54321), 0) << c.m_what;
  }
  system(("rm -rf " + folder).c_str());
}

TEST_F(ServerTest, AFollowerGetsEveryRecordAsItIsMadeUntilTheServerStops)
{
  ASSERT_EQ(m_pServer->Start("APP:Test", 54321), 0);
  m_pServer->RecordEvent("MouseEvent", "LeftDown(1,2)", 0);
  const int follower = Connect();
  const int asker = Connect();
  ReadLine(follower);
  ReadLine(asker);
  for (const char* params : { R"({"since":"x"})", R"({"since":-5})", R"("str")" })
  {
    const json refused = Call(asker, std::string(R"({"id":1,"request":"followRecords","params":)") + params + "}");
    ASSERT_EQ(refused["errors"].size(), 1u) << params;
    EXPECT_EQ(refused["errors"][0].get<std::string>().rfind("since", 0), 0u) << params;
  }

  // The records kept from "since" on come with the answer; later ones as they are made.
  EXPECT_EQ(Call(follower, R"({"id":2,"request":"followRecords","params":{"since":1}})")["values"],
            json::parse(R"json([["next",2],["record",{"kind":"event","name":"MouseEvent","detail":"LeftDown(1,2)","value":0,"seq":1}]])json"));
  m_pServer->RecordEvent("TypedText", "A", 0);
  m_pServer->NotifyWindowEvent("Title", "Host", "Hide");
  // The click that ends the program is recorded just before its server stops: it still arrives.
  m_pServer->RecordEvent("MouseEvent", "LeftUp(1,2)", 0);
  m_pServer->Stop();
  std::vector<std::string> lines;
  for (std::string line = ReadLine(follower); line != "<closed>" && line != "<timeout>"; line = ReadLine(follower))
    lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{
                     R"json({"record":{"detail":"A","kind":"event","name":"TypedText","seq":2,"value":0}})json",
                     R"json({"record":{"event":"Hide","kind":"window","object":"Host","seq":3,"title":"Title"}})json",
                     R"json({"record":{"detail":"LeftUp(1,2)","kind":"event","name":"MouseEvent","seq":4,"value":0}})json" }));
  // One that only asked gets nothing it did not ask for.
  EXPECT_EQ(ReadLine(asker), "<closed>");
}

TEST_F(ServerTest, LimitsProtectTheApplication)
{
  ASSERT_EQ(m_pServer->Start("APP:Test", 54321), 0);
  // Sixteen clients at most.
  std::vector<int> fds;
  for (int i = 0; i < 16; ++i)
  {
    fds.push_back(Connect());
    ASSERT_NE(ReadLine(fds.back()).find("\"server\""), std::string::npos);
  }
  const int extra = Connect();
  EXPECT_NE(ReadLine(extra).find("too many clients"), std::string::npos);
  EXPECT_EQ(ReadLine(extra), "<closed>");
  for (int fd : fds)
    shutdown(fd, SHUT_RDWR);
  m_pServer->ProcessRequests();

  // A line past 1 MiB: an error, then the connection ends.
  const int talker = Connect();
  ReadLine(talker);
  Write(talker, std::string((1 << 20) + 10, 'x'));
  EXPECT_NE(ReadLine(talker).find("line too long"), std::string::npos);
  EXPECT_EQ(ReadLine(talker), "<closed>");

  // Only the last 10,000 records are kept; "since" picks the newer ones.
  for (int i = 0; i < 10005; ++i)
    m_pServer->RecordEvent("MouseEvent", "Move(1,2)", i);
  m_pServer->RecordDialog("Title", "Message", "Buttons");
  m_pServer->NotifyWindowEvent("Title", "Host", "Show");
  m_pServer->ReportTextValue("Text", 7);
  const int reader = Connect();
  ReadLine(reader);
  json reply = Call(reader, R"({"id":1,"request":"getRecords","params":{"since":10006}})");
  EXPECT_EQ(reply["values"], json::parse(R"([["next",10009],
    ["record",{"kind":"dialog","title":"Title","message":"Message","buttons":"Buttons","seq":10006}],
    ["record",{"kind":"window","title":"Title","object":"Host","event":"Show","seq":10007}],
    ["record",{"kind":"text","text":"Text","value":7,"seq":10008}]])"));
  reply = Call(reader, R"({"id":2,"request":"getRecords"})");
  EXPECT_EQ(reply["values"].size(), 10001u);
  EXPECT_EQ(reply["values"][1][1]["seq"], 9);

  // A client that asks and never reads is dropped once 4 MiB wait for it.
  for (int i = 0; i < 8; ++i)
    Write(reader, R"({"id":3,"request":"getRecords"})" "\n");
  for (int i = 0; i < 20; ++i)
    m_pServer->ProcessRequests();
  EXPECT_FALSE(m_pServer->HasClient());
}

} // namespace
