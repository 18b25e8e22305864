// How an upload's connection ends: reset when it is given up on with bytes still going out, closed as any
// other once its answer came whole, and what the transfer's own thread says as an end stops it.
#include "CrashReporter/UploadTransfer.h"

#include "CrashReporter/CrashReport.h"
#include "CrashReporter/CrashReportUploader.h"
#include "CrashReporter/SendObserver.h"

#include "CertificateLoadSeam.h"
#include "CrashServerAnswerTest.h"
#include "LoopbackListener.h"
#include "MainLoopRunner.h"
#include "ScopedEnv.h"
#include "ScriptedHttpServer.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "Platform/TrustedCertificates.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

// Every connection of this test program that is stopped comes by here, as Stop has decided what it answers
// and before it resets the connection: a test may have the server act at that moment. Any thread may stop.
namespace UploadTransfers {

std::mutex g_onStopGuard;
// Never destroyed: a transfer's thread may still stop its connection as the program exits.
std::function<void()>& g_onStop = *new std::function<void()>;

void OnStop(std::function<void()> meanwhile)
{
  std::lock_guard<std::mutex> guard(g_onStopGuard);
  g_onStop = std::move(meanwhile);
}

} // namespace UploadTransfers

extern "C" void HcUrlConnectionStopDecided()
{
  std::function<void()> meanwhile;
  {
    std::lock_guard<std::mutex> guard(UploadTransfers::g_onStopGuard);
    meanwhile = UploadTransfers::g_onStop;
  }
  if (meanwhile)
    meanwhile();
}

namespace UploadTransfers {

using hc::test::MainLoopRunner;
using hc::test::RecordLine;

const int kGuardMs = 20000;

// A crash server of one connection on loopback, which reads the request as its mode says and then waits
// for the client to go, noting how the connection ended: closed (the client's close, after every byte it
// had written), or reset.
class ConnectionEndServer
{
public:
  enum class Mode
  {
    ReadsNothing, // through a small window: what the client writes past it stays in its own socket
    Holds,        // the same, and nothing more until the client goes
    ReadsWhenWoken, // the same until Wake, and then the whole request
    ReadsAll,     // the whole request, and no answer
    Answers       // the whole request, then an answer that leaves the connection open for another
  };
  enum class End
  {
    Open,
    Closed,
    Reset
  };

  explicit ConnectionEndServer(Mode mode)
    : m_mode(mode)
  {
    const bool smallWindow = mode == Mode::ReadsNothing || mode == Mode::ReadsWhenWoken || mode == Mode::Holds;
    m_listener.Start([this](int connection) { Serve(connection); }, smallWindow ? 4096 : 0);
  }
  ~ConnectionEndServer() { m_listener.Stop(); }
  void Wake() { m_bWoken.store(true); }
  // Once the whole request has been read, before the connection ended.
  bool HasWholeRequest() const { return m_bHasWhole.load(); }
  std::string GetBaseURL() const { return "http://127.0.0.1:" + std::to_string(m_listener.GetPort()); }
  // Once the request's first bytes arrived, or (reading it) the whole request did.
  bool IsRead() const { return m_bRead.load(); }
  // Once the connection ended, or the server gave up waiting for its end.
  bool IsDone() const { return m_bDone.load(); }
  End GetEnd() const { return m_end.load(); }
  bool GotWholeRequest() const { return m_bWhole.load(); }

private:
  void Serve(int connection)
  {
    std::string request;
    if (m_mode == Mode::ReadsNothing || m_mode == Mode::ReadsWhenWoken || m_mode == Mode::Holds)
      (void)WaitReadable(connection);
    else
      ReadRequest(connection, request);
    m_bRead.store(true);
    if (m_mode == Mode::ReadsWhenWoken)
    {
      for (int waited = 0; !m_bWoken.load() && waited < kGuardMs; waited += 10)
        ::usleep(10000);
      ReadRequest(connection, request);
    }
    m_bHasWhole.store(IsWhole(request));
    if (m_mode == Mode::Answers)
    {
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\nCrashID=bp-1\n";
      (void)::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    if (m_mode == Mode::Holds)
    {
      pollfd gone[2] = {{connection, POLLRDHUP, 0}, {m_listener.GetStopFd(), POLLIN, 0}};
      (void)::poll(gone, 2, kGuardMs);
    }
    // Whatever came after, read to the end.
    char bytes[65536];
    while (WaitReadable(connection))
    {
      const ssize_t got = ::recv(connection, bytes, sizeof(bytes), 0);
      if (got > 0)
      {
        request.append(bytes, size_t(got));
        continue;
      }
      m_end.store(got == 0 ? End::Closed : errno == ECONNRESET ? End::Reset : End::Open);
      break;
    }
    m_bWhole.store(IsWhole(request));
    m_bDone.store(true);
  }

  // Until the connection has bytes to read, or the server stops.
  bool WaitReadable(int connection) const
  {
    pollfd ready[2] = {{connection, POLLIN, 0}, {m_listener.GetStopFd(), POLLIN, 0}};
    return ::poll(ready, 2, kGuardMs) > 0 && ready[1].revents == 0;
  }

  void ReadRequest(int connection, std::string& request) const
  {
    char bytes[65536];
    while (!IsWhole(request))
    {
      if (!WaitReadable(connection))
        return;
      const ssize_t got = ::recv(connection, bytes, sizeof(bytes), 0);
      if (got <= 0)
        return;
      request.append(bytes, size_t(got));
    }
  }

  // The head, and as many bytes of body as it says.
  static bool IsWhole(const std::string& request)
  {
    const size_t headEnd = request.find("\r\n\r\n");
    const size_t length = request.find("Content-Length: ");
    if (headEnd == std::string::npos || length == std::string::npos || length > headEnd)
      return false;
    return request.size() - headEnd - 4 >= std::strtoull(request.c_str() + length + 16, nullptr, 10);
  }

  const Mode m_mode;
  std::atomic<bool> m_bRead{false};
  std::atomic<bool> m_bWoken{false};
  std::atomic<bool> m_bHasWhole{false};
  std::atomic<bool> m_bWhole{false};
  std::atomic<bool> m_bDone{false};
  std::atomic<End> m_end{End::Open};
  // Last: its thread, which reads the members above, stops first.
  hc::test::LoopbackListener m_listener;
};

void PrintTo(ConnectionEndServer::End end, std::ostream* out)
{
  using End = ConnectionEndServer::End;
  *out << (end == End::Closed ? "closed" : end == End::Reset ? "reset" : "open");
}

// A report whose minidump is of dumpBytes, to the address.
class UploadTransferTest : public ::testing::Test
{
protected:
  void MakeReport(const std::string& url, size_t dumpBytes)
  {
    const std::string folder = hc::test::MakeTempSubdir("transfer-dumps");
    hc::test::WriteFileBytes(folder + "/dump.dmp", "MDMP" + std::string(dumpBytes - 4, 'd'));
    const std::string path = hc::test::TempDir() + "/transfer.report";
    hc::test::WriteFileBytes(path, RecordLine("BreakpadURL", url) + RecordLine("MinidumpDir", folder) +
                                     RecordLine("MinidumpID", "dump") + RecordLine("BreakpadProduct", "Alpha"));
    ASSERT_TRUE(m_report.Read(Util::FilePath(path.c_str())));
  }

  CrashReport m_report;
};

// An end that gives up on a Send asks the transfer's own thread to stop it, and hears from it whether the
// server may have the request. One still going out is reset: what the socket held never reaches the server,
// however long the server would have gone on reading. The socket's last look comes as it is closed, just
// before that reset: only a request never handed whole to the connection is certainly short. One that lay
// written whole in it may have left in that moment, had the server read on, and one whose last byte was sent
// may have arrived, as it does here when the server opens its window just before the reset.
TEST_F(UploadTransferTest, AnEndThatGivesUpStopsTheRequestAndHearsWhetherItLeftWhole)
{
  using Mode = ConnectionEndServer::Mode;
  using End = ConnectionEndServer::End;
  struct Case
  {
    const char* what;
    Mode mode;
    size_t dumpBytes;
    bool mayHaveIt;
    bool serverGetsIt;
    bool secure = false;
  };
  const Case cases[] = {
    // A secure connection to a server that never answers its handshake: nothing of the request is written.
    // (On loopback a socket takes megabytes at once, more than the largest report.)
    {"never handed whole to the connection", Mode::ReadsNothing, 100000, false, false, true},
    // Small enough for libcurl to write with the request's head, at once, past the server's window.
    {"handed whole to the connection, and sent in the moment before the reset", Mode::ReadsWhenWoken, 40000, true,
     true},
    // Written with its head at once, as above, most of it never sent: the server holds it unread, but could
    // have read on until the reset. (A body past libcurl's first write goes out in later writes, one a turn
    // of its loop, and the stop may come between them: that request was never handed whole.)
    {"handed whole to the connection, unsent at the last look", Mode::Holds, 40000, true, false},
    {"gone out whole, no answer", Mode::ReadsAll, 100000, true, true},
  };
  ASSERT_TRUE(Crash::UploadTransfer::WaitForAllEnded(kGuardMs));
  EXPECT_TRUE(Crash::UploadTransfer::StopEverySend(std::chrono::seconds(5))) << "no Send under way";
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ConnectionEndServer server(c.mode);
    // Between the look and the reset, the server takes what was still in the connection.
    OnStop([&server, &c] {
      if (c.mode != Mode::ReadsWhenWoken)
        return;
      server.Wake();
      for (int waited = 0; !server.HasWholeRequest() && waited < kGuardMs; waited += 10)
        ::usleep(10000);
    });
    const std::string url = server.GetBaseURL() + "/submit";
    MakeReport(c.secure ? "https" + url.substr(4) : url, c.dumpBytes);
    auto uploader = std::make_unique<Crash::CrashReportUploader>();
    uploader->SetReport(&m_report);
    const auto events = std::make_shared<hc::test::SendEvents>();
    uploader->SetObserver(events);
    bool finished = false;
    uploader->m_finished.Connect([&finished](int, const String&) { finished = true; });
    ASSERT_TRUE(uploader->Start());
    MainLoopRunner loop;
    ASSERT_TRUE(loop.RunUntil([&server] { return server.IsRead(); }, kGuardMs));
    EXPECT_TRUE(Crash::UploadTransfer::StopEverySend(std::chrono::seconds(5)));
    OnStop(nullptr);
    // The stop wrote the Send's last word.
    const Crash::SendWord::Seen seen = events->GetWord();
    EXPECT_TRUE(seen.m_bEnded);
    EXPECT_EQ(c.mayHaveIt, Platform::MayHaveArrived(seen.m_word.m_reach)) << testing::PrintToString(seen.m_word.m_reach);
    ASSERT_TRUE(Crash::UploadTransfer::WaitForAllEnded(kGuardMs)) << "the transfer's thread did not end";
    ASSERT_TRUE(loop.RunUntil([&server] { return server.IsDone(); }, kGuardMs));
    EXPECT_EQ(End::Reset, server.GetEnd());
    EXPECT_EQ(c.serverGetsIt, server.GotWholeRequest());
    EXPECT_FALSE(finished) << "a stopped Send tells no outcome";
  }
}

// The owner of a Send's fate: it lets the Send begin, after what the case does then, and hears its end.
class SendEndHeard : public Crash::SendObserver
{
public:
  explicit SendEndHeard(std::function<void()> asItBegins)
    : m_asItBegins(std::move(asItBegins))
  {
  }
  bool BeginSend(std::shared_ptr<const Crash::SendWord>) override
  {
    if (m_asItBegins)
      m_asItBegins();
    return true;
  }
  bool MaySendOnward() override { return true; }
  void NoteSendEnded(bool) override { m_bEnded.store(true); }
  bool IsEnded() const { return m_bEnded.load(); }

private:
  const std::function<void()> m_asItBegins;
  std::atomic<bool> m_bEnded{false};
};

// A Send between two rounds: a redirect named an https address, and the certificates that round needs are
// still being read (a bundle of megabytes takes seconds). Stopped then, it sent nothing to that address:
// libcurl has not begun the round, whatever its count of the round before says. Once an end has begun, the
// round does not run when the certificates come: nothing goes out again after the end began.
TEST_F(UploadTransferTest, ASendBetweenARedirectsRoundsSendsNothingThereOnceAnEndBegan)
{
  for (const bool stopped : {true, false})
  {
    SCOPED_TRACE(stopped ? "stopped while the certificates are read" : "the certificates come once an end began");
    std::mutex lock;
    std::condition_variable changed;
    bool loading = false;
    bool released = false;
    hc::test::SetCertificateLoadHook([&] {
      std::unique_lock<std::mutex> held(lock);
      loading = true;
      changed.notify_all();
      changed.wait_for(held, std::chrono::seconds(60), [&released] { return released; });
    });
    const std::string bundle = hc::test::TempDir() + "/between-rounds.pem";
    hc::test::WriteFileBytes(bundle, hc::test::TestCertificates::Standard().m_root);
    const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
    std::atomic<int> connections{0};
    hc::test::LoopbackListener onward;
    ASSERT_TRUE(onward.Start([&connections](int) { ++connections; }));
    hc::test::ScriptedHttpServer crashServer(hc::test::AnswerOf(
      "HTTP/1.1 307 Temporary Redirect\r\nLocation: https://127.0.0.1:" + std::to_string(onward.GetPort()) +
      "/submit\r\nContent-Length: 0\r\n\r\n"));
    MakeReport(crashServer.GetBaseURL() + "/submit", 100000);
    auto uploader = std::make_unique<Crash::CrashReportUploader>();
    uploader->SetReport(&m_report);
    const auto events = std::make_shared<hc::test::SendEvents>();
    std::atomic<bool> ending{false};
    events->m_onward = [&ending] { return !ending.load(); };
    std::atomic<bool> ended{false};
    events->m_ended = [&ended](bool) { ended.store(true); };
    uploader->SetObserver(events);
    int code = -1;
    std::string said;
    uploader->m_finished.Connect([&](int value, const String& text) {
      code = value;
      said = std::string(text.c_str(), text.Length());
    });
    ASSERT_TRUE(uploader->Start());
    {
      std::unique_lock<std::mutex> held(lock);
      ASSERT_TRUE(changed.wait_for(held, std::chrono::milliseconds(kGuardMs), [&loading] { return loading; }));
    }
    ending.store(true);
    if (stopped)
    {
      EXPECT_TRUE(Crash::UploadTransfer::StopEverySend(std::chrono::seconds(5)));
    }
    {
      std::lock_guard<std::mutex> held(lock);
      released = true;
    }
    changed.notify_all();
    EXPECT_TRUE(Platform::TrustedCertificates::WaitForLoads(10000));
    hc::test::SetCertificateLoadHook(nullptr);
    if (!stopped)
    {
      MainLoopRunner loop;
      ASSERT_TRUE(loop.RunUntil([&code] { return code != -1; }, kGuardMs));
      EXPECT_EQ(1, code);
      EXPECT_EQ("The report was not sent to the address the crash server sent the upload on to, because the run had "
                "begun to end before the upload went there.",
                said);
    }
    ASSERT_TRUE(Crash::UploadTransfer::WaitForAllEnded(kGuardMs));
    EXPECT_TRUE(ended.load());
    const Crash::SendWord::Seen seen = events->GetWord();
    EXPECT_TRUE(seen.m_bEnded);
    EXPECT_EQ(1, seen.m_iHop);
    EXPECT_EQ(Platform::RequestReach::Short, seen.m_word.m_reach) << testing::PrintToString(seen.m_word.m_reach);
    EXPECT_EQ(0, connections.load());
    EXPECT_EQ(1, crashServer.GetRequestCount());
  }
}

// A Send that an end gives up on is told ended, whichever way its exchange ends without an answer: stopped
// before its thread ran (here as it begins), or while its request goes out. An end that waits for the Send
// then waits no longer.
TEST_F(UploadTransferTest, AStoppedSendIsToldEndedWheneverItWasStopped)
{
  for (const bool beforeItsThreadRan : {true, false})
  {
    SCOPED_TRACE(beforeItsThreadRan ? "stopped before its thread ran" : "stopped while its request goes out");
    ConnectionEndServer server(ConnectionEndServer::Mode::ReadsNothing);
    MakeReport(server.GetBaseURL() + "/submit", 100000);
    const auto stop = [] { (void)Crash::UploadTransfer::StopEverySend(std::chrono::seconds(5)); };
    const auto observer = std::make_shared<SendEndHeard>(beforeItsThreadRan ? std::function<void()>(stop) : nullptr);
    auto uploader = std::make_unique<Crash::CrashReportUploader>();
    uploader->SetReport(&m_report);
    uploader->SetObserver(observer);
    ASSERT_TRUE(uploader->Start());
    MainLoopRunner loop;
    if (!beforeItsThreadRan)
    {
      ASSERT_TRUE(loop.RunUntil([&server] { return server.IsRead(); }, kGuardMs));
      stop();
    }
    ASSERT_TRUE(Crash::UploadTransfer::WaitForAllEnded(kGuardMs)) << "the transfer's thread did not end";
    EXPECT_TRUE(observer->IsEnded()) << "the Send's end was never told";
  }
}

// An exchange whose answer came whole leaves its connection to libcurl, kept for another exchange to the
// server: it closes as any connection does once its owner goes, without a reset the server would take for
// a failure.
TEST_F(UploadTransferTest, AConnectionKeptAfterAWholeAnswerClosesWithoutAReset)
{
  ConnectionEndServer server(ConnectionEndServer::Mode::Answers);
  MakeReport(server.GetBaseURL() + "/submit", 100000);
  {
    Crash::CrashReportUploader uploader;
    uploader.SetReport(&m_report);
    int code = -1;
    MainLoopRunner loop;
    uploader.m_finished.Connect([&code, &loop](int finished, const String&) {
      code = finished;
      loop.Quit();
    });
    ASSERT_TRUE(uploader.Start());
    ASSERT_TRUE(loop.Run(kGuardMs)) << "no finished signal";
    EXPECT_EQ(0, code);
    EXPECT_EQ("bp-1", std::string(uploader.m_crashID.c_str()));
  }
  ASSERT_TRUE(Crash::UploadTransfer::WaitForAllEnded(kGuardMs));
  MainLoopRunner loop;
  ASSERT_TRUE(loop.RunUntil([&server] { return server.IsDone(); }, kGuardMs));
  EXPECT_EQ(ConnectionEndServer::End::Closed, server.GetEnd());
  EXPECT_TRUE(server.GotWholeRequest());
}

} // namespace UploadTransfers
