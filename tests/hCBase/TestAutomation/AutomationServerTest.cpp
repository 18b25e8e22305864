// The real automation library on its own: the transport, the framing of requests and replies, and the
// limits that keep a client from harming the application.

#include "AutomationServerFixture.h"
#include "OpenWatch.h"
#include "TestEnvironment.h"

#include <fcntl.h>
#include <sys/resource.h>

namespace {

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
  EXPECT_EQ(greeting, (json{ { "server", "APP:Test" }, { "pid", getpid() }, { "port", 54321 }, { "version", 5 } }));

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
  EXPECT_EQ(m_pServer->GetStartError(), nullptr);
  std::unique_ptr<RPCServer> second(m_create());
  EXPECT_NE(second->Start("APP:Second", 54321), 0);
  ASSERT_NE(second->GetStartError(), nullptr);
  EXPECT_EQ(std::string(second->GetStartError()), SocketPath(54321) + ": another server listens there");
  EXPECT_EQ(second->Start("APP:Second", 54322), 0);
  EXPECT_EQ(second->GetStartError(), nullptr);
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

  // A listener that takes no connection, its queue full: it listens, and the start does not wait for it.
  const int stuck = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath(54324).c_str());
  ASSERT_EQ(bind(stuck, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(stuck, 0), 0);
  std::vector<int> queued;
  for (int i = 0; i < 8; ++i)
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    queued.push_back(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      break;
  }
  ASSERT_EQ(errno, EAGAIN) << "the listener's queue did not fill";
  std::unique_ptr<RPCServer> fourth(m_create());
  EXPECT_NE(fourth->Start("APP:Fourth", 54324), 0);
  ASSERT_NE(fourth->GetStartError(), nullptr);
  EXPECT_EQ(std::string(fourth->GetStartError()), SocketPath(54324) + ": another server listens there");
  for (int fd : queued)
    close(fd);
  close(stuck);
}

TEST_F(ServerTest, AFolderOthersMayEnterIsRefused)
{
  const std::string folder = m_runtime + "/hCTestAutomation";
  // The reason names the folder, so whoever meets it knows what to mend.
  const struct
  {
    const char* m_what;
    std::string m_setup;
    std::string m_reason;
  } cases[] = {
    { "group may enter", "mkdir -p " + folder + " && chmod 0750 " + folder,
      folder + ": others may enter it (mode 0750; it must be 0700)" },
    { "a link", "ln -s /tmp " + folder, folder + ": a symbolic link, not a folder" },
    { "a file", "touch " + folder, folder + ": not a folder" },
    { "another user's", "mkdir -p " + folder + " && chmod 0700 " + folder + " && chown 65534 " + folder,
      folder + ": owned by another user (uid 65534)" },
  };
  for (const auto& c : cases)
  {
    system(("rm -rf " + folder).c_str());
    ASSERT_EQ(system(c.m_setup.c_str()), 0) << c.m_what;
    EXPECT_NE(m_pServer->Start("APP:Test", 54321), 0) << c.m_what;
    ASSERT_NE(m_pServer->GetStartError(), nullptr) << c.m_what;
    EXPECT_EQ(std::string(m_pServer->GetStartError()), c.m_reason) << c.m_what;
  }
  system(("rm -rf " + folder).c_str());
}

// The record file is opened on the application's thread before its window: what is not a regular file
// is refused without being opened (a FIFO's open would wait for a reader for ever) and told as the
// reason the server did not start. A regular file gets each record appended as a line.
TEST_F(ServerTest, ARecordFileThatIsNoFileIsTheReasonTheServerDoesNotStart)
{
  const std::string fifo = m_runtime + "/records.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/null", (m_runtime + "/to-null").c_str()), 0);
  // The test's own end of the FIFO, opened before the watch: an open of the other end would not wait,
  // and the watch would see it.
  const int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  hc::test::OpenWatch watch;
  ASSERT_TRUE(watch.Add(fifo));
  const struct
  {
    std::string m_name;
    const char* m_reason;
  } cases[] = {
    { fifo, "is a FIFO, not a file" },
    { m_runtime + "/to-null", "is a device, not a file" },
    { m_runtime, "is a folder, not a file" },
    { m_runtime + "/missing/records.jsonl", "No such file or directory" },
  };
  for (const auto& c : cases)
  {
    ScopedEnv record("HC_TEST_AUTOMATION_RECORD", c.m_name.c_str());
    std::unique_ptr<RPCServer> server(m_create());
    EXPECT_NE(server->Start("APP:Test", 54321), 0) << c.m_name;
    ASSERT_NE(server->GetStartError(), nullptr) << c.m_name;
    EXPECT_EQ(std::string(server->GetStartError()), c.m_name + ": " + c.m_reason);
    server->RecordEvent("MouseEvent", "LeftDown(1,2)", 0);
  }
  char bytes[4096];
  EXPECT_FALSE(watch.SawAnOpen()) << "the FIFO was opened";
  EXPECT_LE(read(reader, bytes, sizeof(bytes)), 0) << "a record reached the FIFO";
  close(reader);

  const std::string file = m_runtime + "/records.jsonl";
  hc::test::WriteFileBytes(file, "kept\n");
  ScopedEnv record("HC_TEST_AUTOMATION_RECORD", file.c_str());
  std::unique_ptr<RPCServer> server(m_create());
  EXPECT_EQ(server->Start("APP:Test", 54321), 0);
  server->RecordEvent("MouseEvent", "LeftDown(1,2)", 0);
  server->ReportTextValue("Text", 7);
  EXPECT_EQ(hc::test::ReadFileBytes(file),
            "kept\n"
            R"json({"detail":"LeftDown(1,2)","kind":"event","name":"MouseEvent","seq":1,"value":0})json" "\n"
            R"({"kind":"text","seq":2,"text":"Text","value":7})" "\n");
}

// A record file that can take no more (a full disk, a size limit) loses no line halfway: the part
// that went is taken back, one line says the records are no longer kept, and nothing more is written.
TEST_F(ServerTest, ARecordFileThatCanTakeNoMoreSaysSoOnceAndKeepsWholeLines)
{
  // Its name, from the environment, is shown as outside text: the line stays one line.
  const std::string file = m_runtime + "/records\n\x1B[2J\xE2\x80\xAE.jsonl";
  const std::string shown = m_runtime + "/records[2J.jsonl";
  hc::test::WriteFileBytes(file, "kept\n");
  ScopedEnv record("HC_TEST_AUTOMATION_RECORD", file.c_str());
  std::unique_ptr<RPCServer> server(m_create());
  ASSERT_EQ(server->Start("APP:Test", 54321), 0);
  server->RecordEvent("MouseEvent", "LeftDown(1,2)", 0);
  const std::string whole = hc::test::ReadFileBytes(file);

  // Room for half a record more. The limit's signal is left as it is: a write past the limit fails as
  // on a full disk by the program's own rule, not the test's.
  rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit small{ static_cast<rlim_t>(whole.size() + 40), limit.rlim_max };
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i)
    server->RecordEvent("MouseEvent", "LeftUp(1,2)", 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &limit);

  EXPECT_EQ(said, "hCTestAutomation: " + shown + ": records are no longer kept: File too large\n");
  EXPECT_EQ(hc::test::ReadFileBytes(file), whole);
  server->RecordEvent("MouseEvent", "LeftUp(3,4)", 0);
  EXPECT_EQ(hc::test::ReadFileBytes(file), whole);
}

TEST_F(ServerTest, AFollowerGetsEveryRecordAsItIsMadeUntilTheServerStops)
{
  ASSERT_EQ(m_pServer->Start("APP:Test", 54321), 0);
  m_pServer->RecordEvent("MouseEvent", "LeftDown(1,2)", 0);
  const int follower = Connect();
  const int asker = Connect();
  ReadLine(follower);
  ReadLine(asker);
  const std::pair<const char*, const char*> refusals[] = {
    { R"({"since":"x"})", "field \"since\"" }, { R"({"since":-5})", "field \"since\"" },
    { R"("str")", "field \"params\"" }, { R"({"from":1})", "\"from\"" },
  };
  for (const auto& refusal : refusals)
  {
    const json refused =
        Call(asker, std::string(R"({"id":1,"request":"followRecords","params":)") + refusal.first + "}");
    ASSERT_EQ(refused["errors"].size(), 1u) << refusal.first;
    EXPECT_NE(refused["errors"][0].get<std::string>().find(refusal.second), std::string::npos)
        << refused["errors"][0].get<std::string>();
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

// A client that went is closed, whether it asked or followed the records; one that only shut its
// writing side stays while it reads.
TEST_F(ServerTest, AClientThatWentIsClosedFollowerOrNot)
{
  ASSERT_EQ(m_pServer->Start("APP:Test", 54321), 0);
  for (const char* request : { R"({"id":1,"request":"getRecords"})", R"({"id":1,"request":"followRecords"})" })
  {
    const int fd = Connect();
    ReadLine(fd);
    ASSERT_TRUE(Call(fd, request)["errors"].empty()) << request;
    EXPECT_TRUE(m_pServer->HasClient()) << request;
    close(fd);
    m_clients.pop_back();
    // Nothing is recorded meanwhile, as in an idle application: no failed send closes it either.
    for (int i = 0; i < 5; ++i)
      m_pServer->ProcessRequests();
    EXPECT_FALSE(m_pServer->HasClient()) << request;
  }
}

TEST_F(ServerTest, AFollowerThatStopsReadingIsClosedInsteadOfGrowingTheProgram)
{
  ASSERT_EQ(m_pServer->Start("APP:Test", 54321), 0);
  const int follower = Connect();
  ReadLine(follower);
  ASSERT_TRUE(Call(follower, R"({"id":1,"request":"followRecords"})")["errors"].empty());
  // 8 MB of records made while the follower reads nothing.
  const std::string detail(4096, 'd');
  for (int i = 0; i < 2000; ++i)
    m_pServer->RecordEvent("TypedText", detail.c_str(), 0);
  size_t received = 0;
  for (std::string line = ReadLine(follower); line != "<closed>" && line != "<timeout>"; line = ReadLine(follower))
    received += line.size();
  EXPECT_LT(received, 2u << 20);
}

TEST_F(ServerTest, LimitsProtectTheApplication)
{
  ASSERT_EQ(m_pServer->Start("APP:Test", 54321), 0);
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
}

int g_counted = 0;

void Count(RPCRequest*, void*, RPCReply* reply)
{
  ++g_counted;
  reply->SetInt(g_counted, "n");
}

// A client that writes its requests and then shuts its writing side (as "nc -N" does) reads on: each
// request it sent is answered, more than the queue holds at once and the last without its line feed too,
// and then the server closes. One that follows the records keeps getting them.
TEST_F(ServerTest, AHalfClosedClientIsAnsweredThenClosed)
{
  ASSERT_EQ(m_pServer->Start("APP:Test", 54321), 0);
  m_pServer->RegisterHandler("count", &Count);
  g_counted = 0;
  const int fd = Connect();
  ReadLine(fd);
  std::string lines;
  std::vector<int> sent;
  for (int i = 1; i <= 12; ++i)
  {
    lines += "{\"id\":" + std::to_string(i) + ",\"request\":\"count\"}\n";
    sent.push_back(i);
  }
  Write(fd, lines + R"({"id":13,"request":"count"})");
  sent.push_back(13);
  ASSERT_EQ(shutdown(fd, SHUT_WR), 0);
  std::vector<int> answered;
  std::string line;
  for (line = ReadLine(fd); line != "<closed>" && line != "<timeout>"; line = ReadLine(fd))
    answered.push_back(json::parse(line)["id"].get<int>());
  EXPECT_EQ(answered, sent);
  EXPECT_EQ(line, "<closed>");
  EXPECT_EQ(g_counted, 13);

  const int follower = Connect();
  ReadLine(follower);
  Write(follower, R"({"id":1,"request":"followRecords"})" "\n");
  ASSERT_EQ(shutdown(follower, SHUT_WR), 0);
  EXPECT_EQ(json::parse(ReadLine(follower))["id"], 1);
  m_pServer->RecordEvent("TypedText", "A", 0);
  EXPECT_NE(ReadLine(follower).find("\"TypedText\""), std::string::npos);
}

void CountBig(RPCRequest*, void*, RPCReply* reply)
{
  ++g_counted;
  reply->SetString(std::string(256 * 1024, 'b').c_str(), "big");
}

std::string Nested(const std::string& field, size_t depth)
{
  return "{\"request\":\"count\",\"" + field + "\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Lines a hostile client may send: each is refused with an error naming what is wrong, the handler
// never runs, and the same connection answers the next request.
TEST_F(ServerTest, RefusedLinesChangeNothing)
{
  ASSERT_EQ(m_pServer->Start("APP:Test", 54321), 0);
  for (const char* name : { "count", "getWidgetInfo", "dualListBoxEnsureVis", "windowAutomationRequest" })
    m_pServer->RegisterHandler(name, &Count);
  const int fd = Connect();
  ReadLine(fd);
  g_counted = 0;

  const struct
  {
    std::string m_line;
    const char* m_error;
  } cases[] = {
    // Copying or printing a value this deep recursed once per level, past the stack's end.
    { Nested("id", 100000), "nested deeper than 32 levels" },
    { Nested("params", 300000), "nested deeper than 32 levels" },
    { "{\"request\":\"count\",\"params\":{\"a\":" + std::string(32, '[') + std::string(32, ']') + "}}",
      "nested deeper than 32 levels" },
    { R"({"id":[1],"request":"count"})", "field \"id\"" },
    { R"({"id":{"a":1},"request":"count"})", "field \"id\"" },
    { R"({"id":1,"request":"count","params":"str"})", "field \"params\": must be an object" },
    { R"({"id":1,"request":"count","params":[1]})", "field \"params\": must be an object" },
    { R"({"id":1,"request":"count","params":{"a":[1]}})", "field \"a\"" },
    { R"({"id":1,"request":"count","params":{"a":"x\u0000y"}})", "field \"a\": must not hold a NUL" },
    { R"({"id":1,"request":"getWidgetInfo"})", "field \"widget\": missing" },
    { R"({"id":1,"request":"getWidgetInfo","params":{"widget":5}})", "field \"widget\": must be a text" },
    { R"({"id":1,"request":"getWidgetInfo","params":{"widget":"Send\u0000Button"}})", "field \"widget\": must not hold a NUL" },
    { R"({"id":1,"request":"getWidgetInfo","params":{"widget":"A","extra":1}})", "field \"extra\": not a field" },
    { R"({"id":1,"request":"dualListBoxEnsureVis","params":{"widget":"A","item":"b","leftSide":"yes"}})",
      "field \"leftSide\": must be true or false" },
    { R"({"id":1,"request":"windowAutomationRequest","params":{"widget":"A","request":"Info","fValue":[1]}})",
      "field \"fValue\"" },
    { R"({"id":1,"request":"getRecords","params":{"since":"x"}})", "field \"since\"" },
    { R"({"id":1,"request":"getRecords","params":{"since":-5}})", "field \"since\"" },
    { R"({"id":1,"request":"getRecords","params":{"since":1.5}})", "field \"since\"" },
    { R"({"id":1,"request":"getRecords","params":{"from":1}})", "field \"from\": not a field" },
    // Handlers read fields by C strings, which end at a NUL: such a name is another field's, or none.
    { R"({"id":1,"request":"count","params":{"a\u0000":1}})", "a name must not hold a NUL" },
    { R"({"id":1,"request":"nothing","params":{"a\u0000":1}})", "a name must not hold a NUL" },
    { R"({"id":1,"request":"windowAutomationRequest","params":{"widget":"A","request":"Info","x\u0000":1}})",
      "a name must not hold a NUL" },
    // Looked up again as "x", the nested value passed for the text beside it.
    { R"({"id":1,"request":"windowAutomationRequest","params":{"widget":"A","request":"Info","x":"t","x\u0000":[1]}})",
      "a name must not hold a NUL" },
    { R"({"id":1,"request":"getRecords","params":{"since\u0000":1}})", "a name must not hold a NUL" },
    { R"({"id":1,"request":"count","id\u0000":2})", "a name must not hold a NUL" },
    { R"({"id":1,"request":"count\u0000"})", "field \"request\": must not hold a NUL" },
  };
  for (const auto& c : cases)
  {
    const json reply = Call(fd, c.m_line);
    const std::string what = c.m_line.substr(0, 80);
    ASSERT_TRUE(reply.is_object()) << what;
    ASSERT_EQ(reply["errors"].size(), 1u) << what << reply.dump();
    EXPECT_NE(reply["errors"][0].get<std::string>().find(c.m_error), std::string::npos) << what << reply.dump();
    EXPECT_TRUE(reply["values"].empty()) << what;
    EXPECT_TRUE(reply["id"].is_null() || reply["id"] == 1) << what;
  }
  EXPECT_EQ(g_counted, 0);

  // Brackets inside a text (after an escaped quote too) are no nesting; a scalar id comes back as sent.
  const std::string brackets(40, '[');
  const json reply = Call(fd, "{\"id\":\"\\\"" + brackets + "\",\"request\":\"count\"}");
  EXPECT_EQ(reply["id"], "\"" + brackets);
  EXPECT_EQ(reply["values"], json::parse(R"([["n",1]])"));
  EXPECT_EQ(Call(fd, R"({"id":2,"request":"getWidgetInfo","params":{"widget":""}})")["errors"], json::array());
}

// Clients that try to take the application over: each is bounded, and a well-behaved client is answered
// within a few turns of the crank all along.
TEST_F(ServerTest, HostileClientsLeaveTheOthersServed)
{
  ASSERT_EQ(m_pServer->Start("APP:Test", 54321), 0);
  m_pServer->RegisterHandler("count", &Count);
  m_pServer->RegisterHandler("big", &CountBig);
  const int good = Connect();
  ReadLine(good);
  auto goodIsAnswered = [&]() {
    const int before = g_counted;
    const json reply = Call(good, R"({"id":7,"request":"count"})");
    g_counted = before;
    return reply.is_object() && reply["id"] == 7;
  };
  // Without turning the crank: what the socket takes while the server is not looking.
  auto fill = [](int fd, const std::string& line) {
    std::string chunk;
    for (int i = 0; i < 50; ++i)
      chunk += line;
    size_t lines = 0;
    while (send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(chunk.size()))
      lines += 50;
    return lines;
  };

  // A client that goes with requests queued: none of them runs after it went.
  g_counted = 0;
  const int quitter = Connect();
  EXPECT_GT(fill(quitter, "{\"request\":\"count\"}\n"), 100u);
  m_pServer->ProcessRequests();
  const int ranBefore = g_counted;
  close(quitter);
  for (int i = 0; i < 50; ++i)
    m_pServer->ProcessRequests();
  EXPECT_EQ(g_counted, ranBefore);
  EXPECT_TRUE(goodIsAnswered());

  // A writer that never reads: its answers wait for it only up to a bound, then its requests wait too.
  g_counted = 0;
  const int writer = Connect();
  size_t written = 0;
  for (int round = 0; round < 200; ++round)
  {
    written += fill(writer, "{\"request\":\"big\"}\n");
    m_pServer->ProcessRequests();
    if (round % 50 == 0)
    {
      EXPECT_TRUE(goodIsAnswered()) << "round " << round;
    }
  }
  EXPECT_GT(written, 1000u);
  EXPECT_LT(g_counted, 64) << "answers held for a client that never reads";
  EXPECT_TRUE(goodIsAnswered());
  close(writer);

  // Idle connections up to the limit: a new client still gets in, in the place of the one idle longest.
  std::vector<int> idle;
  for (size_t i = 1; i < 16; ++i)
  {
    idle.push_back(Connect());
    ASSERT_NE(ReadLine(idle.back()).find("\"server\""), std::string::npos);
  }
  const int late = Connect();
  EXPECT_NE(ReadLine(late).find("\"server\""), std::string::npos);
  EXPECT_NE(ReadLine(good).find("idle longest"), std::string::npos);
  EXPECT_EQ(ReadLine(good), "<closed>");
  EXPECT_EQ(Call(late, R"({"id":3,"request":"count"})")["id"], 3);
}

} // namespace
