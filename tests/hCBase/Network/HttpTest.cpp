#include "Network/HTTP.h"
#include "Platform/TrustedCertificates.h"

#include "CertificateLoadSeam.h"
#include "CrashServerProcess.h"
#include "HeldCertificateLoad.h"
#include "HostileAnswers.h"
#include "ScopedEnv.h"
#include "ScopedProxies.h"
#include "ScriptedHttpServer.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "TextHelpers.h"
#include "TlsRelayServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using hc::test::Std;
using hc::test::CrashServerOptions;
using hc::test::CrashServerProcess;

const int kGuardMs = 60000;
const char* const kVersionsPath = "/products/versions/?v=2";

// Polls IsDone as the update check does; false when the guard time-out passed first.
bool WaitDone(Network::Http& http, int guardMs = kGuardMs)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
  while (!http.IsDone())
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string WriteVersions(const std::string& bytes)
{
  const std::string path = hc::test::TempDir() + "/versions.txt";
  hc::test::WriteFileBytes(path, bytes);
  return path;
}

std::unique_ptr<CrashServerProcess> StartServer(const std::string& mode, const std::string& versions)
{
  CrashServerOptions options;
  options.m_mode = mode;
  options.m_versionsFile = WriteVersions(versions);
  return std::make_unique<CrashServerProcess>(options);
}

struct ReplyCase
{
  const char* m_name;
  const char* m_mode;
  std::string m_served;
  std::string m_expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReplyCase& test, std::ostream* out)
{
  *out << test.m_name;
}

std::string Numbered(size_t count)
{
  std::string text;
  for (size_t i = 0; text.size() < count; ++i)
    text += std::to_string(i) + "|";
  text.resize(count);
  return text;
}

const ReplyCase kReplyCases[] = {
  {"Plain", "normal", "Alpha|2.0|L\n", "Alpha|2.0|L\n"},
  {"ZeroByteEndsTheText", "normal", std::string("before\0after", 12), "before"},
  {"ReplyInManyPieces", "trickle", Numbered(10000), Numbered(10000)},
  {"Redirected", "redirect", "Alpha|2.0|L\n", "Alpha|2.0|L\n"},
};

class HttpReplyTest : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(HttpReplyTest, ReadsTheWholeReply)
{
  const ReplyCase& test = GetParam();
  CrashServerOptions options;
  options.m_mode = test.m_mode;
  options.m_versionsFile = WriteVersions(test.m_served);
  options.m_iTrickleBytes = 700;
  options.m_iTrickleDelayMs = 2;
  CrashServerProcess server(options);
  ASSERT_TRUE(server.IsRunning());
  Network::Http http;
  http.BeginGet((server.GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("", Std(http.GetError()));
  EXPECT_EQ(test.m_expected, Std(http.GetResponseText()));
  const auto data = http.GetResponseData();
  // The bytes as they came, and the terminating zero GetResponseText added.
  EXPECT_EQ(test.m_served + std::string(1, '\0'), std::string(data->begin(), data->end()));
}

INSTANTIATE_TEST_SUITE_P(Replies, HttpReplyTest, ::testing::ValuesIn(kReplyCases),
                         [](const ::testing::TestParamInfo<ReplyCase>& info)
                         { return std::string(info.param.m_name); });

struct ErrorCase
{
  const char* m_name;
  const char* m_mode; // null: no server
  bool m_bTls;
  const char* m_redirectTo;
  std::string (*m_url)(const std::string& base, int refusingPort);
  const char* m_error; // the error text starts with this
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ErrorCase& test, std::ostream* out)
{
  *out << test.m_name;
}

const ErrorCase kErrorCases[] = {
  {"NotFound", "normal", false, nullptr, [](const std::string& base, int) { return base + "/nothing/here"; },
   "HTTP status 404"},
  {"ServerError", "500", false, nullptr, [](const std::string& base, int) { return base + kVersionsPath; },
   "HTTP status 500"},
  {"RefusedConnection", nullptr, false, nullptr,
   [](const std::string&, int port) { return "http://127.0.0.1:" + std::to_string(port) + kVersionsPath; },
   "Internal stream error 1, 7"},
  {"Reset", "reset", false, nullptr, [](const std::string& base, int) { return base + kVersionsPath; },
   "Internal stream error 1, "},
  {"EndlessRedirects", "redirect", false, "/loop", [](const std::string& base, int) { return base + "/loop"; },
   "Internal stream error 2, 28: redirect to "},
  {"RedirectToFile", "redirect", false, "file:///etc/passwd",
   [](const std::string& base, int) { return base + kVersionsPath; },
   "Internal stream error 2, 9: redirect to file:///etc/passwd refused"},
  {"FtpAddress", nullptr, false, nullptr,
   [](const std::string&, int port) { return "ftp://127.0.0.1:" + std::to_string(port) + "/"; },
   "Internal stream error 1, 1"},
  {"UntrustedCertificate", "normal", true, nullptr, [](const std::string& base, int) { return base + kVersionsPath; },
   "Internal stream error 2, 19: self-signed certificate"},
};

class HttpErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(HttpErrorTest, CompletesWithError)
{
  const ErrorCase& test = GetParam();
  hc::test::RefusingPort refusing;
  std::unique_ptr<CrashServerProcess> server;
  std::string base;
  if (test.m_mode != nullptr)
  {
    CrashServerOptions options;
    options.m_mode = test.m_mode;
    options.m_bTls = test.m_bTls;
    options.m_versionsFile = WriteVersions("Alpha|2.0|L\n");
    if (test.m_redirectTo != nullptr)
      options.m_redirectTo = test.m_redirectTo;
    server = std::make_unique<CrashServerProcess>(options);
    ASSERT_TRUE(server->IsRunning());
    base = server->GetBaseURL();
  }
  Network::Http http;
  http.BeginGet(test.m_url(base, refusing.GetPort()).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ(0u, Std(http.GetError()).find(test.m_error)) << Std(http.GetError());
}

INSTANTIATE_TEST_SUITE_P(Faults, HttpErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info)
                         { return std::string(info.param.m_name); });

// Refused as it arrives: no more than the bound is ever held.
TEST(HttpTest, ReplyLargerThanItsBoundIsAnError)
{
  auto server = StartServer("normal", std::string(Network::Http::kMaxResponseBytes + 1, 'v'));
  ASSERT_TRUE(server->IsRunning());
  Network::Http http;
  http.BeginGet((server->GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("Internal stream error 2, 11: the answer is larger than 262144 bytes", Std(http.GetError()));
}

// The update check goes from http to https, and on within https, but never from https to http.
TEST(HttpTest, HttpsNeverRedirectsToHttp)
{
  const std::string certificate = hc::test::TempDir() + "/update-certificate.pem";
  CrashServerOptions secure;
  secure.m_bTls = true;
  secure.m_certificateOut = certificate;
  secure.m_mode = "redirect";
  secure.m_versionsFile = WriteVersions("Alpha|2.0|L\n");
  CrashServerProcess tls(secure);
  ASSERT_TRUE(tls.IsRunning());
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", certificate.c_str());

  CrashServerOptions toHttps;
  toHttps.m_mode = "redirect";
  toHttps.m_redirectTo = tls.GetBaseURL() + kVersionsPath;
  CrashServerProcess plain(toHttps);
  ASSERT_TRUE(plain.IsRunning());
  Network::Http http;
  http.BeginGet((plain.GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("", Std(http.GetError()));
  EXPECT_EQ("Alpha|2.0|L\n", Std(http.GetResponseText()));

  auto target = StartServer("normal", "Beta|9.0|L\n");
  ASSERT_TRUE(target->IsRunning());
  secure.m_redirectTo = target->GetBaseURL() + kVersionsPath;
  CrashServerProcess downgrading(secure);
  ASSERT_TRUE(downgrading.IsRunning());
  Network::Http refused;
  refused.BeginGet((downgrading.GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(refused));
  EXPECT_EQ(0u, Std(refused.GetError()).find("Internal stream error 2, 7: redirect from https to http://"))
    << Std(refused.GetError());
  EXPECT_TRUE(target->GetRawConnections().empty());
}

// The named file is read as a regular file only: a FIFO there refuses the request at once instead of
// leaving libcurl waiting for a writer. An http server needs no certificates and is asked all the same.
TEST(HttpTest, CertificatesNamedByAFifoAreRefusedForHttpsOnly)
{
  CrashServerOptions secure;
  secure.m_bTls = true;
  secure.m_versionsFile = WriteVersions("Alpha|2.0|L\n");
  CrashServerProcess tls(secure);
  ASSERT_TRUE(tls.IsRunning());
  const std::string fifo = hc::test::TempDir() + "/update-certificates.fifo";
  ::unlink(fifo.c_str());
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", fifo.c_str());
  Network::Http http;
  http.BeginGet((tls.GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ(
    0u, Std(http.GetError()).find("Internal stream error 2, 16: the certificates of SSL_CERT_FILE cannot be read: "))
    << Std(http.GetError());
  EXPECT_TRUE(tls.GetRawConnections().empty());

  auto plain = StartServer("normal", "Beta|9.0|L\n");
  ASSERT_TRUE(plain->IsRunning());
  Network::Http asked;
  asked.BeginGet((plain->GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(asked));
  EXPECT_EQ("", Std(asked.GetError()));
  EXPECT_EQ("Beta|9.0|L\n", Std(asked.GetResponseText()));
}

// The bundle's bound is 16 MiB, as the README says, also past the 8,000,000 bytes libcurl takes as
// bytes; what lies between the certificates is passed over, and a file past the bound is not read.
TEST(HttpTest, CertificateBundlesUpTo16MiBAreTrusted)
{
  const std::string folder = hc::test::MakeTempSubdir("large-bundles");
  CrashServerOptions secure;
  secure.m_bTls = true;
  secure.m_versionsFile = WriteVersions("Alpha|2.0|L\n");
  secure.m_certificateOut = folder + "/server.pem";
  CrashServerProcess tls(secure);
  ASSERT_TRUE(tls.IsRunning());
  const std::string certificate = hc::test::ReadFileBytes(folder + "/server.pem");
  const std::string line = "# a comment between the certificates, as system bundles hold them\n";
  std::string padding;
  while (padding.size() < (16u << 20) - certificate.size() - line.size())
    padding += line;
  hc::test::WriteFileBytes(folder + "/whole.pem", padding + certificate);
  hc::test::WriteFileBytes(folder + "/over.pem", padding + line + certificate);
  ASSERT_GT(padding.size() + certificate.size(), 8000000u);

  {
    hc::test::ScopedEnv trusted("SSL_CERT_FILE", (folder + "/whole.pem").c_str());
    Network::Http http;
    http.BeginGet((tls.GetBaseURL() + kVersionsPath).c_str(), 60000);
    ASSERT_TRUE(WaitDone(http));
    EXPECT_EQ("", Std(http.GetError()));
    EXPECT_EQ("Alpha|2.0|L\n", Std(http.GetResponseText()));
  }
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", (folder + "/over.pem").c_str());
  Network::Http http;
  http.BeginGet((tls.GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("Internal stream error 2, 16: the certificates of SSL_CERT_FILE cannot be read: " + folder +
              "/over.pem is larger than 16 MiB",
            Std(http.GetError()));
}

TEST(HttpTest, ReplyOfExactlyItsBoundIsRead)
{
  auto server = StartServer("normal", std::string(Network::Http::kMaxResponseBytes, 'v'));
  ASSERT_TRUE(server->IsRunning());
  Network::Http http;
  http.BeginGet((server->GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("", Std(http.GetError()));
  EXPECT_EQ(Network::Http::kMaxResponseBytes, http.GetResponseText().Length());
}

TEST(HttpTest, TimeOutCancelsAndReportsHttpTimeout)
{
  auto server = StartServer("stall", "");
  ASSERT_TRUE(server->IsRunning());
  Network::Http http;
  const auto start = std::chrono::steady_clock::now();
  http.BeginGet((server->GetBaseURL() + kVersionsPath).c_str(), 300);
  const bool doneAtOnce = http.IsDone();
  // A slow machine (or a sanitizer) may take the whole time-out to start the request; only an answer
  // given before the time-out passed tells anything.
  if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300))
  {
    EXPECT_FALSE(doneAtOnce);
  }
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("HTTP Timeout", Std(http.GetError()));
  EXPECT_TRUE(http.GetResponseData()->empty());
}

TEST(HttpTest, WithoutTimeOutOnlyTheReplyEndsTheRequest)
{
  auto server = StartServer("stall", "");
  ASSERT_TRUE(server->IsRunning());
  Network::Http http;
  http.BeginGet((server->GetBaseURL() + kVersionsPath).c_str(), -1);
  EXPECT_FALSE(WaitDone(http, 500));
  // Cancel wakes the reader at once and returns when it has ended.
  http.Cancel();
  EXPECT_FALSE(http.IsDone());
  EXPECT_EQ("", Std(http.GetError()));
  EXPECT_TRUE(http.GetResponseData()->empty());
}

TEST(HttpTest, SecondRequestWhileOneRunsIsRefused)
{
  CrashServerOptions options;
  options.m_mode = "trickle";
  options.m_versionsFile = WriteVersions(Numbered(2000));
  options.m_iTrickleBytes = 100;
  options.m_iTrickleDelayMs = 20;
  CrashServerProcess server(options);
  ASSERT_TRUE(server.IsRunning());
  Network::Http http;
  const std::string url = server.GetBaseURL() + kVersionsPath;
  http.BeginGet(url.c_str(), 60000);
  try
  {
    http.BeginGet(url.c_str(), 60000);
    ADD_FAILURE() << "no exception";
  }
  catch (const Network::Exception::ConnectionError& error)
  {
    EXPECT_EQ("Request already pending.", Std(error.GetMessage()));
    EXPECT_EQ(0, error.GetCode());
  }
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("", Std(http.GetError()));
  EXPECT_EQ(Numbered(2000), Std(http.GetResponseText()));
}

TEST(HttpTest, MalformedAddressCannotStart)
{
  Network::Http http;
  for (const char* url : {"", "not an address", "http://[::1"})
  {
    try
    {
      http.BeginGet(url, 1000);
      ADD_FAILURE() << url;
    }
    catch (const Network::Exception::ConnectionError& error)
    {
      EXPECT_EQ("CFHTTPMessageCreateRequest failed.", Std(error.GetMessage()));
    }
  }
}

TEST(HttpTest, CancelOnIdleClientOnlySetsTheFlag)
{
  auto server = StartServer("normal", "x");
  ASSERT_TRUE(server->IsRunning());
  Network::Http http;
  http.Cancel();
  EXPECT_TRUE(http.IsCancelRequested());
  http.BeginGet((server->GetBaseURL() + kVersionsPath).c_str(), 60000);
  EXPECT_FALSE(http.IsCancelRequested());
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("x", Std(http.GetResponseText()));
}

TEST(HttpTest, ClientIsReusable)
{
  auto server = StartServer("normal", "same");
  ASSERT_TRUE(server->IsRunning());
  Network::Http http;
  for (int round = 0; round < 3; ++round)
  {
    http.BeginGet((server->GetBaseURL() + kVersionsPath).c_str(), 60000);
    ASSERT_TRUE(WaitDone(http));
    EXPECT_EQ("same", Std(http.GetResponseText()));
  }
}

TEST(HttpTest, DestroyingARunningClientEndsTheReader)
{
  auto server = StartServer("stall", "");
  ASSERT_TRUE(server->IsRunning());
  auto http = std::make_unique<Network::Http>();
  http->BeginGet((server->GetBaseURL() + kVersionsPath).c_str(), -1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  http.reset();
}

TEST(HttpTest, BlockingGet)
{
  auto server = StartServer("normal", "list");
  ASSERT_TRUE(server->IsRunning());
  Network::Http http;
  EXPECT_EQ("list", Std(http.Get((server->GetBaseURL() + kVersionsPath).c_str(), 60000)));
  try
  {
    http.Get((server->GetBaseURL() + "/missing").c_str(), 60000);
    ADD_FAILURE() << "no exception";
  }
  catch (const Network::Exception::ConnectionError& error)
  {
    EXPECT_EQ("HTTP status 404", Std(error.GetMessage()));
  }
}

TEST(HttpTest, BlockingGetTimesOut)
{
  auto server = StartServer("stall", "");
  ASSERT_TRUE(server->IsRunning());
  Network::Http http;
  try
  {
    http.Get((server->GetBaseURL() + kVersionsPath).c_str(), 200);
    ADD_FAILURE() << "no exception";
  }
  catch (const Network::Exception::ConnectionError& error)
  {
    EXPECT_EQ("Operation timed out while trying to connect to the web server.", Std(error.GetMessage()));
  }
}

TEST(HttpTest, BlockingGetCancelledFromAnotherThread)
{
  auto server = StartServer("stall", "");
  ASSERT_TRUE(server->IsRunning());
  Network::Http http;
  std::thread canceller([&http] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    http.Cancel();
  });
  bool cancelled = false;
  try
  {
    http.Get((server->GetBaseURL() + kVersionsPath).c_str(), 60000);
  }
  catch (const Network::Exception::UserCancel&)
  {
    cancelled = true;
  }
  canceller.join();
  EXPECT_TRUE(cancelled);
}

// Another thread cancels over and over while the owner starts request after request: every Cancel
// meets either the previous helper and stream or the new ones, never one being replaced or freed.
TEST(HttpTest, CancelFromAnotherThreadWhileRequestsComeAndGo)
{
  auto server = StartServer("normal", "after");
  ASSERT_TRUE(server->IsRunning());
  const std::string url = server->GetBaseURL() + kVersionsPath;
  Network::Http http;
  std::atomic<bool> stop{false};
  std::thread canceller([&] {
    while (!stop.load())
    {
      http.Cancel();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int round = 0; round < 40; ++round)
  {
    try
    {
      http.BeginGet(url.c_str(), -1);
    }
    catch (const Network::Exception::ConnectionError&)
    {
      // The cancelled helper has not ended yet.
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    while (!http.IsDone() && !http.IsCancelRequested() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop.store(true);
  canceller.join();

  // The last round's request may still be running: a cancel read the helper before that request
  // published its own. Cancelling here joins it, so the next request is not refused as pending.
  http.Cancel();
  http.BeginGet(url.c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("after", Std(http.GetResponseText()));
}

// The error names the class of the refusal (Platform::UrlFailure) and says what was wrong.
TEST(HttpTest, HostileAnswerIsRefusedAsItArrives)
{
  const auto expected = [](hc::test::HostileKind kind) -> std::string {
    switch (kind)
    {
      case hc::test::HostileKind::RefusedCoding:
        return "Internal stream error 2, 12: the answer's transfer coding ";
      case hc::test::HostileKind::NotHttp:
        return "Internal stream error 2, 10: ";
      case hc::test::HostileKind::TooLarge:
        return "Internal stream error 2, 11: ";
    }
    return std::string();
  };
  for (const hc::test::HostileAnswer& answer : hc::test::HostileAnswers())
  {
    SCOPED_TRACE(answer.m_name);
    hc::test::ScriptedHttpServer server(answer.m_script);
    Network::Http http;
    http.BeginGet((server.GetBaseURL() + kVersionsPath).c_str(), 60000);
    ASSERT_TRUE(WaitDone(http));
    EXPECT_EQ(0u, Std(http.GetError()).find(expected(answer.m_kind))) << Std(http.GetError());
  }
}

// HTTP/2 is never offered: a server that would pick it answers in HTTP/1.1, whose answer is read, and
// the frames of an HTTP/2 answer are no HTTP.
TEST(HttpTest, ExchangesAreHttp1Only)
{
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/http2-root.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  hc::test::ScriptedHttpServer http1(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nAlpha|9|L\n"));
  hc::test::ScriptedHttpServer http2(hc::test::Http2HeadOf100KB());
  hc::test::TlsRelayServer offering(chain.Sent(), chain.m_serverKey, http1.GetPort(), true);
  hc::test::TlsRelayServer framing(chain.Sent(), chain.m_serverKey, http2.GetPort(), true);
  Network::Http http;
  http.BeginGet((offering.GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("", Std(http.GetError()));
  EXPECT_EQ("Alpha|9|L\n", Std(http.GetResponseText()));
  http.BeginGet((framing.GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ(0u, Std(http.GetError()).find("Internal stream error 2, 10: ")) << Std(http.GetError());
}

// The update check's line names who failed: a server that takes the connection and makes no secure
// one was reached; a proxy that fails is the proxy, named by its variable.
TEST(HttpTest, ProxiesAndStalledHandshakesAreToldAsTheyAre)
{
  hc::test::RefusingPort refusing;
  hc::test::AnswerScript silence;
  silence.m_rest = "x";
  silence.m_iPauseMs = 600000;
  hc::test::ScriptedHttpServer silent(silence);
  hc::test::AnswerScript refusal;
  refusal.m_start = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
  hc::test::ScriptedHttpServer denying(refusal);
  hc::test::ScriptedHttpServer asking(
    hc::test::AnswerOf("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n"));
  const struct
  {
    const char* m_name;
    std::vector<std::pair<const char*, std::string>> m_proxies;
    std::string m_url;
    const char* m_error;
  } cases[] = {
    {"a server that takes the connection and makes no secure one", {},
     "https://" + silent.GetBaseURL().substr(7) + kVersionsPath,
     "Internal stream error 2, 13: the server took the connection but made no secure connection within 1000 ms ("},
    {"a proxy that refuses the connection", {{"https_proxy", "http://127.0.0.1:" + std::to_string(refusing.GetPort())}},
     std::string("https://updates.invalid") + kVersionsPath,
     "Internal stream error 2, 14: the proxy that https_proxy names could not be reached: "},
    {"a proxy that refuses the tunnel", {{"all_proxy", denying.GetBaseURL()}},
     std::string("https://updates.invalid") + kVersionsPath,
     "Internal stream error 2, 15: the proxy that all_proxy names made no way to the server: "},
    {"a proxy that asks for credentials", {{"http_proxy", asking.GetBaseURL()}},
     std::string("http://updates.invalid") + kVersionsPath,
     "Internal stream error 2, 18: the proxy that http_proxy names asks for credentials: HTTP status 407"},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    hc::test::ScopedProxies proxies(test.m_proxies);
    Platform::TransferBounds bounds = Network::Http::DefaultBounds();
    bounds.m_iConnectMs = 1000;
    Network::Http http;
    http.SetTransferBounds(bounds);
    http.BeginGet(test.m_url.c_str(), 60000);
    ASSERT_TRUE(WaitDone(http));
    EXPECT_EQ(0u, Std(http.GetError()).find(test.m_error)) << Std(http.GetError());
  }
}

// The update check reads and parses the bundle SSL_CERT_FILE names once, however many connections it
// makes, on the reader's own thread.
TEST(HttpTest, TrustedCertificatesAreParsedOncePerExchange)
{
  const std::string folder = hc::test::MakeTempSubdir("update-bundle");
  CrashServerOptions options;
  options.m_bTls = true;
  options.m_versionsFile = WriteVersions("Alpha|2.0|L\n");
  options.m_certificateOut = folder + "/last.pem";
  CrashServerProcess last(options);
  options.m_mode = "redirect";
  options.m_redirectTo = last.GetBaseURL() + kVersionsPath;
  options.m_certificateOut = folder + "/first.pem";
  CrashServerProcess first(options);
  ASSERT_TRUE(last.IsRunning() && first.IsRunning());
  hc::test::WriteFileBytes(folder + "/bundle.pem", hc::test::ReadFileBytes(folder + "/first.pem") +
                                                     hc::test::ReadFileBytes(folder + "/last.pem"));
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", (folder + "/bundle.pem").c_str());
  std::atomic<int> loads{0};
  hc::test::SetCertificateLoadHook([&loads] { ++loads; });
  Network::Http http;
  http.BeginGet((first.GetBaseURL() + kVersionsPath).c_str(), 60000);
  const bool done = WaitDone(http);
  hc::test::SetCertificateLoadHook(nullptr);
  ASSERT_TRUE(done);
  EXPECT_EQ("", Std(http.GetError()));
  EXPECT_EQ("Alpha|2.0|L\n", Std(http.GetResponseText()));
  EXPECT_EQ(1, loads.load());
}

// The trusted certificates are read away from the thread that starts the check, and the check's own
// time-out holds meanwhile: a bundle whose read never ends (a file system that stopped answering) ends
// the check at its time-out, with the read still under way, instead of holding the updater's thread.
TEST(HttpTest, ATimeOutHoldsWhileTheCertificatesAreRead)
{
  hc::test::HeldCertificateLoad held;
  const std::string bundle = hc::test::TempDir() + "/held-update-bundle.pem";
  hc::test::WriteFileBytes(bundle, hc::test::TestCertificates::Standard().m_root);
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  hc::test::RefusingPort refusing;
  Network::Http http;
  http.BeginGet(("https://127.0.0.1:" + std::to_string(refusing.GetPort()) + kVersionsPath).c_str(), 500);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("HTTP Timeout", Std(http.GetError()));
  EXPECT_FALSE(held.HasReturned()) << "the check waited for the read";
}

// A bundle whose read does not end (a file system that stopped answering) is given up on when connecting
// would have been, long before the check's own time-out: the error names the file.
TEST(HttpTest, ACertificateReadIsGivenUpAfterTheConnectTime)
{
  hc::test::HeldCertificateLoad held;
  const std::string bundle = hc::test::TempDir() + "/unanswered-update-bundle.pem";
  hc::test::WriteFileBytes(bundle, hc::test::TestCertificates::Standard().m_root);
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  hc::test::RefusingPort refusing;
  Platform::TransferBounds bounds = Network::Http::DefaultBounds();
  bounds.m_iConnectMs = 1000;
  Network::Http http;
  http.SetTransferBounds(bounds);
  http.BeginGet(("https://127.0.0.1:" + std::to_string(refusing.GetPort()) + kVersionsPath).c_str(), 20000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("Internal stream error 2, 16: the certificates of SSL_CERT_FILE cannot be read: " + bundle +
              " was not read within 1 second",
            Std(http.GetError()));
}

// One length named more than once, in one header or in two, is that length (the hostile answers hold
// two that differ, in one header or in two).
TEST(HttpTest, OneLengthNamedTwiceIsRead)
{
  for (const char* head : {"Content-Length: 10, 10\r\n", "Content-Length: 10\r\nContent-Length: 10\r\n",
                           "Content-Length: 10,10\r\nContent-Length: 10 , 10\r\n"})
  {
    SCOPED_TRACE(head);
    hc::test::AnswerScript script;
    script.m_start = std::string("HTTP/1.1 200 OK\r\n") + head + "\r\nAlpha|9|L\n";
    hc::test::ScriptedHttpServer server(script);
    Network::Http http;
    http.BeginGet((server.GetBaseURL() + kVersionsPath).c_str(), 60000);
    ASSERT_TRUE(WaitDone(http));
    EXPECT_EQ("", Std(http.GetError()));
    EXPECT_EQ("Alpha|9|L\n", Std(http.GetResponseText()));
  }
}

// Ten mebibytes of line feeds, or one line and then ten mebibytes of '|': refused at the bound, long before
// the server is done.
TEST(HttpTest, TenMebibyteAnswerIsRefusedAtItsBound)
{
  for (const std::string& start : {std::string(), std::string("Alpha|9|L\n")})
  {
    hc::test::ScriptedHttpServer server(hc::test::TenMebibyteVersionAnswer(start));
    Network::Http http;
    http.BeginGet((server.GetBaseURL() + kVersionsPath).c_str(), 60000);
    ASSERT_TRUE(WaitDone(http));
    EXPECT_EQ("Internal stream error 2, 11: the answer is larger than 262144 bytes", Std(http.GetError()));
  }
}

// Bursts of 4000 bytes every 2.5 s average more than a kilobyte a second, yet leave whole idle windows
// (shrunk to 1 s here) in which nothing moves.
TEST(HttpTest, BurstsWithIdleWindowsBetweenThemFail)
{
  hc::test::AnswerScript script;
  script.m_start = "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n" + std::string(4000, 'x');
  script.m_rest = std::string(4000, 'x');
  script.m_uRounds = 1000;
  script.m_iPauseMs = 2500;
  hc::test::ScriptedHttpServer server(script);
  Network::Http http;
  Platform::TransferBounds bounds = Network::Http::DefaultBounds();
  bounds.m_iIdleMs = 1000;
  http.SetTransferBounds(bounds);
  http.BeginGet((server.GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("Internal stream error 2, 5: less than 1024 bytes moved in 1000 ms", Std(http.GetError()));
}

// Five 307s are followed; a sixth is refused, and the server it names hears nothing.
TEST(HttpTest, FiveRedirectsAreFollowedNotSix)
{
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nAlpha|9|L\n";
  auto chain = hc::test::RedirectChain(5, kVersionsPath, answer);
  Network::Http http;
  http.BeginGet((chain[0]->GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("", Std(http.GetError()));
  EXPECT_EQ("Alpha|9|L\n", Std(http.GetResponseText()));
  for (const auto& server : chain)
    EXPECT_EQ(0u, server->GetLastRequest().find(std::string("GET ") + kVersionsPath + " "));

  chain = hc::test::RedirectChain(6, kVersionsPath, answer);
  http.BeginGet((chain[0]->GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("Internal stream error 2, 28: redirect to " + chain[6]->GetBaseURL() + kVersionsPath +
              " refused after 5 redirects",
            Std(http.GetError()));
  EXPECT_EQ(1, chain[5]->GetRequestCount());
  EXPECT_EQ(0, chain[6]->GetRequestCount());
}

// Each call ends the bytes with one more zero byte; the text stays the same.
TEST(HttpTest, ResponseTextAddsOneZeroBytePerCall)
{
  auto server = StartServer("normal", "Alpha|2.0|L\n");
  ASSERT_TRUE(server->IsRunning());
  Network::Http http;
  http.BeginGet((server->GetBaseURL() + kVersionsPath).c_str(), 60000);
  ASSERT_TRUE(WaitDone(http));
  EXPECT_EQ("", Std(http.GetError()));
  EXPECT_FALSE(http.GetError().IsNull());
  EXPECT_EQ(12u, http.GetResponseData()->size());
  EXPECT_EQ("Alpha|2.0|L\n", Std(http.GetResponseText()));
  EXPECT_EQ("Alpha|2.0|L\n", Std(http.GetResponseText()));
  EXPECT_EQ(14u, http.GetResponseData()->size());
  EXPECT_TRUE(http.IsDone());
}

} // namespace
