// What the uploader makes of a crash server that answers with redirects, trickles, floods or bytes of
// any kind.
#include "CrashReporter/CrashReportUploader.h"

#include "CrashReporter/CrashReport.h"
#include "CrashReporter/UploadFailureText.h"
#include "Platform/TrustedCertificates.h"

#include "CrashServerProcess.h"
#include "HostileAnswers.h"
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
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Named: the test files of a folder are compiled as one unit.
namespace CrashServerAnswers {

using hc::test::AnswerScript;
using hc::test::CrashServerOptions;
using hc::test::CrashServerProcess;
using hc::test::HostileAnswer;
using hc::test::HostileKind;
using hc::test::MainLoopRunner;
using hc::test::ScriptedHttpServer;
using hc::test::Std;

const int kGuardMs = 60000;
const char* const kDropsForm = "The crash server sent the upload on to another page without taking the report, so the "
                               "report did not arrive.";
const char* const kToHttp =
  "The crash server sent the upload on to an unencrypted address, so the report was not sent.";
const char* const kStalledAfterTheReport = "The report was sent whole, but the crash server's answer stalled (less "
                                           "than 1 KB of it came in 1 second), so no crash identifier came back.";

std::string RecordLine(const std::string& key, const std::string& value)
{
  return key + "\n" + std::to_string(value.size()) + "\n" + value + "\n";
}

struct Outcome
{
  int m_iCode = -1;
  std::string m_message;
  String m_crashID;
};

class CrashServerAnswerTest : public ::testing::Test
{
protected:
  // Sends a report with a small minidump to the address and runs the main loop until the upload ends.
  Outcome Upload(const std::string& url, int timeoutSeconds = 10, int timeLimitSeconds = 300,
                 size_t dumpBytes = 4)
  {
    const std::string folder = hc::test::MakeTempSubdir("answer-dumps");
    hc::test::WriteFileBytes(folder + "/dump.dmp", "MDMP" + std::string(dumpBytes - 4, 'd'));
    const std::string path = hc::test::TempDir() + "/answer.report";
    hc::test::WriteFileBytes(path, RecordLine("BreakpadURL", url) + RecordLine("MinidumpDir", folder) +
                                     RecordLine("MinidumpID", "dump") + RecordLine("BreakpadProduct", "Alpha"));
    CrashReport report;
    EXPECT_TRUE(report.Read(Util::FilePath(path.c_str())));
    Crash::CrashReportUploader uploader;
    uploader.SetReport(&report);
    uploader.SetTimeoutSeconds(timeoutSeconds);
    uploader.SetTimeLimitSeconds(timeLimitSeconds);
    Outcome outcome;
    MainLoopRunner loop;
    uploader.m_finished.Connect([&outcome, &loop](int code, const String& message) {
      outcome.m_iCode = code;
      outcome.m_message = Std(message);
      loop.Quit();
    });
    if (!uploader.Start())
    {
      ADD_FAILURE() << "the upload did not start";
      return outcome;
    }
    EXPECT_TRUE(loop.Run(kGuardMs)) << "no finished signal";
    outcome.m_crashID = uploader.m_crashID;
    return outcome;
  }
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

// The bundle SSL_CERT_FILE names is read and parsed once for an exchange, however many connections it
// makes, on a thread of its own: the loop turns while it is parsed. Verification stays on: a bundle
// without the server's certificate trusts no server.
TEST_F(CrashServerAnswerTest, TrustedCertificatesAreParsedOncePerExchangeWhileTheLoopTurns)
{
  const std::string folder = hc::test::MakeTempSubdir("bundle");
  CrashServerOptions options;
  options.m_bTls = true;
  options.m_certificateOut = folder + "/other.pem";
  CrashServerProcess other(options);
  options.m_certificateOut = folder + "/last.pem";
  CrashServerProcess last(options);
  options.m_mode = "redirect";
  options.m_redirectTo = last.GetBaseURL() + "/submit";
  options.m_certificateOut = folder + "/first.pem";
  CrashServerProcess first(options);
  ASSERT_TRUE(other.IsRunning() && last.IsRunning() && first.IsRunning());
  const std::string others = hc::test::ReadFileBytes(folder + "/other.pem");
  hc::test::WriteFileBytes(folder + "/bundle.pem", others + hc::test::ReadFileBytes(folder + "/first.pem") +
                                                     hc::test::ReadFileBytes(folder + "/last.pem"));
  hc::test::WriteFileBytes(folder + "/others.pem", others);

  // Each load waits until the loop has turned since it began, which it cannot while the loop's own
  // thread parses.
  std::mutex mutex;
  std::condition_variable turned;
  bool loading = false;
  bool loopTurned = false;
  int loads = 0;
  bool awayFromTheLoop = true;
  const std::thread::id loopThread = std::this_thread::get_id();
  Platform::TrustedCertificates::SetLoadHook([&] {
    std::unique_lock<std::mutex> lock(mutex);
    ++loads;
    awayFromTheLoop = awayFromTheLoop && std::this_thread::get_id() != loopThread;
    loading = true;
    loopTurned = false;
    if (awayFromTheLoop)
      turned.wait_for(lock, std::chrono::seconds(10), [&] { return loopTurned; });
    loading = false;
  });
  struct Watch
  {
    std::mutex* pMutex;
    std::condition_variable* pTurned;
    bool* pLoading;
    bool* pLoopTurned;
    int iTurnsWhileLoading = 0;
  } watch{&mutex, &turned, &loading, &loopTurned};
  const guint ticks = g_timeout_add(5, [](gpointer data) -> gboolean {
    auto* seen = static_cast<Watch*>(data);
    std::lock_guard<std::mutex> lock(*seen->pMutex);
    if (*seen->pLoading)
    {
      *seen->pLoopTurned = true;
      ++seen->iTurnsWhileLoading;
      seen->pTurned->notify_all();
    }
    return G_SOURCE_CONTINUE;
  }, &watch);
  struct Undo
  {
    guint ticks;
    ~Undo()
    {
      g_source_remove(ticks);
      Platform::TrustedCertificates::SetLoadHook(nullptr);
    }
  } const undo{ticks};

  {
    hc::test::ScopedEnv trusted("SSL_CERT_FILE", (folder + "/bundle.pem").c_str());
    const Outcome outcome = Upload(first.GetBaseURL() + "/submit");
    EXPECT_EQ(0, outcome.m_iCode) << outcome.m_message;
    EXPECT_EQ(1u, last.GetUploads().size());
  }
  {
    hc::test::ScopedEnv trusted("SSL_CERT_FILE", (folder + "/others.pem").c_str());
    const Outcome outcome = Upload(last.GetBaseURL() + "/submit");
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ("No secure connection to the crash server could be made.", outcome.m_message);
    EXPECT_EQ(1u, last.GetUploads().size());
  }
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(2, loads) << "one load for each exchange";
  EXPECT_TRUE(awayFromTheLoop);
  EXPECT_GE(watch.iTurnsWhileLoading, 2);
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

// A byte every 200 ms is far below a kilobyte a second, in the head or in the body.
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
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(kStalledAfterTheReport, outcome.m_message);
  }
}

// Chunk framing without end (an endless chunk extension) floods the connection yet carries no answer: the
// sentence says the answer stalled, not that nothing moved.
TEST_F(CrashServerAnswerTest, EndlessChunkFramingIsAStalledAnswer)
{
  AnswerScript script;
  script.m_start = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;x=";
  script.m_rest = std::string(64 * 1024, 'a');
  script.m_uRounds = 1 << 20;
  ScriptedHttpServer server(script);
  const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 1);
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_EQ(kStalledAfterTheReport, outcome.m_message);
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
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_EQ("The report was sent whole, but the upload was stopped because it took longer than 2 seconds, so no "
            "crash identifier came back.",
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
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_EQ(kStalledAfterTheReport, outcome.m_message);
}

// A server that takes the connection and never reads: the report waits in the sockets' buffers, and the
// sentence says that it did not arrive.
TEST_F(CrashServerAnswerTest, ServerThatNeverReadsStallsBeforeTheReportIsSent)
{
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_LE(0, listener);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
  ASSERT_EQ(0, ::listen(listener, 4));
  ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
  const Outcome outcome =
    Upload("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/submit", 1, 300, 1999999);
  ::close(listener);
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_EQ("The upload stalled before the report was sent whole (less than 1 KB moved in 1 second), so the report "
            "did not arrive.",
            outcome.m_message);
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
  EXPECT_EQ("The crash server sent the upload on to an address it cannot go to, or too many times.",
            outcome.m_message);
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
    script.m_start = std::string("HTTP/1.1 307 Temporary Redirect\r\nLocation: ") + location + "\r\nContent-Length: 0\r\n\r\n";
    ScriptedHttpServer server(script);
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ("The crash server sent the upload on to an address it cannot go to, or too many times.",
              outcome.m_message);
    EXPECT_EQ(1, server.GetRequestCount());
  }
}

// libcurl would open the named file itself and wait for a FIFO's writer for good: the file is read as a
// regular file only, and anything else refuses the https exchange at once, also one a redirect leads to,
// with a sentence that names the file and why, not the crash server. An http server needs no
// certificates: the report goes there whatever the variable names.
TEST_F(CrashServerAnswerTest, CertificatesNamedByAFifoAreRefusedForHttpsOnly)
{
  CrashServerOptions secure;
  secure.m_bTls = true;
  CrashServerProcess tls(secure);
  ASSERT_TRUE(tls.IsRunning());
  CrashServerOptions toHttps;
  toHttps.m_mode = "redirect";
  toHttps.m_redirectTo = tls.GetBaseURL() + "/submit";
  CrashServerProcess redirecting(toHttps);
  ASSERT_TRUE(redirecting.IsRunning());
  CrashServerProcess plain{CrashServerOptions()};
  ASSERT_TRUE(plain.IsRunning());
  const std::string fifo = hc::test::TempDir() + "/certificates.fifo";
  ::unlink(fifo.c_str());
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", fifo.c_str());
  for (const std::string& url : {tls.GetBaseURL(), redirecting.GetBaseURL()})
  {
    SCOPED_TRACE(url);
    const Outcome outcome = Upload(url + "/submit");
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ("The report was not sent, because the certificates of SSL_CERT_FILE cannot be read: " + fifo +
                " is a FIFO, not a file.",
              outcome.m_message);
  }
  EXPECT_TRUE(tls.GetUploads().empty());

  const Outcome outcome = Upload(plain.GetBaseURL() + "/submit");
  EXPECT_EQ(0, outcome.m_iCode) << outcome.m_message;
  EXPECT_EQ(1u, plain.GetUploads().size());
}

// A load aside that ends before the loop turns (a FIFO is refused at once) still hands its outcome over
// on the loop's thread, when the loop turns: never on the loading thread, beside the loop's own work.
TEST_F(CrashServerAnswerTest, CertificatesLoadedAsideAreHandedOverOnTheLoopsThread)
{
  const std::string fifo = hc::test::TempDir() + "/handed-over.fifo";
  ::unlink(fifo.c_str());
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", fifo.c_str());
  // No server is needed: the https exchange is refused before any connection.
  hc::test::RefusingPort refusing;
  const std::string folder = hc::test::MakeTempSubdir("handed-over");
  hc::test::WriteFileBytes(folder + "/dump.dmp", "MDMP");
  hc::test::WriteFileBytes(folder + "/r",
                           RecordLine("BreakpadURL", "https://127.0.0.1:" + std::to_string(refusing.GetPort()) + "/") +
                             RecordLine("MinidumpDir", folder) + RecordLine("MinidumpID", "dump"));
  CrashReport report;
  ASSERT_TRUE(report.Read(Util::FilePath((folder + "/r").c_str())));
  Crash::CrashReportUploader uploader;
  uploader.SetReport(&report);
  std::atomic<int> told{0};
  std::atomic<bool> onTheLoopsThread{false};
  const std::thread::id loopThread = std::this_thread::get_id();
  MainLoopRunner loop;
  uploader.m_finished.Connect([&](int, const String&) {
    onTheLoopsThread = std::this_thread::get_id() == loopThread;
    ++told;
    loop.Quit();
  });
  ASSERT_TRUE(uploader.Start());
  ASSERT_TRUE(Platform::TrustedCertificates::WaitForLoads(10000));
  EXPECT_EQ(0, told.load()) << "told before the loop turned";
  if (told.load() == 0)
  {
    EXPECT_TRUE(loop.Run(kGuardMs));
  }
  EXPECT_EQ(1, told.load());
  EXPECT_TRUE(onTheLoopsThread.load());
}

// The upload's time limit holds while the trusted certificates are still being read, as it does once
// the transfer runs: a bundle whose read never ends (a file system that stopped answering) ends the
// upload at its limit instead of keeping it, and the reporter that waits for it, for good.
TEST_F(CrashServerAnswerTest, ATimeLimitHoldsWhileTheCertificatesAreRead)
{
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  Platform::TrustedCertificates::SetLoadHook([&] {
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [&] { return release; });
  });
  struct Undo
  {
    std::mutex& mutex;
    std::condition_variable& released;
    bool& release;
    ~Undo()
    {
      {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
      }
      released.notify_all();
      EXPECT_TRUE(Platform::TrustedCertificates::WaitForLoads(10000));
      Platform::TrustedCertificates::SetLoadHook(nullptr);
    }
  } const undo{mutex, released, release};
  const std::string bundle = hc::test::TempDir() + "/held-bundle.pem";
  hc::test::WriteFileBytes(bundle, hc::test::TestCertificates::Standard().m_root);
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  hc::test::RefusingPort refusing;
  const Outcome outcome = Upload("https://127.0.0.1:" + std::to_string(refusing.GetPort()) + "/submit", 1, 1);
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_EQ("The upload was stopped because it took longer than 1 second, before the report was sent whole, so the "
            "report did not arrive.",
            outcome.m_message);
}

// Finite-field Diffie-Hellman lets the server pick a group of up to 10,000 bits, whose arithmetic would
// hold the window's thread most of a second for every connection: a server that offers nothing else gets
// no secure connection. Elliptic curves, which every current server offers, cost a millisecond.
struct KeyExchange
{
  const char* m_ciphers;
  const char* m_groups;
  bool m_bRefused;
};
const KeyExchange kKeyExchanges[] = {
  {"DHE-RSA-AES128-GCM-SHA256", "", true},
  {"", "ffdhe2048", true},
  {"ECDHE-RSA-AES128-GCM-SHA256", "", false},
  {"", "X25519", false},
};

// A TLS crash server that offers only the exchange's cipher suites or groups.
CrashServerOptions OfferingOnly(const KeyExchange& exchange, const std::string& certificateOut)
{
  CrashServerOptions secure;
  secure.m_bTls = true;
  secure.m_certificateOut = certificateOut;
  secure.m_tlsCiphers = exchange.m_ciphers;
  secure.m_tlsGroups = exchange.m_groups;
  return secure;
}

TEST_F(CrashServerAnswerTest, FiniteFieldKeyExchangeIsRefused)
{
  const std::string certificate = hc::test::TempDir() + "/key-exchange-certificate.pem";
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", certificate.c_str());
  for (const KeyExchange& test : kKeyExchanges)
  {
    SCOPED_TRACE(std::string(test.m_ciphers) + test.m_groups);
    CrashServerProcess tls(OfferingOnly(test, certificate));
    ASSERT_TRUE(tls.IsRunning());
    const Outcome outcome = Upload(tls.GetBaseURL() + "/submit");
    EXPECT_EQ(test.m_bRefused ? 1 : 0, outcome.m_iCode) << outcome.m_message;
    if (test.m_bRefused)
    {
      EXPECT_EQ("No secure connection to the crash server could be made.", outcome.m_message);
    }
    EXPECT_EQ(test.m_bRefused ? 0u : 1u, tls.GetUploads().size());
  }
}

// An https proxy is held to the same key exchange as a crash server: a proxy that offers nothing but
// finite-field Diffie-Hellman gets no secure connection, however trusted its certificate.
TEST_F(CrashServerAnswerTest, FiniteFieldKeyExchangeIsRefusedToAnHttpsProxy)
{
  const std::string certificate = hc::test::TempDir() + "/proxy-key-exchange-certificate.pem";
  hc::test::ScopedEnv trusted("SSL_CERT_FILE", certificate.c_str());
  for (const KeyExchange& test : kKeyExchanges)
  {
    SCOPED_TRACE(std::string(test.m_ciphers) + test.m_groups);
    CrashServerProcess proxy(OfferingOnly(test, certificate));
    ASSERT_TRUE(proxy.IsRunning());
    hc::test::ScopedProxies proxies({{"all_proxy", proxy.GetBaseURL()}});
    const Outcome outcome = Upload("http://crash.invalid/submit");
    EXPECT_EQ(test.m_bRefused, outcome.m_message.find("No secure connection to the proxy") == 0) << outcome.m_message;
    EXPECT_EQ(test.m_bRefused ? 0u : 1u, proxy.GetUploads().size());
  }
}

// Who failed is told as it is: a server that takes the connection and then makes no secure one was
// reached; a proxy that fails is the proxy, not the crash server. The proxy is the one the environment
// names for the address, as other programs take it.
TEST_F(CrashServerAnswerTest, ProxiesAndStalledHandshakesAreToldAsTheyAre)
{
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
  const struct
  {
    const char* m_name;
    std::vector<std::pair<const char*, std::string>> m_proxies;
    std::string m_url;
    const char* m_said;
  } cases[] = {
    {"a server that takes the connection and makes no secure one", {}, "https://" + silentHost + "/submit",
     "The crash server was reached, but it made no secure connection within 1 second, so the report was not sent."},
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
    // Reached without a proxy: what fails is the crash server.
    {"an address the exceptions name", {{"http_proxy", denying.GetBaseURL()}, {"NO_PROXY", "example.org, 127.0.0.0/8"}},
     refused + "/submit", unreachable},
    {"HTTP_PROXY, which no program takes", {{"HTTP_PROXY", denying.GetBaseURL()}}, refused + "/submit", unreachable},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    hc::test::ScopedProxies proxies(test.m_proxies);
    const Outcome outcome = Upload(test.m_url, 1);
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(test.m_said, outcome.m_message);
  }
}

// An https proxy's TLS connection trusts the bundle SSL_CERT_FILE names, as a server's does: an http
// upload through a proxy the bundle vouches for goes through, and one through a proxy it does not vouch
// for fails at the proxy. A 407 is the proxy's own answer, to the upload or to the request for a tunnel.
TEST_F(CrashServerAnswerTest, HttpsProxiesAreTrustedByTheBundleAndAnsweredForThemselves)
{
  ScriptedHttpServer behind(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=proxy\n"));
  ScriptedHttpServer asking(hc::test::AnswerOf("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                                         "realm=\"p\"\r\nContent-Length: 0\r\n\r\n"));
  const auto& chain = hc::test::TestCertificates::Standard();
  hc::test::TlsRelayServer proxy(chain.Sent(), chain.m_serverKey, behind.GetPort());
  hc::test::TlsRelayServer askingProxy(chain.Sent(), chain.m_serverKey, asking.GetPort());
  ASSERT_TRUE(proxy.IsRunning() && askingProxy.IsRunning());
  const std::string vouching = hc::test::TempDir() + "/vouching.pem";
  hc::test::WriteFileBytes(vouching, chain.m_root);
  const std::string other = hc::test::TempDir() + "/other.pem";
  hc::test::WriteFileBytes(other, hc::test::TestCertificates::Make({"Another Root", 3}));
  const char* const asksForCredentials = "The proxy that the environment names for the crash server asks for "
                                         "credentials (HTTP status 407), so the report was not sent.";
  const struct
  {
    const char* m_name;
    std::string m_bundle;
    std::vector<std::pair<const char*, std::string>> m_proxies;
    std::string m_url;
    const char* m_said; // null: the upload goes through
  } cases[] = {
    {"an https proxy the bundle vouches for", vouching, {{"http_proxy", proxy.GetBaseURL()}}, "http://crash.invalid/submit",
     nullptr},
    {"an https proxy the bundle does not vouch for", other, {{"http_proxy", proxy.GetBaseURL()}},
     "http://crash.invalid/submit",
     "No secure connection to the proxy that the environment names for the crash server could be made, so the "
     "report was not sent."},
    {"an https proxy that asks for credentials", vouching, {{"all_proxy", askingProxy.GetBaseURL()}},
     "http://crash.invalid/submit", asksForCredentials},
    {"an http proxy that asks for credentials", "", {{"http_proxy", asking.GetBaseURL()}},
     "http://crash.invalid/submit", asksForCredentials},
    {"a proxy that asks for credentials for its tunnel", "", {{"https_proxy", asking.GetBaseURL()}},
     "https://crash.invalid/submit", asksForCredentials},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    hc::test::ScopedProxies proxies(test.m_proxies);
    hc::test::ScopedEnv trusted("SSL_CERT_FILE", test.m_bundle.empty() ? nullptr : test.m_bundle.c_str());
    const Outcome outcome = Upload(test.m_url, 10);
    EXPECT_EQ(test.m_said == nullptr ? 0 : 1, outcome.m_iCode) << outcome.m_message;
    EXPECT_EQ(test.m_said == nullptr ? "" : test.m_said, outcome.m_message);
    EXPECT_EQ(test.m_said == nullptr ? "proxy" : "", Std(outcome.m_crashID));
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
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 1);
    EXPECT_EQ(test.m_said == nullptr ? 0 : 1, outcome.m_iCode);
    EXPECT_EQ(test.m_said == nullptr ? "" : test.m_said, outcome.m_message);
    EXPECT_EQ(test.m_said == nullptr ? "tunnel" : "", Std(outcome.m_crashID));
    EXPECT_EQ(test.m_bMade ? 1 : 0, tunnels.GetTunnels());
  }
}

// The trailer of a chunked answer comes once the body is over: what it names (a transfer coding, a
// length) frames nothing, and the identifier the body held comes back. Its size still counts with the
// heads.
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
    {"a trailer of 72 KB", head + "\r\n" + body + manyLines + "\r\n",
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
    {"an interim answer that names a transfer coding", "HTTP/1.1 100 Continue\r\nTransfer-Encoding: gzip\r\n\r\n" + final},
    {"an interim answer that names two lengths",
     "HTTP/1.1 103 Early Hints\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n" + final},
    {"an interim answer whose length differs from the final one's", "HTTP/1.1 100 Continue\r\nContent-Length: 3\r\n\r\n" + final},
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
  const char* const brokeOff = "The report was sent whole, but the connection to the crash server broke off before "
                               "its answer came, so no crash identifier came back.";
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
    const Outcome outcome = Upload(test.m_bThroughAProxy ? "http://crash.invalid/submit" : server.GetBaseURL() + "/submit");
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(test.m_said, outcome.m_message);
  }
}

// Only a proxy that answers the request itself (an http address through an http or https proxy) can
// answer it with a 407 of its own. Through a tunnel the proxy sees nothing of the request: a 407 that
// comes through it is the crash server's answer, to a report it was sent whole.
TEST_F(CrashServerAnswerTest, A407ThroughATunnelIsTheCrashServersAnswer)
{
  const auto& chain = hc::test::TestCertificates::Standard();
  ScriptedHttpServer asking(hc::test::AnswerOf("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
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
  EXPECT_EQ(1, tunnels.GetTunnels());
}

TEST(CrashIdentifierTest, IsShownAsTextWithoutControlCharacters)
{
  struct Case
  {
    std::string m_line;
    const char* m_id;
  } const cases[] = {
    {"ab-12", "ab-12"},
    {"Caf\xE9-\xFF\xFE", "Caf\xEF\xBF\xBD-\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"\x1B[31mred\x1B[0m\x07", "[31mred[0m"},
    {"tab\there\x7F\r", "tabhere"},
    // U+009B, the terminals' one-byte escape, and U+00A0 after it, which stays.
    {"x\xC2\x9B" "1m\xC2\xA0y", "x1m\xC2\xA0y"},
    // The bidirectional controls would show the ID in another order than it is copied: "bp-" U+202E
    // "321" reads "bp-123". Each of them goes, the letters between stay in their order.
    {"bp-\xE2\x80\xAE" "321", "bp-321"},
    {"a\xE2\x80\xAA" "b\xE2\x80\xAB" "c\xE2\x80\xAC" "d\xE2\x80\xAD" "e", "abcde"},
    {"a\xE2\x81\xA6" "b\xE2\x81\xA7" "c\xE2\x81\xA8" "d\xE2\x81\xA9" "e", "abcde"},
    {"a\xE2\x80\x8E" "b\xE2\x80\x8F" "c\xD8\x9C" "d", "abcd"},
    // Invisible format characters would be copied with the ID, which then matches nothing where it is
    // pasted: seven of them between its letters (zero-width space, non-joiner, joiner, word joiner,
    // invisible plus, byte order mark, soft hyphen) and a tag.
    {"bp-\xE2\x80\x8B" "1\xE2\x80\x8C" "2\xE2\x80\x8D" "3\xE2\x81\xA0" "4-\xE2\x81\xA4" "5\xEF\xBB\xBF" "6\xC2\xAD"
     "7\xF3\xA0\x80\x81" "8", "bp-1234-5678"},
  };
  for (const Case& test : cases)
  {
    Crash::CrashReportUploader uploader;
    uploader.OnUploadFinished("OK\nCrashID=" + test.m_line + "\n");
    EXPECT_STREQ(test.m_id, uploader.m_crashID.c_str()) << test.m_line;
  }
}

TEST(UploadFailureTextTest, SaysWhatHappenedInWords)
{
  using Platform::UrlFailure;
  struct Case
  {
    UrlFailure m_failure;
    const char* m_message;
    int m_timeout;
    int m_limit;
    const char* m_text;
  } const cases[] = {
    {UrlFailure::Unreachable, "Failed to connect to 127.0.0.1 port 9 after 0 ms", 10, 300,
     "The crash server could not be reached."},
    {UrlFailure::Stalled, "Operation too slow. Less than 103 bytes/sec transferred the last 10 seconds", 10, 300,
     "The upload stalled before the report was sent whole (less than 1 KB moved in 10 seconds), so the report did "
     "not arrive."},
    {UrlFailure::TimeLimit, "Operation timed out after 300000 milliseconds", 10, 300,
     "The upload was stopped because it took longer than 5 minutes, before the report was sent whole, so the report "
     "did not arrive."},
    {UrlFailure::TimeLimit, "", 10, 60,
     "The upload was stopped because it took longer than 1 minute, before the report was sent whole, so the report "
     "did not arrive."},
    {UrlFailure::RedirectToHttp, "redirect refused", 10, 300, kToHttp},
    {UrlFailure::RedirectDropsBody, "redirect refused", 10, 300, kDropsForm},
    {UrlFailure::Insecure, "SSL certificate problem", 10, 300,
     "No secure connection to the crash server could be made."},
    {UrlFailure::UnusableCertificates, "the certificates of SSL_CERT_FILE cannot be read: /a\x1b[2J\nb holds no certificate",
     10, 300, "The report was not sent, because the certificates of SSL_CERT_FILE cannot be read: /a[2Jb holds no "
     "certificate."},
    {UrlFailure::HandshakeStalled, "SSL connection timeout", 10, 300,
     "The crash server was reached, but it made no secure connection within 10 seconds, so the report was not "
     "sent."},
    {UrlFailure::Other, "Weird server reply", 10, 300,
     "The connection to the crash server failed before the report was sent whole (Weird server reply), so the "
     "report did not arrive."},
    // The library's words may quote the server: its line breaks, escapes and direction marks go.
    {UrlFailure::Other, "Weird reply: \r\nX-Fake:\t\x1b[31mred\xe2\x80\xae\xff", 10, 300,
     "The connection to the crash server failed before the report was sent whole (Weird reply: "
     "X-Fake:[31mred\xef\xbf\xbd), so the report did not arrive."},
  };
  for (const Case& test : cases)
  {
    const String text = Crash::DescribeUploadFailure(test.m_failure, test.m_message, test.m_timeout, test.m_limit);
    EXPECT_EQ(test.m_text, Std(text));
  }
  EXPECT_TRUE(Crash::DescribeUploadFailure(UrlFailure::Other, "", 10, 300).IsNull());
}

// Every failure that can come before or after the report went out whole (the server may answer early,
// stall while it reads, or never answer) says which: whether the report can have arrived is what the user
// needs to know.
TEST(UploadFailureTextTest, SaysWhetherTheReportWasSentWhole)
{
  using Platform::UrlFailure;
  for (UrlFailure failure : {UrlFailure::NotHttp, UrlFailure::AnswerTooLarge, UrlFailure::RefusedCoding,
                             UrlFailure::ConnectionLost, UrlFailure::Stalled, UrlFailure::TimeLimit, UrlFailure::Other})
  {
    SCOPED_TRACE(int(failure));
    const std::string sent = Std(Crash::DescribeUploadFailure(failure, "detail", 10, 300, true));
    const std::string unsent = Std(Crash::DescribeUploadFailure(failure, "detail", 10, 300, false));
    EXPECT_EQ(0u, sent.find("The report was sent whole, but ")) << sent;
    EXPECT_NE(std::string::npos, sent.find("no crash identifier came back.")) << sent;
    EXPECT_EQ(std::string::npos, unsent.find("sent whole, but")) << unsent;
    const bool told = unsent.find("so the report did not arrive.") != std::string::npos ||
                      unsent.find("before the upload was complete.") != std::string::npos;
    EXPECT_TRUE(told) << unsent;
  }
}

} // namespace CrashServerAnswers
