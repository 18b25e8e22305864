// What the uploader makes of a crash server that answers with redirects, trickles, floods or bytes of
// any kind.
#include "CrashServerAnswerTest.h"

#include "CrashServerProcess.h"
#include "HeldCertificateLoad.h"
#include "HostileAnswers.h"
#include "LoopbackListener.h"
#include "MainLoopRunner.h"
#include "ScopedEnv.h"
#include "ScopedProxies.h"
#include "ScriptedHttpServer.h"
#include "TestEnvironment.h"
#include "TestCertificates.h"
#include "TextHelpers.h"
#include "TlsRelayServer.h"
#include "TunnelProxy.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Named: the test files of a folder are compiled as one unit.
namespace CrashServerAnswers {

using hc::test::AnswerScript;
using hc::test::CrashServerAnswerTest;
using hc::test::CrashServerOptions;
using hc::test::CrashServerProcess;
using hc::test::HostileAnswer;
using hc::test::HostileKind;
using hc::test::MainLoopRunner;
using hc::test::ScriptedHttpServer;
using hc::test::Std;
using Outcome = hc::test::UploadOutcome;

const int kGuardMs = 60000;
const char* const kDropsForm = "The report was sent whole, but the crash server sent the upload on to another page "
                               "with a redirect that would not carry the report, so no crash identifier came back.";
const char* const kToHttp = "The report was sent whole, but the crash server sent the upload on to an unencrypted "
                            "address, which is not followed, so no crash identifier came back.";
const char* const kNowhere = "The report was sent whole, but the crash server sent the upload on to something other "
                             "than a well-formed http or https address, which is not followed, so no crash identifier "
                             "came back.";
const char* const kStalledAfterTheReport = "The report was sent whole, but the crash server's answer stalled (less "
                                           "than 1 KB of it came in 1 second), so no crash identifier came back.";
// Once a success's head came after the whole report, the report is taken whatever then ends its body.
const char* const kStalledOnceTaken =
  "The crash server's answer stalled (less than 1 KB of it came in 1 second) before a crash identifier came.";

// What an EarlyAnswerServer does once it answered: waits for the client to go, ends its half of the
// connection (a FIN) and then waits, resets the connection, or reads the rest of the request slowly until
// the client goes.
enum class AfterTheAnswer
{
  Wait,
  Close,
  Reset,
  ReadOn
};

// A server that answers soon after it has a request's head, its body left unread in a small receive
// buffer, then does as it is told: a redirect, an error or a success given before the body was read.
// Without an answer it closes the connection at once instead, its unread body making the close a reset.
class EarlyAnswerServer
{
public:
  explicit EarlyAnswerServer(std::string answer, AfterTheAnswer after = AfterTheAnswer::Wait)
    : m_answer(std::move(answer))
    , m_after(after)
  {
    m_listening = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(m_listening, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(m_listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(m_listening, 1) == 0 &&
        ::getsockname(m_listening, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      m_iPort = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~EarlyAnswerServer()
  {
    ::shutdown(m_listening, SHUT_RDWR);
    if (m_thread.joinable())
      m_thread.join();
    ::close(m_listening);
  }
  // Waits until it has served its one connection.
  void WaitForTheEnd() { m_thread.join(); }
  std::string GetBaseURL() const { return "http://127.0.0.1:" + std::to_string(m_iPort); }
  // Once it served its connection: the request's body came whole, as long as its head says.
  bool GotWholeRequest() const { return m_bWhole.load(); }

private:
  void Serve()
  {
    const int connection = ::accept(m_listening, nullptr, nullptr);
    if (connection < 0)
      return;
    std::string head;
    char byte = 0;
    while (head.find("\r\n\r\n") == std::string::npos && ::recv(connection, &byte, 1, 0) == 1)
      head += byte;
    // Meanwhile libcurl writes what the socket takes of the body.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (m_answer.empty())
    {
      ::close(connection);
      return;
    }
    (void)::send(connection, m_answer.data(), m_answer.size(), MSG_NOSIGNAL);
    if (m_after == AfterTheAnswer::Reset)
    {
      const linger now = {1, 0};
      ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
      ::close(connection);
      return;
    }
    if (m_after == AfterTheAnswer::Close)
      ::shutdown(connection, SHUT_WR);
    if (m_after == AfterTheAnswer::ReadOn)
    {
      const size_t length = head.find("Content-Length: ");
      const size_t expected = length == std::string::npos ? 0 : std::stoul(head.substr(length + 16));
      size_t body = 0;
      char bytes[4096];
      for (ssize_t got = 1; got > 0 && body < expected; std::this_thread::sleep_for(std::chrono::milliseconds(50)))
      {
        pollfd readable = {connection, POLLIN, 0};
        got = ::poll(&readable, 1, 20000) == 1 ? ::recv(connection, bytes, sizeof(bytes), 0) : 0;
        body += got > 0 ? size_t(got) : 0;
      }
      m_bWhole.store(expected > 0 && body >= expected);
      ::close(connection);
      return;
    }
    // The body stays unread until the client goes (a reset, or its close once it gave up).
    pollfd gone = {connection, POLLRDHUP, 0};
    (void)::poll(&gone, 1, 20000);
    ::close(connection);
  }

  std::string m_answer;
  AfterTheAnswer m_after;
  std::atomic<bool> m_bWhole{false};
  int m_listening = -1;
  int m_iPort = 0;
  std::thread m_thread;
};

bool AnyConnectionHolds(const CrashServerProcess& server, const std::string& text)
{
  for (const std::string& raw : server.GetRawConnections())
  {
    if (raw.find(text) != std::string::npos)
      return true;
  }
  return false;
}

// 301, 302 and 303 turn the POST into a GET: the form never reaches the page, whatever the page says.
TEST_F(CrashServerAnswerTest, RedirectThatWouldDropTheFormFails)
{
  for (int status : {301, 302, 303})
  {
    SCOPED_TRACE(status);
    CrashServerOptions options;
    options.m_mode = "redirect";
    options.m_iRedirectStatus = status;
    CrashServerProcess server(options);
    ASSERT_TRUE(server.IsRunning());
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(kDropsForm, outcome.m_message);
    EXPECT_TRUE(AnyConnectionHolds(server, "POST /submit "));
    EXPECT_FALSE(AnyConnectionHolds(server, "GET "));
  }
}

// The form goes from http to https, and on within https, but never from https to http.
TEST_F(CrashServerAnswerTest, HttpsNeverRedirectsToHttp)
{
  const std::string certificate = hc::test::TempDir() + "/server-certificate.pem";
  CrashServerOptions secure;
  secure.m_bTls = true;
  secure.m_certificateOut = certificate;
  CrashServerProcess tls(secure);
  ASSERT_TRUE(tls.IsRunning());
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", certificate.c_str());

  CrashServerOptions toHttps;
  toHttps.m_mode = "redirect";
  toHttps.m_redirectTo = tls.GetBaseURL() + "/submit";
  CrashServerProcess plain(toHttps);
  ASSERT_TRUE(plain.IsRunning());
  Outcome outcome = Upload(plain.GetBaseURL() + "/submit");
  EXPECT_EQ(0, outcome.m_iCode) << outcome.m_message;
  EXPECT_EQ(1u, tls.GetUploads().size());

  CrashServerOptions http;
  CrashServerProcess target(http);
  ASSERT_TRUE(target.IsRunning());
  secure.m_mode = "redirect";
  secure.m_redirectTo = target.GetBaseURL() + "/submit";
  for (int status : {307, 308})
  {
    SCOPED_TRACE(status);
    secure.m_iRedirectStatus = status;
    CrashServerProcess downgrading(secure);
    ASSERT_TRUE(downgrading.IsRunning());
    outcome = Upload(downgrading.GetBaseURL() + "/submit");
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(kToHttp, outcome.m_message);
    EXPECT_TRUE(target.GetRawConnections().empty());
  }
}

// A server may answer before it read the body that libcurl had already written into the socket. This end
// then resets the connection, but its last look at the socket comes just before that reset: a server that
// reads on may take what lay unsent in that moment, so the report counts as one the server may have, though
// never as sent whole. Only the server's own reset ends the connection for certain.
TEST_F(CrashServerAnswerTest, AnAnswerBeforeTheBodyWasReadIsToldByWhatCouldStillLeave)
{
  EarlyAnswerServer server("HTTP/1.1 307 Temporary Redirect\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n");
  const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 10, 300, 100000);
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_EQ("The crash server sent the upload on to something other than a well-formed http or https address, which "
            "is not followed, and the report had not gone out whole when the upload stopped.",
            outcome.m_message);
  EXPECT_EQ(Platform::RequestReach::Unsent, outcome.m_reach);

  // A reset throws away what the socket still held, which then no longer counts as unsent: only what had
  // left before it counts.
  EarlyAnswerServer resetting("");
  const Outcome reset = Upload(resetting.GetBaseURL() + "/submit", 10, 300, 300000);
  EXPECT_EQ(1, reset.m_iCode);
  EXPECT_EQ("The connection to the crash server broke off before the upload was complete.", reset.m_message);
  EXPECT_FALSE(Platform::MayHaveArrived(reset.m_reach)) << testing::PrintToString(reset.m_reach);
}

// A redirect sends the request out again: the server that answered with it did not take it, and the words,
// the dialog's and the Send's word for whoever holds the report's fate, are of the address it named.
TEST_F(CrashServerAnswerTest, ARedirectSendsTheRequestOutAgainNotWhole)
{
  EarlyAnswerServer next("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
  CrashServerOptions options;
  options.m_mode = "redirect";
  options.m_iRedirectStatus = 307;
  options.m_redirectTo = next.GetBaseURL() + "/submit";
  CrashServerProcess first(options);
  ASSERT_TRUE(first.IsRunning());
  const Outcome outcome = Upload(first.GetBaseURL() + "/submit", 10, 300, 1500000);
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_EQ("The address the crash server sent the upload on to answered with HTTP status 500.", outcome.m_message);
  EXPECT_EQ(1, outcome.m_iHop);
  // The next server answered before it read the body: never sent whole to it.
  EXPECT_FALSE(Platform::IsSentWhole(outcome.m_reach)) << testing::PrintToString(outcome.m_reach);
}

// A failure at the address a redirect led to is that address's: the crash server was reached, and answered.
TEST_F(CrashServerAnswerTest, AFailureWhereARedirectLedIsToldOfThatAddress)
{
  hc::test::RefusingPort refusing;
  CrashServerOptions options;
  options.m_mode = "redirect";
  options.m_iRedirectStatus = 307;
  options.m_redirectTo = "http://127.0.0.1:" + std::to_string(refusing.GetPort()) + "/submit";
  CrashServerProcess server(options);
  ASSERT_TRUE(server.IsRunning());
  const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_EQ("The address the crash server sent the upload on to could not be reached.", outcome.m_message);
  EXPECT_TRUE(AnyConnectionHolds(server, "POST /submit "));
}

// A second redirect is the answer of the address the crash server named, which read the whole report: what
// happens at the address the second names is that address's, and the words name it, as curl names it.
TEST_F(CrashServerAnswerTest, WhatHappensWhereASecondRedirectLedIsThatAddresss)
{
  hc::test::RefusingPort refusing;
  ScriptedHttpServer failing(hc::test::AnswerOf("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"));
  AnswerScript never;
  never.m_rest = "HTTP/1.1 200 OK\r\n";
  never.m_iPauseMs = 30000;
  ScriptedHttpServer silent(never);
  EarlyAnswerServer early("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=early\n");
  struct Case
  {
    const char* what;
    std::string third;
    const char* said;
    size_t dumpBytes = 4;
  };
  const Case cases[] = {
    {"it refuses the connection", "http://127.0.0.1:" + std::to_string(refusing.GetPort()),
     "The address the second redirect sent the upload on to could not be reached."},
    {"it answers 500", failing.GetBaseURL(),
     "The address the second redirect sent the upload on to answered with HTTP status 500."},
    {"it reads it all and never answers", silent.GetBaseURL(),
     "The report was sent whole to the address the second redirect sent the upload on to, but that address's answer "
     "stalled (less than 1 KB of it came in 1 second), so no crash identifier came back."},
    {"it answers before the report reached it whole", early.GetBaseURL(),
     "The address the second redirect sent the upload on to answered with HTTP status 200 before the report had "
     "reached it whole, so that answer does not show that the report arrived.",
     1900000},
  };
  const auto redirectTo = [](const std::string& url) {
    return hc::test::AnswerOf("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + url +
                              "/submit\r\nContent-Length: 0\r\n\r\n");
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ScriptedHttpServer second(redirectTo(c.third));
    ScriptedHttpServer first(redirectTo(second.GetBaseURL()));
    const Outcome outcome = Upload(first.GetBaseURL() + "/submit", 1, 300, c.dumpBytes);
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(c.said, outcome.m_message);
    EXPECT_EQ(2, outcome.m_iHop);
    EXPECT_EQ(1, first.GetRequestCount());
    EXPECT_EQ(1, second.GetRequestCount());
  }
}

// The identifier is in the first line: a flood after it is cut off, and the upload succeeds.
TEST_F(CrashServerAnswerTest, EndlessAnswerIsCutAfterItsBound)
{
  AnswerScript script;
  script.m_start = "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\nCrashID=flood-1\n";
  script.m_rest = std::string(64 * 1024, 'x');
  script.m_uRounds = 16384;
  ScriptedHttpServer server(script);
  const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
  EXPECT_EQ(0, outcome.m_iCode) << outcome.m_message;
  EXPECT_STREQ("flood-1", outcome.m_crashID.c_str());
  // What the sockets' buffers took before the reporter closed its end.
  EXPECT_LT(server.GetBytesWritten(), size_t(64) << 20);
}

// A byte every 200 ms is far below a kilobyte a second, in the head or in the body. In the body, the crash
// server's success had taken the report already.
TEST_F(CrashServerAnswerTest, TrickleEndsWithinTheIdleTime)
{
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
  for (bool inHead : {true, false})
  {
    SCOPED_TRACE(inHead ? "head" : "body");
    AnswerScript script;
    script.m_start = inHead ? "" : head;
    script.m_rest = (inHead ? head : "") + std::string(100000, 'x');
    script.m_uPieceBytes = 1;
    script.m_iPauseMs = 200;
    ScriptedHttpServer server(script);
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 1);
    EXPECT_EQ(inHead ? 1 : 0, outcome.m_iCode);
    EXPECT_EQ(inHead ? kStalledAfterTheReport : kStalledOnceTaken, outcome.m_message);
    EXPECT_EQ(!inHead, outcome.m_bTaken);
  }
}

// A success whose body holds a whole identifier line keeps that identifier, whatever becomes of the rest of
// the answer, a malformed chunk included: the upload ends as a success. A line without its end is no
// identifier, though the report was taken; the identifier of an error page is no word at all.
TEST_F(CrashServerAnswerTest, AWholeIdentifierThatCameIsKept)
{
  const std::string lengthHead = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
  const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const auto silentAfter = [](std::string start) {
    AnswerScript script = hc::test::AnswerOf(std::move(start));
    script.m_rest = "x";
    script.m_iPauseMs = 600000;
    return script;
  };
  AnswerScript trickle = hc::test::AnswerOf(lengthHead + "OK\nCrashID=bp-2\n");
  trickle.m_rest = std::string(100000, 'x');
  trickle.m_uPieceBytes = 1;
  trickle.m_iPauseMs = 200;
  AnswerScript reset = hc::test::AnswerOf(lengthHead + "CrashID=bp-4\n");
  reset.m_bReset = true;
  const struct
  {
    const char* m_name;
    AnswerScript m_answer;
    int m_iCode;
    const char* m_id;
    const char* m_said;
  } cases[] = {
    {"a stall after the identifier", silentAfter(lengthHead + "CrashID=bp-1\n"), 0, "bp-1", ""},
    {"a trickle after the identifier", trickle, 0, "bp-2", ""},
    {"a close after the identifier", hc::test::AnswerOf(lengthHead + "CrashID=bp-3\r\n"), 0, "bp-3", ""},
    {"a reset after the identifier", reset, 0, "bp-4", ""},
    {"a malformed chunk after the identifier", silentAfter(chunkedHead + "d\r\nCrashID=bp-5\n\r\nzz\r\n"), 0,
     "bp-5", ""},
    {"a stall within the identifier's line", silentAfter(lengthHead + "CrashID=bp-6"), 0, "", kStalledOnceTaken},
    {"an error page's identifier, then a close",
     hc::test::AnswerOf("HTTP/1.1 500 Oops\r\nContent-Length: 100000\r\n\r\nCrashID=bp-7\n"), 1, "",
     "The crash server answered with HTTP status 500."},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    ScriptedHttpServer server(test.m_answer);
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 1);
    EXPECT_EQ(test.m_iCode, outcome.m_iCode);
    EXPECT_EQ(test.m_said, outcome.m_message);
    EXPECT_EQ(test.m_id, Std(outcome.m_crashID));
    EXPECT_EQ(test.m_iCode == 0, outcome.m_bTaken);
  }
}

// A chunked body whose framing cannot be read is a malformed answer, as one that names two lengths is, not
// a connection that broke off: the connection stays up after it.
TEST_F(CrashServerAnswerTest, AMalformedChunkedBodyIsNoBrokenConnection)
{
  const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const struct
  {
    const char* m_name;
    std::string m_body;
  } cases[] = {
    {"a size that is no number", "zz\r\nOK\r\n0\r\n\r\n"},
    {"a size with a sign", "-2\r\nOK\r\n0\r\n\r\n"},
    {"a size past sixty-four bits", "1FFFFFFFFFFFFFFFFF\r\nOK\r\n0\r\n\r\n"},
    {"an empty size line", "\r\nOK\r\n0\r\n\r\n"},
    {"a chunk shorter than its size", "5\r\nOK\r\n2\r\nno\r\n0\r\n\r\n"},
    {"a chunk longer than its size", "2\r\nOKAY\r\n0\r\n\r\n"},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    AnswerScript script = hc::test::AnswerOf(head + test.m_body);
    script.m_rest = "x";
    script.m_iPauseMs = 600000;
    ScriptedHttpServer server(script);
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 1);
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ("The report was sent whole, but the crash server's answer was not HTTP, so no crash identifier came "
              "back.",
              outcome.m_message);
  }
}

// Chunk framing without end (an endless chunk extension) floods the connection yet carries no answer: the
// sentence says the answer stalled, not that nothing moved. Its head had taken the report.
TEST_F(CrashServerAnswerTest, EndlessChunkFramingIsAStalledAnswer)
{
  AnswerScript script;
  script.m_start = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;x=";
  script.m_rest = std::string(64 * 1024, 'a');
  script.m_uRounds = 1 << 20;
  ScriptedHttpServer server(script);
  const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 1);
  EXPECT_EQ(0, outcome.m_iCode);
  EXPECT_EQ(kStalledOnceTaken, outcome.m_message);
  EXPECT_GT(server.GetBytesWritten(), size_t(1) << 20);
}

// Two kilobytes a second pass the idle time-out, but not the bound of the whole exchange.
TEST_F(CrashServerAnswerTest, SteadyTrickleEndsAtTheTimeLimit)
{
  AnswerScript script;
  script.m_start = "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n";
  script.m_rest = std::string(200, 'x');
  script.m_uRounds = 500000;
  script.m_iPauseMs = 100;
  ScriptedHttpServer server(script);
  const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 1, 2);
  EXPECT_EQ(0, outcome.m_iCode);
  EXPECT_EQ("The upload was stopped because it took longer than 2 seconds, before a crash identifier came.",
            outcome.m_message);
}

// Each answer comes after the server read the whole report; the sentence says so, and what was wrong.
TEST_F(CrashServerAnswerTest, HostileAnswerIsToldAsItIs)
{
  const auto expected = [](HostileKind kind) -> std::string {
    switch (kind)
    {
      case HostileKind::RefusedCoding:
        return "The report was sent whole, but the crash server's answer came in a transfer coding that is not "
               "read, so no crash identifier came back.";
      case HostileKind::NotHttp:
        return "The report was sent whole, but the crash server's answer was not HTTP, so no crash identifier "
               "came back.";
      case HostileKind::TooLarge:
        return "The report was sent whole, but the crash server's answer was too large to read, so no crash "
               "identifier came back.";
    }
    return std::string();
  };
  for (const HostileAnswer& answer : hc::test::HostileAnswers())
  {
    SCOPED_TRACE(answer.m_name);
    ScriptedHttpServer server(answer.m_script);
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(expected(answer.m_kind), outcome.m_message);
  }
}

// HTTP/2 is never offered: a crash server that would pick it answers in HTTP/1.1, whose answer is read,
// and the frames of an HTTP/2 answer are no HTTP.
TEST_F(CrashServerAnswerTest, UploadsAreHttp1Only)
{
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/http2-root.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  ScriptedHttpServer http1(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nCrashID=h1\n"));
  ScriptedHttpServer http2(hc::test::Http2HeadOf100KB());
  hc::test::TlsRelayServer offering(chain.Sent(), chain.m_serverKey, http1.GetPort(), true);
  hc::test::TlsRelayServer framing(chain.Sent(), chain.m_serverKey, http2.GetPort(), true);
  Outcome outcome = Upload(offering.GetBaseURL() + "/submit");
  EXPECT_EQ(0, outcome.m_iCode) << outcome.m_message;
  EXPECT_EQ("h1", Std(outcome.m_crashID));
  outcome = Upload(framing.GetBaseURL() + "/submit");
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_EQ("The report was sent whole, but the crash server's answer was not HTTP, so no crash identifier came back.",
            outcome.m_message);
}

// Bursts of 4000 bytes every 2.5 s average more than a kilobyte a second, yet leave whole idle windows
// (here of 1 s) in which nothing moves.
TEST_F(CrashServerAnswerTest, BurstsWithIdleWindowsBetweenThemFail)
{
  AnswerScript script;
  script.m_start = "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n" + std::string(4000, 'x');
  script.m_rest = std::string(4000, 'x');
  script.m_uRounds = 1000;
  script.m_iPauseMs = 2500;
  ScriptedHttpServer server(script);
  const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 1, 8);
  EXPECT_EQ(0, outcome.m_iCode);
  EXPECT_EQ(kStalledOnceTaken, outcome.m_message);
}

// A server that takes the connection and never reads, or reads the head and stops: the report waits in the
// sockets' buffers until the upload stalls. Where the server's system took it all, it was sent whole; where
// most of it lay unsent in this end's socket at the last look, the sentence says so, and neither that it was
// sent whole nor that it cannot have arrived (the server could have read on in the moment before this end's
// reset).
TEST_F(CrashServerAnswerTest, AServerThatStopsReadingStallsTheUploadWithWhatWasSeen)
{
  const char* const sentWhole = "The report was sent whole, but the crash server's answer stalled (less than 1 KB of "
                                "it came in 1 second), so no crash identifier came back.";
  const char* const unsent = "The upload stalled (less than 1 KB moved in 1 second), and the report had not gone out "
                             "whole when the upload stopped.";
  const struct
  {
    const char* m_name;
    bool m_bReadsTheHead;
    int m_iReceiveBytes;
    size_t m_dumpBytes;
    const char* m_said;
    Platform::RequestReach m_reach;
  } cases[] = {
    {"never reads, a report its system takes whole", false, 0, 2000, sentWhole, Platform::RequestReach::Arrived},
    {"never reads, a report past its system's buffer", false, 0, 600000, unsent, Platform::RequestReach::Unsent},
    {"never reads, through a small buffer", false, 4096, 200000, unsent, Platform::RequestReach::Unsent},
    {"reads the head and stops", true, 4096, 200000, unsent, Platform::RequestReach::Unsent},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    hc::test::LoopbackListener listener;
    const bool readsTheHead = test.m_bReadsTheHead;
    ASSERT_TRUE(listener.Start(
      [&listener, readsTheHead](int connection) {
        std::string head;
        char byte = 0;
        while (readsTheHead && head.find("\r\n\r\n") == std::string::npos && ::recv(connection, &byte, 1, 0) == 1)
          head += byte;
        pollfd gone[2] = {{connection, POLLRDHUP, 0}, {listener.GetStopFd(), POLLIN, 0}};
        (void)::poll(gone, 2, kGuardMs);
      },
      test.m_iReceiveBytes));
    const Outcome outcome =
      Upload("http://127.0.0.1:" + std::to_string(listener.GetPort()) + "/submit", 1, 300, test.m_dumpBytes);
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(test.m_said, outcome.m_message);
    EXPECT_EQ(test.m_reach, outcome.m_reach);
  }
}

// Five 307s are followed with the whole form; a sixth is refused, and the server it names hears nothing.
TEST_F(CrashServerAnswerTest, FiveRedirectsAreFollowedWithTheWholeFormNotSix)
{
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=chain\n";
  auto chain = hc::test::RedirectChain(5, "/submit", answer);
  Outcome outcome = Upload(chain[0]->GetBaseURL() + "/submit");
  EXPECT_EQ(0, outcome.m_iCode) << outcome.m_message;
  EXPECT_STREQ("chain", outcome.m_crashID.c_str());
  for (const auto& server : chain)
  {
    const std::string request = server->GetLastRequest();
    EXPECT_EQ(0u, request.find("POST /submit ")) << request.substr(0, 200);
    EXPECT_NE(std::string::npos, request.find("MDMP"));
    // The form's closing boundary ends it.
    EXPECT_EQ(request.size() - 4, request.rfind("--\r\n"));
  }

  chain = hc::test::RedirectChain(6, "/submit", answer);
  outcome = Upload(chain[0]->GetBaseURL() + "/submit");
  EXPECT_EQ(1, outcome.m_iCode);
  // The sixth redirect is the answer of the address the fifth named, not the crash server's.
  EXPECT_EQ("The report was sent whole to the address the fifth redirect sent the upload on to, but that address sent "
            "it on again, past the 5 redirects that are followed, so no crash identifier came back.",
            outcome.m_message);
  EXPECT_EQ(5, outcome.m_iHop);
  EXPECT_EQ(1, chain[5]->GetRequestCount());
  EXPECT_EQ(0, chain[6]->GetRequestCount());
}

// A redirect to something that is no address, or none of http or https, goes nowhere and says so: the
// report's own address was fine.
TEST_F(CrashServerAnswerTest, RedirectToWhatIsNoAddressFails)
{
  for (const char* location : {"http://a b/", "http://[::1/", "http://127.0.0.1:99999/", "/a\x01b", "ftp://127.0.0.1/"})
  {
    SCOPED_TRACE(location);
    AnswerScript script;
    script.m_start =
      std::string("HTTP/1.1 307 Temporary Redirect\r\nLocation: ") + location + "\r\nContent-Length: 0\r\n\r\n";
    ScriptedHttpServer server(script);
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(kNowhere, outcome.m_message);
    EXPECT_EQ(1, server.GetRequestCount());
  }
}

// The trailer of a chunked answer comes once the body is over: what it names (a transfer coding, a
// length) frames nothing, and the identifier the body held comes back. Its size still counts with the
// heads: a trailer past their bound fails the answer, which is told when no whole identifier came before.
TEST_F(CrashServerAnswerTest, TheTrailerOfAChunkedAnswerFramesNothing)
{
  const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n";
  const std::string body = "e\r\nCrashID=bp-42\n\r\n0\r\n";
  std::string manyLines;
  for (int i = 0; i < 800; ++i)
    manyLines += "X-Pad-" + std::to_string(i) + ": " + std::string(90, 'a') + "\r\n";
  const struct
  {
    const char* m_name;
    std::string m_answer;
    const char* m_said; // null: the identifier comes back
  } cases[] = {
    {"a trailer that names a transfer coding", head + "\r\n" + body + "Transfer-Encoding: gzip\r\n\r\n", nullptr},
    {"a trailer that names another length", head + "Content-Length: 14\r\n\r\n" + body + "Content-Length: 99\r\n\r\n",
     nullptr},
    {"a trailer that names a place", head + "\r\n" + body + "Location: http://127.0.0.1:1/\r\n\r\n", nullptr},
    {"a trailer of 72 KB after the identifier", head + "\r\n" + body + manyLines + "\r\n", nullptr},
    {"a trailer of 72 KB", head + "\r\n" + "2\r\nOK\r\n0\r\n" + manyLines + "\r\n",
     "The report was sent whole, but the crash server's answer was too large to read, so no crash identifier "
     "came back."},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    ScriptedHttpServer server(hc::test::AnswerOf(test.m_answer));
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
    EXPECT_EQ(test.m_said == nullptr ? 0 : 1, outcome.m_iCode);
    EXPECT_EQ(test.m_said == nullptr ? "" : test.m_said, outcome.m_message);
    EXPECT_EQ(test.m_said == nullptr ? "bp-42" : "", Std(outcome.m_crashID));
  }
}

// An interim answer (1xx) has no body: a coding or a length its head names frames nothing, and the
// final answer that follows is read as it comes.
TEST_F(CrashServerAnswerTest, TheHeadOfAnInterimAnswerFramesNothing)
{
  const std::string final = "HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=bp-43\n";
  const struct
  {
    const char* m_name;
    std::string m_answer;
  } cases[] = {
    {"an interim answer that names a transfer coding",
     "HTTP/1.1 100 Continue\r\nTransfer-Encoding: gzip\r\n\r\n" + final},
    {"an interim answer that names two lengths",
     "HTTP/1.1 103 Early Hints\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n" + final},
    {"an interim answer whose length differs from the final one's",
     "HTTP/1.1 100 Continue\r\nContent-Length: 3\r\n\r\n" + final},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    ScriptedHttpServer server(hc::test::AnswerOf(test.m_answer));
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
    EXPECT_EQ(0, outcome.m_iCode) << outcome.m_message;
    EXPECT_EQ("bp-43", Std(outcome.m_crashID));
  }
}

// A zero byte in the answer is one more control character: the identifier is read past it, and a zero
// byte before the identifier's line does not hide the line.
TEST_F(CrashServerAnswerTest, ZeroBytesInTheAnswerNeitherCutNorHideTheIdentifier)
{
  const struct
  {
    const char* m_name;
    std::string m_body;
    const char* m_id;
  } cases[] = {
    {"a zero byte within the identifier", std::string("CrashID=bp-12") + '\0' + "34\n", "bp-1234"},
    {"a zero byte on a line before it", std::string("OK") + '\0' + "\nCrashID=bp-7\n", "bp-7"},
    {"a zero byte just before the marker", std::string(1, '\0') + "CrashID=bp-8\n", "bp-8"},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    ScriptedHttpServer server(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: " +
                                                 std::to_string(test.m_body.size()) + "\r\n\r\n" + test.m_body));
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
    EXPECT_EQ(0, outcome.m_iCode) << outcome.m_message;
    EXPECT_EQ(test.m_id, Std(outcome.m_crashID));
  }
}

// An answer whose head the connection's end cuts off never came, whatever its status line said: the
// report is not taken for received, and a proxy that answers so for an http address is told as the
// proxy.
TEST_F(CrashServerAnswerTest, AnAnswerWhoseHeadIsCutOffNeverCame)
{
  // Part of the answer came: the sentence does not say that none did.
  const char* const brokeOff = "The report was sent whole, but the connection to the crash server broke off before "
                               "its answer came whole, so no crash identifier came back.";
  const struct
  {
    const char* m_name;
    std::string m_answer;
    bool m_bThroughAProxy;
    const char* m_said;
  } cases[] = {
    {"a head cut within a line", "HTTP/1.1 200 OK\r\nContent-Len", false, brokeOff},
    {"a head cut after its status line", "HTTP/1.1 200 OK\r\n", false, brokeOff},
    {"a head cut after a header", "HTTP/1.1 201 Created\r\nX-Crash: 1\r\n", false, brokeOff},
    {"a final answer's head cut after an interim answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nX-C",
     false, brokeOff},
    // A head that ended is an answer, whatever its status.
    {"a switch of protocols that ended its head",
     "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n\r\nCrashID=bp-1\n", false,
     "The crash server answered with HTTP status 101."},
    {"a proxy's head cut for an http address", "HTTP/1.1 200 OK\r\nX-Cr", true,
     "The report was sent whole to the proxy that the environment names for the crash server, but the proxy gave no "
     "HTTP answer, so no crash identifier came back."},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    ScriptedHttpServer server(hc::test::AnswerOf(test.m_answer));
    std::vector<std::pair<const char*, std::string>> proxy;
    if (test.m_bThroughAProxy)
      proxy.emplace_back("http_proxy", server.GetBaseURL());
    hc::test::ScopedProxies proxies(proxy);
    const Outcome outcome =
      Upload(test.m_bThroughAProxy ? "http://crash.invalid/submit" : server.GetBaseURL() + "/submit");
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(test.m_said, outcome.m_message);
  }
}

// A head that ended is the answer, told by its status however its body then breaks off (a reset, or a close
// before the length it named), over http and TLS alike: an error is that status, and the report stays; a
// success is the crash server taking the report, though no identifier came. A proxy's own head for an http
// address is its own as a whole one is.
TEST_F(CrashServerAnswerTest, AHeadThatEndedIsToldByItsStatus)
{
  const std::string error = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 100\r\n\r\nOops";
  const std::string success = "HTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\nCrashID=bp-9";
  const char* const taken = "The crash server's answer broke off before a crash identifier came.";
  const char* const status500 = "The crash server answered with HTTP status 500.";
  const auto proxySaid = [](int status) {
    return "The proxy that the environment names for the crash server answered with HTTP status " +
           std::to_string(status) + ", which may be its own or the crash server's.";
  };
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/head-bundle.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  enum class Way
  {
    Http,
    Tls,
    HttpProxy
  };
  const struct
  {
    const char* m_name;
    std::string m_answer;
    bool m_bReset;
    Way m_way;
    bool m_bTaken;
    std::string m_said;
  } cases[] = {
    {"an error's head, then a reset", error, true, Way::Http, false, status500},
    {"an error's head, then a close", error, false, Way::Http, false, status500},
    {"a success's head, then a reset", success, true, Way::Http, true, taken},
    {"a success's head, then a close", success, false, Way::Http, true, taken},
    {"an error's head over TLS, then a reset", error, true, Way::Tls, false, status500},
    {"an error's head over TLS, then a close", error, false, Way::Tls, false, status500},
    {"a success's head over TLS, then a reset", success, true, Way::Tls, true, taken},
    {"a success's head over TLS, then a close", success, false, Way::Tls, true, taken},
    {"a proxy's 403 head, then a reset", "HTTP/1.1 403 Forbidden\r\nContent-Length: 100\r\n\r\nNo", true,
     Way::HttpProxy, false, proxySaid(403)},
    {"a proxy's 503 head, then a close", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 100\r\n\r\n", false,
     Way::HttpProxy, false, proxySaid(503)},
    {"a proxy's whole 403", "HTTP/1.1 403 Forbidden\r\nContent-Length: 2\r\n\r\nNo", false, Way::HttpProxy, false,
     proxySaid(403)},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    // Behind the TLS server the answer ends with a close, which the TLS server passes on as a reset of its
    // own: the backend's reset could cost it the answer's last bytes unread.
    AnswerScript script = hc::test::AnswerOf(test.m_answer);
    script.m_bReset = test.m_bReset && test.m_way != Way::Tls;
    ScriptedHttpServer server(script);
    hc::test::TlsRelayServer relay(chain.Sent(), chain.m_serverKey, server.GetPort());
    if (test.m_bReset)
      relay.SetResetsWhenTheBackendEnds();
    std::vector<std::pair<const char*, std::string>> proxy;
    if (test.m_way == Way::HttpProxy)
      proxy.emplace_back("http_proxy", server.GetBaseURL());
    hc::test::ScopedProxies proxies(proxy);
    const std::string url = test.m_way == Way::Http  ? server.GetBaseURL()
                            : test.m_way == Way::Tls ? relay.GetBaseURL()
                                                     : std::string("http://crash.invalid");
    const Outcome outcome = Upload(url + "/submit");
    EXPECT_EQ(test.m_bTaken ? 0 : 1, outcome.m_iCode);
    EXPECT_EQ(test.m_said, outcome.m_message);
    EXPECT_EQ("", Std(outcome.m_crashID));
    EXPECT_EQ(test.m_bTaken, outcome.m_bTaken);
  }
}

// A success given before the report had arrived whole (a front end that answers first, a server that reads
// the head and a little of the body) says nothing of the report, whatever it holds and however its body
// then ends: the report is not taken, and no identifier is kept. The loopback's socket takes the whole
// report at once, past the server's small window, so the answer ends the exchange, not the upload, and this
// end resets the connection. A
// server that can still read (it waits, or ended only its own half) could take what lay unsent in the moment
// between this end's last look and that reset: the report counts as one it may have. One that reset the
// connection itself, which is what broke the answer off, has ended it: the report was not sent whole.
TEST_F(CrashServerAnswerTest, ASuccessBeforeTheReportArrivedTakesNothing)
{
  const char* const early = "The crash server answered with HTTP status 200 before the report had reached it whole, so "
                            "that answer does not show that the report arrived.";
  const std::string cut = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nCrash";
  const std::string whole = "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\nCrashID=bp-early\n";
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/early-bundle.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  const struct
  {
    const char* m_name;
    std::string m_answer;
    AfterTheAnswer m_after;
    bool m_bTls;
  } cases[] = {
    {"a success's head and a few bytes, then a reset", cut, AfterTheAnswer::Reset, false},
    {"a success's head and a few bytes, then a close", cut, AfterTheAnswer::Close, false},
    {"a success's head and a few bytes, then a wait", cut, AfterTheAnswer::Wait, false},
    {"a chunked success cut, then a reset", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nCrash",
     AfterTheAnswer::Reset, false},
    {"a whole success with an identifier", whole, AfterTheAnswer::Wait, false},
    {"a success's head over TLS, then a reset", cut, AfterTheAnswer::Reset, true},
    {"a success's head over TLS, then a close", cut, AfterTheAnswer::Close, true},
    {"a success's head over TLS, then a wait", cut, AfterTheAnswer::Wait, true},
    {"a whole success over TLS", whole, AfterTheAnswer::Wait, true},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    EarlyAnswerServer plain(test.m_answer, test.m_after);
    hc::test::TlsRelayServer secure(chain.Sent(), chain.m_serverKey, 0);
    secure.SetAnswersAfterTheHead(test.m_answer, test.m_after == AfterTheAnswer::Reset,
                                  test.m_after == AfterTheAnswer::Close);
    const Outcome outcome =
      Upload((test.m_bTls ? secure.GetBaseURL() : plain.GetBaseURL()) + "/submit", 10, 300, 100000);
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(early, outcome.m_message);
    EXPECT_EQ("", Std(outcome.m_crashID));
    EXPECT_FALSE(outcome.m_bTaken);
    // The server's reset and this end's, as the answer's head ends, come in either order. Without the
    // server's, what lay unsent at the last look may have left before this end's: never sent whole.
    EXPECT_FALSE(Platform::IsSentWhole(outcome.m_reach)) << testing::PrintToString(outcome.m_reach);
    if (test.m_after != AfterTheAnswer::Reset)
    {
      EXPECT_EQ(Platform::RequestReach::Unsent, outcome.m_reach);
    }
  }
}

// An answer given before the report had arrived whole ends the exchange with its head, whatever its body
// then does: the rest of the report is not sent on to a server that reads on after it. Here a proxy on a
// Unix socket takes a large report only as fast as the server behind it reads.
TEST_F(CrashServerAnswerTest, AnAnswerBeforeTheReportEndsTheExchangeWithItsHead)
{
  EarlyAnswerServer server("HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\nCrashID=bp-early\n", AfterTheAnswer::ReadOn);
  hc::test::UnixSocksProxy proxy;
  ASSERT_TRUE(proxy.IsRunning());
  hc::test::ScopedProxies proxies({{"http_proxy", proxy.GetProxy()}});
  const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 10, 300, 1000000);
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_EQ("The crash server answered with HTTP status 200 before the report had reached it whole, so that answer "
            "does not show that the report arrived.",
            outcome.m_message);
  EXPECT_FALSE(outcome.m_bTaken);
  server.WaitForTheEnd();
  EXPECT_FALSE(server.GotWholeRequest());
}


} // namespace CrashServerAnswers
