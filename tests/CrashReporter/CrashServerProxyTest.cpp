// What the uploader makes of the proxy the environment names: a proxy that fails, or one whose tunnel
// passes nothing on, is told as the proxy, and what comes through a tunnel is the crash server's.
#include "CrashServerAnswerTest.h"

#include "CrashServerProcess.h"
#include "LoopbackListener.h"
#include "ScopedEnv.h"
#include "ScopedProxies.h"
#include "ScriptedHttpServer.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "TextHelpers.h"
#include "TlsRelayServer.h"
#include "TunnelProxy.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

// Named: the test files of a folder are compiled as one unit.
namespace CrashServerProxies {

using hc::test::AnswerScript;
using hc::test::CrashServerAnswerTest;
using hc::test::CrashServerOptions;
using hc::test::CrashServerProcess;
using hc::test::ScriptedHttpServer;
using hc::test::Std;
using Outcome = hc::test::UploadOutcome;

// Who failed is told as it is: a server that takes the connection and then makes no secure one was
// reached; a proxy that fails is the proxy, not the crash server. The proxy is the one the environment
// names for the address, as other programs take it.
TEST_F(CrashServerAnswerTest, ProxiesAndStalledHandshakesAreToldAsTheyAre)
{
  // Each case is bounded at three seconds, the reading of the certificates too: one root to read, not the
  // system's hundreds, and a bound a loaded machine's scheduler cannot eat keep that read inside it.
  const std::string bundle = hc::test::TempDir() + "/proxy-cases-root.pem";
  hc::test::WriteFileBytes(bundle, hc::test::TestCertificates::Standard().m_root);
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  hc::test::RefusingPort refusing;
  AnswerScript silence;
  silence.m_rest = "x";
  silence.m_iPauseMs = 600000;
  ScriptedHttpServer silent(silence);
  AnswerScript refusal;
  refusal.m_start = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
  ScriptedHttpServer denying(refusal);
  AnswerScript nonsense;
  nonsense.m_start = "garbage\r\n\r\n";
  ScriptedHttpServer babbling(nonsense);
  ScriptedHttpServer closing(AnswerScript{});
  const std::string refused = "http://127.0.0.1:" + std::to_string(refusing.GetPort());
  const std::string silentHost = silent.GetBaseURL().substr(7);
  const char* const unreachable = "The crash server could not be reached.";
  const char* const proxyUnreachable =
    "The proxy that the environment names for the crash server could not be reached, so the report was not sent.";
  const char* const proxyFailed = "The proxy that the environment names for the crash server was reached, but it "
                                  "made no way to the crash server, so the report was not sent.";
  const char* const proxyFailedAfterUpload = "The report was sent whole to the proxy that the environment names for "
                                             "the crash server, but the proxy gave no HTTP answer, so no crash "
                                             "identifier came back.";
  // A proxy that takes the connection and never reads: the report waits in the sockets' buffers.
  hc::test::LoopbackListener deaf;
  ASSERT_TRUE(deaf.Start([&deaf](int) {
    pollfd stop = {deaf.GetStopFd(), POLLIN, 0};
    (void)::poll(&stop, 1, 30000);
  }));
  const std::string deafProxy = "http://127.0.0.1:" + std::to_string(deaf.GetPort());
  // Proxies that answer the request for a tunnel with success and then end the connection: closed once the
  // client's hello came through (nothing left unread), or reset at once.
  const auto makeTunnelEnding = [](hc::test::LoopbackListener& listener, bool reset) {
    return listener.Start([reset](int connection) {
      std::string head;
      char byte = 0;
      while (head.find("\r\n\r\n") == std::string::npos && ::recv(connection, &byte, 1, 0) == 1)
        head += byte;
      const std::string made = "HTTP/1.1 200 Connection established\r\n\r\n";
      (void)::send(connection, made.data(), made.size(), MSG_NOSIGNAL);
      if (reset)
      {
        const linger now = {1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
        return;
      }
      char hello[4096];
      pollfd ready = {connection, POLLIN, 0};
      if (::poll(&ready, 1, 10000) > 0)
        (void)::recv(connection, hello, sizeof(hello), 0);
    });
  };
  hc::test::LoopbackListener tunnelClosing;
  hc::test::LoopbackListener tunnelResetting;
  ASSERT_TRUE(makeTunnelEnding(tunnelClosing, false) && makeTunnelEnding(tunnelResetting, true));
  const char* const tunnelEnded = "The proxy that the environment names for the crash server said it made a way to "
                                  "the crash server, but the connection ended before a secure connection came "
                                  "through it, so the report was not sent.";
  AnswerScript badGateway;
  badGateway.m_start = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
  ScriptedHttpServer gateway(badGateway);
  const struct
  {
    const char* m_name;
    std::vector<std::pair<const char*, std::string>> m_proxies;
    std::string m_url;
    const char* m_said;
    size_t m_uDumpBytes = 4;
  } cases[] = {
    {"a server that takes the connection and makes no secure one", {}, "https://" + silentHost + "/submit",
     "The crash server was reached, but it made no secure connection within 3 seconds, so the report was not sent."},
    {"a proxy that refuses the connection", {{"https_proxy", refused}}, "https://crash.invalid/submit",
     proxyUnreachable},
    {"a proxy that refuses the tunnel", {{"HTTPS_PROXY", denying.GetBaseURL()}}, "https://crash.invalid/submit",
     proxyFailed},
    {"a proxy that stays silent", {{"https_proxy", silent.GetBaseURL()}}, "https://crash.invalid/submit", proxyFailed},
    {"a proxy that answers the tunnel's request with no HTTP", {{"https_proxy", babbling.GetBaseURL()}},
     "https://crash.invalid/submit", proxyFailed},
    {"a proxy that closes the connection without an answer", {{"https_proxy", closing.GetBaseURL()}},
     "https://crash.invalid/submit", proxyFailed},
    {"all_proxy for an http address", {{"ALL_PROXY", refused}}, "http://crash.invalid/submit", proxyUnreachable},
    // An http address goes through the proxy as its own request: the proxy answers for the server.
    {"a proxy that closes the connection after an http upload", {{"http_proxy", closing.GetBaseURL()}},
     "http://crash.invalid/submit", proxyFailedAfterUpload},
    {"a proxy that answers an http upload with no HTTP", {{"all_proxy", babbling.GetBaseURL()}},
     "http://crash.invalid/submit", proxyFailedAfterUpload},
    // The crash server behind a proxy that stalls never had a byte: the stall is the proxy's.
    {"a proxy that takes an http upload and never answers", {{"http_proxy", silent.GetBaseURL()}},
     "http://crash.invalid/submit",
     "The report was sent whole to the proxy that the environment names for the crash server, but the proxy's "
     "answer stalled (less than 1 KB of it came in 3 seconds), so no crash identifier came back."},
    // The connection takes the whole report, unsent: had the proxy read in the moment between this end's last
    // look and its reset, it would have had it.
    {"a proxy that never reads an http upload", {{"http_proxy", deafProxy}}, "http://crash.invalid/submit",
     "The report was sent whole to the proxy that the environment names for the crash server, but the proxy's "
     "answer stalled (less than 1 KB of it came in 3 seconds), so no crash identifier came back.",
     100000},
    // Nothing of a server's TLS came through the tunnel: the proxy, or a server behind it that only the
    // proxy saw, ended it.
    {"a proxy that makes the tunnel and then closes it", {{"https_proxy", "http://127.0.0.1:" +
                                                                            std::to_string(tunnelClosing.GetPort())}},
     "https://crash.invalid/submit", tunnelEnded},
    {"a proxy that makes the tunnel and then resets it", {{"https_proxy", "http://127.0.0.1:" +
                                                                            std::to_string(tunnelResetting.GetPort())}},
     "https://crash.invalid/submit", tunnelEnded},
    // A 502 the proxy gives for the server may be its own or a gateway's behind it, the crash server's too.
    {"a proxy that answers an http upload with 502", {{"http_proxy", gateway.GetBaseURL()}},
     "http://crash.invalid/submit",
     "The report was sent whole to the proxy that the environment names for the crash server, but the proxy answered "
     "with HTTP status 502, as a proxy or gateway does that reached no crash server that answered, so no crash "
     "identifier came back."},
    // A proxy that refuses an http upload by its own rules looks like a crash server behind it that refuses it.
    {"a proxy that answers an http upload with 403", {{"http_proxy", denying.GetBaseURL()}},
     "http://crash.invalid/submit",
     "The proxy that the environment names for the crash server answered with HTTP status 403, which may be its own "
     "or the crash server's."},
    // Reached without a proxy: what fails is the crash server.
    {"an address the exceptions name", {{"http_proxy", denying.GetBaseURL()}, {"NO_PROXY", "example.org, 127.0.0.0/8"}},
     refused + "/submit", unreachable},
    {"HTTP_PROXY, which no program takes", {{"HTTP_PROXY", denying.GetBaseURL()}}, refused + "/submit", unreachable},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    hc::test::ScopedProxies proxies(test.m_proxies);
    const Outcome outcome = Upload(test.m_url, 3, 300, test.m_uDumpBytes);
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(test.m_said, outcome.m_message);
  }
}

// The proxy's answer to the request for a tunnel is the proxy's alone: what its head names (a transfer
// coding, two lengths, a head past the answer's bound) says nothing of the crash server's answer, which
// comes through the tunnel afterwards, and a refusal whose head names such things is still the proxy's.
// The tunnel is made only once that head has ended with success: a proxy that says 200 and then never
// ends its head made no way to the crash server.
TEST_F(CrashServerAnswerTest, TheHeadOfAProxysAnswerToItsTunnelIsNeverTakenForTheServers)
{
  const auto& chain = hc::test::TestCertificates::Standard();
  ScriptedHttpServer behind(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\nCrashID=tunnel\n"));
  hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, behind.GetPort());
  ASSERT_TRUE(server.IsRunning());
  const std::string bundle = hc::test::TempDir() + "/tunnel-root.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  std::string manyLines;
  for (int i = 0; i < 800; ++i)
    manyLines += "X-Pad-" + std::to_string(i) + ": " + std::string(90, 'a') + "\r\n";
  AnswerScript endless = hc::test::AnswerOf("HTTP/1.1 200 OK\r\n");
  endless.m_rest = manyLines;
  endless.m_uRounds = 200;
  AnswerScript unended = hc::test::AnswerOf("HTTP/1.1 200 Connection established\r\n");
  unended.m_rest = "x";
  unended.m_iPauseMs = 600000;
  const char* const proxyFailed = "The proxy that the environment names for the crash server was reached, but it "
                                  "made no way to the crash server, so the report was not sent.";
  const struct
  {
    const char* m_name;
    AnswerScript m_answer;
    bool m_bMade;       // the proxy makes the tunnel after the answer's start; otherwise it answers alone
    const char* m_said; // null: the crash ID comes back through the tunnel
  } cases[] = {
    {"a tunnel whose head names a transfer coding",
     hc::test::AnswerOf("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n"), true, nullptr},
    {"a tunnel whose head names two lengths",
     hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n"), true, nullptr},
    {"a tunnel whose head is 72 KB", hc::test::AnswerOf("HTTP/1.1 200 OK\r\n" + manyLines + "\r\n"), true, nullptr},
    {"a refusal that names a transfer coding",
     hc::test::AnswerOf("HTTP/1.1 403 Forbidden\r\nTransfer-Encoding: gzip\r\n\r\n"), false, proxyFailed},
    {"a refusal that names two lengths",
     hc::test::AnswerOf("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nx"), false,
     proxyFailed},
    {"a request for credentials that names a transfer coding",
     hc::test::AnswerOf("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
                        "Transfer-Encoding: gzip\r\n\r\n"),
     false,
     "The proxy that the environment names for the crash server asks for credentials (HTTP status 407), so the "
     "report was not sent."},
    {"a success whose head never ends", endless, false, proxyFailed},
    {"a success whose head stops short", unended, false, proxyFailed},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    hc::test::TunnelProxy tunnels(test.m_answer.m_start);
    ScriptedHttpServer answering(test.m_answer);
    const std::string proxy =
      test.m_bMade ? "http://127.0.0.1:" + std::to_string(tunnels.GetPort()) : answering.GetBaseURL();
    hc::test::ScopedProxies proxies({{"https_proxy", proxy}});
    // A head that stops short is given up on at the connect time, kept short; the others end by themselves.
    // Reading the certificates is bounded by the connect time too, and may take seconds on a loaded
    // machine under the sanitizers.
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit", test.m_answer.m_iPauseMs > 0 ? 5 : 10);
    EXPECT_EQ(test.m_said == nullptr ? 0 : 1, outcome.m_iCode);
    EXPECT_EQ(test.m_said == nullptr ? "" : test.m_said, outcome.m_message);
    EXPECT_EQ(test.m_said == nullptr ? "tunnel" : "", Std(outcome.m_crashID));
    EXPECT_EQ(test.m_bMade ? 1 : 0, tunnels.GetTunnels());
  }
}

// A tunnel stands on the proxy's word: one that says it made the tunnel and then passes nothing on is told
// as the proxy's doing, not as a crash server that was reached, which it never was.
TEST_F(CrashServerAnswerTest, ATunnelThatPassesNothingOnIsTheProxys)
{
  ScriptedHttpServer behind(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\nCrashID=tunnel\n"));
  const auto& chain = hc::test::TestCertificates::Standard();
  hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, behind.GetPort());
  ASSERT_TRUE(server.IsRunning());
  hc::test::TunnelProxy silent("HTTP/1.1 200 Connection established\r\n\r\n", false);
  hc::test::ScopedProxies proxies({{"https_proxy", "http://127.0.0.1:" + std::to_string(silent.GetPort())}});
  const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 1);
  EXPECT_EQ("The proxy that the environment names for the crash server said it made a way to the crash server, but "
            "no secure connection came through it within 1 second, so the report was not sent.",
            outcome.m_message);
  EXPECT_EQ(0, behind.GetRequestCount());
}

// A proxy that answers an http upload for the crash server asks for credentials with a 407 of its own: it
// passes nothing on, however much of the report it read, so nobody may have the report, and a later run may
// send it without sending it twice. A 502 it gives may be the crash server's own gateway's, which may have
// the report.
TEST_F(CrashServerAnswerTest, AProxysOwn407PassesNothingOn)
{
  ScriptedHttpServer asking(
    hc::test::AnswerOf("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
                       "Content-Length: 0\r\n\r\n"));
  ScriptedHttpServer gateway(hc::test::AnswerOf("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n"));
  const struct
  {
    ScriptedHttpServer& m_proxy;
    size_t m_uDumpBytes;
    bool m_bKept;
  } cases[] = {{asking, 4, true}, {asking, 1999999, true}, {gateway, 4, false}, {gateway, 1999999, false}};
  for (const auto& test : cases)
  {
    SCOPED_TRACE((test.m_bKept ? "407, " : "502, ") + std::to_string(test.m_uDumpBytes) + " bytes");
    hc::test::ScopedProxies proxies({{"http_proxy", test.m_proxy.GetBaseURL()}});
    const int before = test.m_proxy.GetRequestCount();
    const Outcome outcome = Upload("http://crash.invalid/submit", 10, 300, test.m_uDumpBytes);
    EXPECT_EQ(before + 1, test.m_proxy.GetRequestCount());
    EXPECT_EQ(0u, outcome.m_message.find("The report was sent whole to the proxy that the environment names for the "
                                         "crash server, but the proxy "))
      << outcome.m_message;
    EXPECT_TRUE(Platform::IsSentWhole(outcome.m_reach)) << testing::PrintToString(outcome.m_reach);
    EXPECT_EQ(test.m_bKept, outcome.m_word.m_bKeptByProxy);
    EXPECT_TRUE(outcome.m_word.m_bByProxy);
    EXPECT_EQ(!test.m_bKept, Platform::MayHaveArrived(outcome.m_word));
  }
}

// Only a proxy that answers the request itself (an http address through an http or https proxy) can
// answer it with a 407 of its own. Through a tunnel the proxy sees nothing of the request: a 407 that
// comes through it is the crash server's answer, to a report it was sent whole.
TEST_F(CrashServerAnswerTest, A407ThroughATunnelIsTheCrashServersAnswer)
{
  const auto& chain = hc::test::TestCertificates::Standard();
  ScriptedHttpServer asking(
    hc::test::AnswerOf("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                       "realm=\"p\"\r\nContent-Length: 0\r\n\r\n"));
  hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, asking.GetPort());
  ASSERT_TRUE(server.IsRunning());
  const std::string bundle = hc::test::TempDir() + "/tunnel-407-root.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  hc::test::TunnelProxy tunnels;
  hc::test::ScopedProxies proxies({{"https_proxy", "http://127.0.0.1:" + std::to_string(tunnels.GetPort())}});
  const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_EQ("The crash server answered with HTTP status 407.", outcome.m_message);
  EXPECT_TRUE(Platform::MayHaveArrived(outcome.m_word));
  // Through a tunnel the request went to the crash server, not to the proxy.
  EXPECT_FALSE(outcome.m_word.m_bByProxy);
  EXPECT_EQ(1, tunnels.GetTunnels());
}

// A proxy on a Unix socket (SOCKS5, as libcurl takes socks5h://localhost/PATH) is no TCP connection: no
// count of what its other end acknowledged can be read, and a count that could not be read decides nothing.
// A crash server behind it that reads the whole report, stores it and answers with its identifier has taken
// it, over http and over TLS: the report is taken once, and the identifier shown.
TEST_F(CrashServerAnswerTest, ASuccessThroughAProxyWithoutACountIsTaken)
{
  for (const bool tls : {false, true})
  {
    SCOPED_TRACE(tls ? "https" : "http");
    CrashServerOptions options;
    options.m_bTls = tls;
    options.m_certificateOut = hc::test::TempDir() + "/socks-server.pem";
    CrashServerProcess server(options);
    ASSERT_TRUE(server.IsRunning());
    hc::test::ScopedEnv trusted("SSL_CERT_FILE", tls ? options.m_certificateOut.c_str() : nullptr);
    hc::test::UnixSocksProxy proxy;
    ASSERT_TRUE(proxy.IsRunning());
    hc::test::ScopedProxies proxies({{tls ? "https_proxy" : "http_proxy", proxy.GetProxy()}});
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 10, 300, 300000);
    EXPECT_EQ(0, outcome.m_iCode) << outcome.m_message;
    EXPECT_TRUE(outcome.m_bTaken);
    const auto uploads = server.GetUploads();
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(uploads[0].m_id, Std(outcome.m_crashID));
    EXPECT_EQ(1, proxy.GetTunnels());
  }
}

} // namespace CrashServerProxies
