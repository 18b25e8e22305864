// What the uploader makes of a crash server's secure connection, and of the certificates it trusts: a
// server that is not to be trusted, or refuses the connection, is told by the cause the TLS library gives.
#include "CrashServerAnswerTest.h"

#include "Platform/TrustedCertificates.h"

#include "CertificateLoadSeam.h"
#include "CrashServerProcess.h"
#include "HeldCertificateLoad.h"
#include "ScopedEnv.h"
#include "ScopedProxies.h"
#include "ScriptedHttpServer.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "TextHelpers.h"
#include "TlsCauses.h"
#include "TlsRelayServer.h"
#include "Platform/UrlConnection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// Named: the test files of a folder are compiled as one unit.
namespace CrashServerTls {

using hc::test::CrashServerAnswerTest;
using hc::test::CrashServerOptions;
using hc::test::CrashServerProcess;
using hc::test::MainLoopRunner;
using hc::test::RecordLine;
using hc::test::AnswerScript;
using hc::test::ScriptedHttpServer;
using hc::test::Std;
using Outcome = hc::test::UploadOutcome;

const int kGuardMs = 60000;

// Each cause is named in the dialog's sentence as the TLS library words it, as curl names it on the same
// server with the same bundle: a certificate this end refused, or the alert with which the server refused
// the connection (after TLS 1.3 ended its handshake, when the report was already written into it: still
// the TLS layer ended the exchange, and no request reached the server).
TEST_F(CrashServerAnswerTest, ASecureConnectionThatCannotBeMadeSaysWhy)
{
  ScriptedHttpServer backend(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=taken\n"));
  const std::string bundle = hc::test::TempDir() + "/cause-bundle.pem";
  bool curlRan = true;
  for (const hc::test::TlsCause& test : hc::test::TlsCauses())
  {
    SCOPED_TRACE(test.m_name);
    const auto server = test.Serve(backend.GetPort(), bundle);
    ASSERT_TRUE(server->IsRunning());
    const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
    const Outcome outcome = Upload(server->GetBaseURL() + "/submit");
    EXPECT_EQ(1, outcome.m_iCode);
    const std::string cause = test.m_cause;
    EXPECT_EQ(test.m_bAlert ? "The crash server refused the secure connection with the TLS alert \"" + cause +
                                "\", so the report did not arrive."
                            : "No secure connection to the crash server could be made: its certificate was refused (" +
                                cause + "), so the report was not sent.",
              outcome.m_message);
    EXPECT_EQ(0, backend.GetRequestCount());

    std::string said;
    const int curl = hc::test::AskCurl(bundle, server->GetBaseURL() + "/submit", said);
    curlRan = curlRan && curl != -1;
    if (curl != -1)
    {
      EXPECT_EQ(test.m_iCurlExit, curl) << said;
      EXPECT_NE(std::string::npos, said.find(cause)) << said;
    }
  }
  if (!curlRan)
    GTEST_SKIP() << "curl cannot be run here: the causes were not compared with curl's";
}

// A TLS 1.3 server that refuses a client without a certificate, and closes at once, what the client still
// sends unread: its system resets the connection, and the client's write of the report fails once the
// alert has come. The alert that waits in the socket is read and told, not the failed write, whatever the
// report's size and however the race between the reset and the writes turns out.
TEST_F(CrashServerAnswerTest, AnAlertBeforeAWriteTheServerResetIsTold)
{
  ScriptedHttpServer backend(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=taken\n"));
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/closing-bundle.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, backend.GetPort(), false, true);
  ASSERT_TRUE(server.IsRunning());
  server.SetClosesAtOnce();
  for (const size_t dumpBytes : {4u, 100000u, 1999999u})
    for (int round = 0; round < 5; ++round)
    {
      SCOPED_TRACE(std::to_string(dumpBytes) + " bytes, round " + std::to_string(round));
      const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 10, 300, dumpBytes);
      EXPECT_EQ(1, outcome.m_iCode);
      EXPECT_EQ("The crash server refused the secure connection with the TLS alert \"certificate required\", so the "
                "report did not arrive.",
                outcome.m_message);
      // Whoever keeps the report's fate hears the same: a request that went out whole did not arrive.
      EXPECT_EQ(Platform::RequestReach::Refused, outcome.m_reach);
    }
  EXPECT_EQ(0, backend.GetRequestCount());
}

// A TLS 1.3 server that reads only the head of a large upload, then ends the connection with a fatal alert
// and closes it at once: its system resets the connection, and the client's write of the report may fail
// before it read the alert. The alert, read after the failed write if not before, is told every time, and
// never that the report went out whole: the server's TLS reads nothing after its alert, whose segment
// acknowledged all its system had, also when the server holds the connection open after it, and whatever
// this end's socket still held as it closed. A small report its system had taken whole was sent whole,
// whether or not the server sent session tickets: what its program read cannot be seen from here. An alert
// the server's own system dropped (its reset came before the alert left) reaches no client: what is told
// then is the connection that broke off.
TEST_F(CrashServerAnswerTest, AnAlertAfterTheHeadIsToldHoweverSoonTheResetFollows)
{
  ScriptedHttpServer backend(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=taken\n"));
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/alerting-bundle.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  hc::test::TlsRelayServer alerting(chain.Sent(), chain.m_serverKey, backend.GetPort());
  alerting.SetAlertsAfterTheHead();
  hc::test::TlsRelayServer holding(chain.Sent(), chain.m_serverKey, backend.GetPort());
  holding.SetAlertsAfterTheHead(true);
  hc::test::TlsRelayServer holdingWithoutTickets(chain.Sent(), chain.m_serverKey, backend.GetPort());
  holdingWithoutTickets.SetAlertsAfterTheHead(true);
  holdingWithoutTickets.SetNoSessionTickets();
  hc::test::TlsRelayServer resetting(chain.Sent(), chain.m_serverKey, backend.GetPort());
  resetting.SetResetsAfterTheHead();
  ASSERT_TRUE(alerting.IsRunning() && holding.IsRunning() && holdingWithoutTickets.IsRunning() &&
              resetting.IsRunning());
  const char* const sentWhole = "The report was sent whole, but the secure connection to the crash server failed (the "
                                "TLS alert \"bad record mac\") before its answer came, so no crash identifier came "
                                "back.";
  const struct
  {
    const char* m_name;
    std::string m_url;
    const char* m_said;
    size_t m_dumpBytes = 1999999;
    int m_iRounds = 10;
  } cases[] = {
    {"the alert came before the reset", alerting.GetBaseURL(),
     "The secure connection to the crash server failed (the TLS alert \"bad record mac\") before the upload was "
     "complete."},
    // A report the client's socket takes whole, most of it still there as the client closes.
    {"the alert, and the connection held open", holding.GetBaseURL(),
     "The secure connection to the crash server failed (the TLS alert \"bad record mac\") before the upload was "
     "complete.",
     100000, 2},
    {"the alert, the connection held open, no session tickets", holdingWithoutTickets.GetBaseURL(),
     "The secure connection to the crash server failed (the TLS alert \"bad record mac\") before the upload was "
     "complete.",
     100000, 2},
    {"the alert after a small report its system took whole", holding.GetBaseURL(), sentWhole, 4, 2},
    {"the alert after a small report its system took whole, no session tickets", holdingWithoutTickets.GetBaseURL(),
     sentWhole, 4, 2},
    {"the alert was lost to the reset", resetting.GetBaseURL(),
     "The connection to the crash server broke off before the upload was complete."},
  };
  for (const auto& test : cases)
    for (int round = 0; round < test.m_iRounds; ++round)
    {
      SCOPED_TRACE(std::string(test.m_name) + ", round " + std::to_string(round));
      const Outcome outcome = Upload(test.m_url + "/submit", 10, 300, test.m_dumpBytes);
      EXPECT_EQ(1, outcome.m_iCode);
      EXPECT_EQ(test.m_said, outcome.m_message);
    }
  EXPECT_EQ(0, backend.GetRequestCount());
}

// A crash server that reads the whole request and then resets the connection without an answer (a worker
// killed, a balancer's reset) has the report: what its system took was sent, though its reset may overtake
// the acknowledgement of the last bytes. However soon the reset follows, the sentence says the report was
// sent whole, over http and https, small and large.
TEST_F(CrashServerAnswerTest, AResetOnceTheWholeRequestWasReadLeavesTheReportSentWhole)
{
  AnswerScript resetting;
  resetting.m_bReset = true;
  ScriptedHttpServer plain(resetting);
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/resetting-bundle.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  hc::test::TlsRelayServer secure(chain.Sent(), chain.m_serverKey, plain.GetPort());
  ASSERT_TRUE(secure.IsRunning());
  secure.SetResetsWhenTheBackendEnds();
  for (const std::string& url : {plain.GetBaseURL(), secure.GetBaseURL()})
    for (const size_t dumpBytes : {4000u, 1900000u})
      for (int round = 0; round < 5; ++round)
      {
        SCOPED_TRACE(url + ", " + std::to_string(dumpBytes) + " bytes, round " + std::to_string(round));
        const int before = plain.GetRequestCount();
        const Outcome outcome = Upload(url + "/submit", 10, 300, dumpBytes);
        EXPECT_EQ(1, outcome.m_iCode);
        EXPECT_EQ("The report was sent whole, but the connection to the crash server broke off before its answer came, "
                  "so no crash identifier came back.",
                  outcome.m_message);
        EXPECT_EQ(before + 1, plain.GetRequestCount());
      }
}

// A handshake that fails for another cause than a certificate or an alert from the server is told in
// the TLS library's words, or libcurl's for a failure under the TLS layer, as curl says it too: a server
// that speaks only TLS 1.0 with its old signatures, and one that resets the connection once it has read
// the client's hello.
TEST_F(CrashServerAnswerTest, AHandshakeThatFailsOtherwiseSaysWhy)
{
  ScriptedHttpServer backend(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=taken\n"));
  const std::string bundle = hc::test::TempDir() + "/handshake-bundle.pem";
  const hc::test::TestCertificates::Chain& chain = hc::test::TestCertificates::Standard();
  hc::test::WriteFileBytes(bundle, chain.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());

  hc::test::TlsRelayServer old(chain.Sent(), chain.m_serverKey, backend.GetPort());
  old.SetOnlyTls10();
  hc::test::LoopbackListener resetting;
  resetting.Start(
    [](int connection)
    {
      char hello[512];
      (void)::recv(connection, hello, sizeof(hello), 0);
      const linger now = {1, 0};
      ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
    });
  ASSERT_TRUE(old.IsRunning() && resetting.GetPort() > 0);
  const struct
  {
    const char* name;
    std::string url;
    const char* cause;
  } servers[] = {
    {"a server that speaks only TLS 1.0", old.GetBaseURL() + "/submit", "legacy sigalg disallowed or unsupported"},
    {"a server that resets the handshake", "https://127.0.0.1:" + std::to_string(resetting.GetPort()) + "/submit",
     "Recv failure: Connection reset by peer"},
  };
  bool curlRan = true;
  for (const auto& server : servers)
  {
    SCOPED_TRACE(server.name);
    const Outcome outcome = Upload(server.url);
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(std::string("No secure connection to the crash server could be made (") + server.cause +
                "), so the report was not sent.",
              outcome.m_message);
    std::string said;
    const int curl = hc::test::AskCurl(bundle, server.url, said);
    curlRan = curlRan && curl != -1;
    if (curl != -1)
    {
      EXPECT_EQ(35, curl) << said;
      EXPECT_NE(std::string::npos, said.find(server.cause)) << said;
    }
  }
  EXPECT_EQ(0, backend.GetRequestCount());
  if (!curlRan)
    GTEST_SKIP() << "curl cannot be run here: the causes were not compared with curl's";
}

// A bundle or a folder whose read does not end (a file system that stopped answering) is given up on when
// connecting would have been: the sentence names the file and the folder, at once rather than at the end
// of the upload's time limit.
TEST_F(CrashServerAnswerTest, ACertificateReadIsGivenUpAfterTheConnectTime)
{
  const std::string bundle = hc::test::TempDir() + "/unanswered-bundle.pem";
  hc::test::WriteFileBytes(bundle, hc::test::TestCertificates::Standard().m_root);
  const std::string folder = hc::test::MakeTempSubdir("unanswered-folder");
  const std::string read = "The report was not sent, because the certificates of ";
  const struct
  {
    const char* m_file;
    const char* m_folder;
    std::string m_said;
  } cases[] = {
    {bundle.c_str(), nullptr, read + "SSL_CERT_FILE cannot be read: " + bundle + " was not read within 1 second."},
    {nullptr, folder.c_str(), read + "SSL_CERT_DIR cannot be read: " + folder + " was not read within 1 second."},
    {bundle.c_str(), folder.c_str(),
     read + "SSL_CERT_FILE and SSL_CERT_DIR cannot be read: " + bundle + " and " + folder +
       " were not read within 1 second."},
  };
  hc::test::RefusingPort refusing;
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_said);
    hc::test::HeldCertificateLoad held;
    hc::test::ScopedEnv trustedFile("SSL_CERT_FILE", test.m_file);
    hc::test::ScopedEnv trustedFolder("SSL_CERT_DIR", test.m_folder);
    const Outcome outcome = Upload("https://127.0.0.1:" + std::to_string(refusing.GetPort()) + "/submit", 1, 20);
    EXPECT_EQ(1, outcome.m_iCode);
    EXPECT_EQ(test.m_said, outcome.m_message);
  }
}

// The hashed folder SSL_CERT_DIR names is trusted as curl trusts it, with the variable or with --capath:
// its certificates join the bundle's (SSL_CERT_FILE's, or the system's when that names none). The server's
// root in the folder makes the connection; a folder without it makes none, for the same cause curl gives.
TEST_F(CrashServerAnswerTest, AHashedFolderIsTrustedAsCurlTrustsIt)
{
  ScriptedHttpServer backend(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\nCrashID=folder\n"));
  const auto& chain = hc::test::TestCertificates::Standard();
  hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, backend.GetPort());
  ASSERT_TRUE(server.IsRunning());
  const std::string withRoot = hc::test::MakeTempSubdir("with-root");
  hc::test::WriteFileBytes(withRoot + "/" + hc::test::TestCertificates::HashedName(chain.m_root), chain.m_root);
  const std::string withoutRoot = hc::test::MakeTempSubdir("without-root");
  const std::string other = hc::test::TestCertificates::Make(hc::test::CertificateFields("Other Root", 3));
  hc::test::WriteFileBytes(withoutRoot + "/" + hc::test::TestCertificates::HashedName(other), other);
  const std::string bundle = hc::test::TempDir() + "/other-bundle.pem";
  hc::test::WriteFileBytes(bundle, other);
  // Revocation lists are not checked, as curl checks none without --crlfile; a file the lookup stops at
  // after the root is told, naming it.
  const std::string rootHash = hc::test::TestCertificates::HashedName(chain.m_root).substr(0, 8);
  const std::string revoked = hc::test::MakeTempSubdir("revoked");
  hc::test::WriteFileBytes(revoked + "/" + rootHash + ".0", chain.m_root);
  hc::test::WriteFileBytes(revoked + "/" + hc::test::TestCertificates::HashedName(chain.m_intermediate).substr(0, 8) +
                             ".r0",
                           hc::test::TestCertificates::MakeRevocations("Test Intermediate", 1, chain.m_server));
  const std::string stopped = hc::test::MakeTempSubdir("stopped");
  hc::test::WriteFileBytes(stopped + "/" + rootHash + ".0", chain.m_root);
  ASSERT_EQ(0, ::mkdir((stopped + "/" + rootHash + ".1").c_str(), 0700));
  const std::string stoppedSaid = "The report was not sent, because the certificates of SSL_CERT_DIR cannot be read: " +
                                  stopped + "/" + rootHash + ".1 is a folder, not a file.";
  const char* const refused = "No secure connection to the crash server could be made: its certificate was refused "
                              "(unable to get local issuer certificate), so the report was not sent.";
  const struct
  {
    const char* m_what;
    const char* m_file;
    std::string m_folder;
    const char* m_said; // null: sent
    int m_iCurlExit;
  } cases[] = {
    {"the root in the folder", nullptr, withRoot, nullptr, 0},
    {"the root in the folder, another in the bundle", bundle.c_str(), withRoot, nullptr, 0},
    {"the root in a folder of the list", nullptr, withoutRoot + ":" + withRoot, nullptr, 0},
    {"another root in the folder", nullptr, withoutRoot, refused, 60},
    {"another root in the folder and the bundle", bundle.c_str(), withoutRoot, refused, 60},
    {"a revocation list that revokes the server's certificate", nullptr, revoked, nullptr, 0},
    {"a folder in the root's run after the root", nullptr, stopped, stoppedSaid.c_str(), 0},
  };
  bool curlRan = true;
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_what);
    const hc::test::ScopedEnv file("SSL_CERT_FILE", test.m_file);
    const hc::test::ScopedEnv folder("SSL_CERT_DIR", test.m_folder.c_str());
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
    if (test.m_said == nullptr)
    {
      EXPECT_EQ(0, outcome.m_iCode) << outcome.m_message;
      EXPECT_EQ("folder", Std(outcome.m_crashID));
    }
    else
    {
      EXPECT_EQ(1, outcome.m_iCode);
      EXPECT_EQ(test.m_said, outcome.m_message);
    }
    // curl reads both variables itself.
    std::string said;
    const int curl = hc::test::AskCurlTrusting("", server.GetBaseURL() + "/submit", said);
    curlRan = curlRan && curl != -1;
    if (curl != -1)
    {
      EXPECT_EQ(test.m_iCurlExit, curl) << said;
    }
  }
  if (!curlRan)
    GTEST_SKIP() << "curl cannot be run here: the trust was not compared with curl's";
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
  hc::test::SetCertificateLoadHook([&] {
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
      hc::test::SetCertificateLoadHook(nullptr);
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
    EXPECT_EQ("No secure connection to the crash server could be made: its certificate was refused (self-signed "
              "certificate), so the report was not sent.",
              outcome.m_message);
    EXPECT_EQ(1u, last.GetUploads().size());
  }
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(2, loads) << "one load for each exchange";
  EXPECT_TRUE(awayFromTheLoop);
  EXPECT_GE(watch.iTurnsWhileLoading, 2);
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
  // Met only at the https address an http crash server sent the upload on to, the sentence says so: the
  // crash server had the report, and answered with the redirect.
  for (const std::string& url : {tls.GetBaseURL(), redirecting.GetBaseURL()})
  {
    SCOPED_TRACE(url);
    const Outcome outcome = Upload(url + "/submit");
    EXPECT_EQ(1, outcome.m_iCode);
    const std::string to = url == tls.GetBaseURL() ? "" : " to the address the crash server sent the upload on to";
    EXPECT_EQ("The report was not sent" + to + ", because the certificates of SSL_CERT_FILE cannot be read: " + fifo +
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
  hc::test::HeldCertificateLoad held;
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
// no secure connection (it finds nothing it shares, and ends the handshake with its alert). Elliptic
// curves, which every current server offers, cost a millisecond.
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
      EXPECT_EQ("The crash server refused the secure connection with the TLS alert \"handshake failure\", so the "
                "report did not arrive.",
                outcome.m_message);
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


// An https proxy's TLS connection trusts the bundle SSL_CERT_FILE names, as a server's does: an http
// upload through a proxy the bundle vouches for goes through, and one through a proxy it does not vouch
// for fails at the proxy. A 407 is the proxy's own answer, to the upload or to the request for a tunnel.
TEST_F(CrashServerAnswerTest, HttpsProxiesAreTrustedByTheBundleAndAnsweredForThemselves)
{
  ScriptedHttpServer behind(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=proxy\n"));
  ScriptedHttpServer asking(
    hc::test::AnswerOf("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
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
  // The proxy that answers an http upload itself read the report whole before it asked.
  const char* const asksOnceItHasTheReport =
    "The report was sent whole to the proxy that the environment names for the crash server, but the proxy asks "
    "for credentials (HTTP status 407), so no crash identifier came back.";
  const struct
  {
    const char* m_name;
    std::string m_bundle;
    std::vector<std::pair<const char*, std::string>> m_proxies;
    std::string m_url;
    const char* m_said; // null: the upload goes through
  } cases[] = {
    {"an https proxy the bundle vouches for",
     vouching,
     {{"http_proxy", proxy.GetBaseURL()}},
     "http://crash.invalid/submit",
     nullptr},
    {"an https proxy the bundle does not vouch for",
     other,
     {{"http_proxy", proxy.GetBaseURL()}},
     "http://crash.invalid/submit",
     "No secure connection to the proxy that the environment names for the crash server could be made, so the "
     "report was not sent."},
    {"an https proxy that asks for credentials",
     vouching,
     {{"all_proxy", askingProxy.GetBaseURL()}},
     "http://crash.invalid/submit",
     asksOnceItHasTheReport},
    {"an http proxy that asks for credentials",
     "",
     {{"http_proxy", asking.GetBaseURL()}},
     "http://crash.invalid/submit",
     asksOnceItHasTheReport},
    {"a proxy that asks for credentials for its tunnel",
     "",
     {{"https_proxy", asking.GetBaseURL()}},
     "https://crash.invalid/submit",
     asksForCredentials},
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


// A secure connection that fails once the server's TLS took it and its HTTP read the report (a record the
// TLS library cannot read, in the middle of the answer or in its place, an alert the server's TLS sends in
// the middle of its answer, or one in place of its answer, the report stored) is no refusal of the secure
// connection: the report arrived whole, and then the TLS layer failed, as a connection breaks off. In the
// middle of a success's answer, its head had taken the report. The sentence says so and names why; curl
// fails alike (56) on the same server with the same bundle.
TEST_F(CrashServerAnswerTest, ASecureConnectionThatFailsOnceTheServerReadTheReportIsNoRefusal)
{
  ScriptedHttpServer backend(
    hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nthanks, "));
  const hc::test::TestCertificates::Chain& certificates = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/failing-bundle.pem";
  hc::test::WriteFileBytes(bundle, certificates.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  using Then = hc::test::TlsRelayServer::OnceTheAnswerBegan;
  struct Case
  {
    const char* what;
    Then then;
    const char* cause;
    // The answer's head came before the failure: the crash server's success had taken the report.
    bool taken;
    bool tls12 = false;
    bool noTickets = false;
    size_t dumpBytes = 4;
    // An alert of the case's own in place of the answer, over TLS 1.3: its number, and whether at warning level.
    int alert = -1;
    bool warning = false;
  };
  const Case cases[] = {
    {"a record no key made", Then::SendARecordNoKeyMade, "bad record mac", true},
    // TLS 1.2's cipher, not its record layer, tells of the record it cannot open.
    {"a record no key made, over TLS 1.2", Then::SendARecordNoKeyMade, "cipher operation failed", true, true},
    {"an alert in the middle of the answer", Then::FailARenegotiation, "the TLS alert \"internal error\"", true},
    {"an alert in place of the answer", Then::AlertInsteadOfTheAnswer, "the TLS alert \"bad record mac\"", false},
    // This end's own alert, written as the record fails, is not what the server left unacknowledged.
    {"a record no key made in place of the answer, over TLS 1.2", Then::RecordNoKeyMadeInsteadOfTheAnswer,
     "cipher operation failed", false, true},
    // Without session tickets nothing shows that a TLS 1.3 server's TLS took the handshake; an alert no
    // handshake sends, once the whole report was acknowledged, is no refusal either.
    {"an alert in place of the answer, no session tickets", Then::AlertInsteadOfTheAnswer,
     "the TLS alert \"bad record mac\"", false, false, true},
    {"an alert in place of the answer to a larger report, no session tickets", Then::AlertInsteadOfTheAnswer,
     "the TLS alert \"bad record mac\"", false, false, true, 200000},
    // A renegotiation's handshake is no first one: its connection stood.
    {"a renegotiation that fails in place of the answer", Then::FailARenegotiationInsteadOfTheAnswer,
     "the TLS alert \"internal error\"", false},
    // A certificate asked for once the handshake ended shows that the server's had: the alert of a handshake
    // that comes then refuses no handshake.
    {"a certificate asked for in place of the answer, no session tickets", Then::AskACertificateInsteadOfTheAnswer,
     "the TLS alert \"certificate required\"", false, false, true},
    // Once the server sent its Finished, its handshake had agreed on everything it asked: an alert of a
    // handshake's name, without a certificate asked for in it, refuses nothing that went out after.
    {"\"handshake failure\" in place of the answer, no session tickets", Then::Relay,
     "the TLS alert \"handshake failure\"", false, false, true, 4, 40},
    {"\"access denied\" in place of the answer to a larger report, no session tickets", Then::Relay,
     "the TLS alert \"access denied\"", false, false, true, 200000, 49},
    {"\"certificate required\" though none was asked for, no session tickets", Then::Relay,
     "the TLS alert \"certificate required\"", false, false, true, 4, 116},
    {"\"handshake failure\" in place of the answer", Then::Relay, "the TLS alert \"handshake failure\"", false,
     false, false, 4, 40},
    // TLS 1.3 ends the connection on any alert but two, whatever level it was sent at: it is named alike.
    {"\"handshake failure\" at warning level in place of the answer, no session tickets", Then::Relay,
     "the TLS alert \"handshake failure\"", false, false, true, 4, 40, true},
  };
  bool curlRan = true;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    hc::test::TlsRelayServer server(certificates.Sent(), certificates.m_serverKey, backend.GetPort());
    ASSERT_TRUE(server.IsRunning());
    server.SetOnceTheAnswerBegan(c.then);
    if (c.alert >= 0)
      server.SetAlertOfOurOwn(c.alert, c.warning);
    if (c.tls12)
      server.SetTls12AtMost();
    if (c.noTickets)
      server.SetNoSessionTickets();
    const int requestsBefore = backend.GetRequestCount();
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 10, 300, c.dumpBytes);
    EXPECT_EQ(c.taken ? 0 : 1, outcome.m_iCode);
    EXPECT_EQ(c.taken, outcome.m_bTaken);
    const std::string why = "failed \\(.*" + std::string(c.cause) + ".*\\) before ";
    EXPECT_THAT(outcome.m_message,
                ::testing::MatchesRegex(c.taken ? "The secure connection to the crash server " + why +
                                                    "a crash identifier came\\."
                                                : "The report was sent whole, but the secure connection to the crash "
                                                  "server " + why + "its answer came, so no crash identifier came "
                                                  "back\\."));
    EXPECT_EQ(1, backend.GetRequestCount() - requestsBefore);
    // Whoever keeps the report's fate hears the same: the server may have it.
    EXPECT_TRUE(Platform::IsSentWhole(outcome.m_reach)) << testing::PrintToString(outcome.m_reach);
    std::string said;
    const int curl = hc::test::AskCurl(bundle, server.GetBaseURL() + "/submit", said);
    curlRan = curlRan && curl != -1;
    if (curl != -1)
    {
      EXPECT_EQ(56, curl) << said;
    }
  }
  if (!curlRan)
    GTEST_SKIP() << "curl cannot be run here: the failures were not compared with curl's";
}

// A TLS 1.2 server may warn before its hello ("unrecognized name", when the name it is given matches none of
// its own); its TLS library and this end's go past the warning, and the handshake goes on, as curl's does. The
// warning names nothing and decides nothing: what the server then does with the report it read is told as
// of a server that sent none, the update check's too.
TEST_F(CrashServerAnswerTest, AWarningBeforeATls12ServersHelloDecidesNothing)
{
  AnswerScript silence;
  silence.m_rest = "x";
  silence.m_iPauseMs = 600000;
  ScriptedHttpServer silent(silence);
  ScriptedHttpServer closing(hc::test::AnswerOf(""));
  ScriptedHttpServer honest(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=taken\n"));
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/warning-bundle.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  const struct
  {
    const char* m_name;
    ScriptedHttpServer& m_backend;
    const char* m_said;
    int m_iCurlExit;
  } cases[] = {
    {"closes without an answer", closing,
     "The report was sent whole, but the connection to the crash server broke off before its answer came, so no "
     "crash identifier came back.",
     52},
    {"never answers", silent,
     "The report was sent whole, but the crash server's answer stalled (less than 1 KB of it came in 1 second), so "
     "no crash identifier came back.",
     -1},
    {"answers", honest, "", 0},
  };
  bool curlRan = true;
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, test.m_backend.GetPort());
    ASSERT_TRUE(server.IsRunning());
    server.SetWarnsBeforeItsHello();
    const int before = test.m_backend.GetRequestCount();
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 1, 300, 4000);
    EXPECT_EQ(test.m_said, outcome.m_message);
    EXPECT_EQ(*test.m_said == '\0' ? "taken" : "", Std(outcome.m_crashID));
    EXPECT_TRUE(Platform::IsSentWhole(outcome.m_reach)) << testing::PrintToString(outcome.m_reach);
    EXPECT_EQ(before + 1, test.m_backend.GetRequestCount());
    if (test.m_iCurlExit < 0)
      continue;
    std::string said;
    const int curl = hc::test::AskCurl(bundle, server.GetBaseURL() + "/submit", said);
    curlRan = curlRan && curl != -1;
    if (curl != -1)
    {
      EXPECT_EQ(test.m_iCurlExit, curl) << said;
    }
  }
  if (!curlRan)
    GTEST_SKIP() << "curl cannot be run here: the handshakes were not compared with curl's";
}

// An alert at warning level makes nothing certain, whatever its name: TLS 1.3 ends the connection on it, and it
// is named, but a server that sends one is outside TLS's rules already, and what its system had of the report
// is its count's to say. A large report whose head alone was read, then the warning and the connection held
// open, had bytes unsent at the last look: it may have arrived, never did not for certain, as the same alert
// sent fatal says.
TEST_F(CrashServerAnswerTest, AWarningLevelAlertLeavesTheReportToItsCount)
{
  ScriptedHttpServer backend(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=taken\n"));
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/warning-level-bundle.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  const char* const said = "The secure connection to the crash server failed (the TLS alert \"handshake failure\") "
                           "before the upload was complete.";
  for (const bool warning : {true, false})
    for (int round = 0; round < 2; ++round)
    {
      SCOPED_TRACE(std::string(warning ? "at warning level" : "fatal") + ", round " + std::to_string(round));
      hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, backend.GetPort());
      ASSERT_TRUE(server.IsRunning());
      server.SetAlertsAfterTheHead(true);
      server.SetAlertOfOurOwn(40, warning);
      const Outcome outcome = Upload(server.GetBaseURL() + "/submit", 10, 300, 100000);
      EXPECT_EQ(said, outcome.m_message);
      EXPECT_EQ(warning ? Platform::RequestReach::Unsent : Platform::RequestReach::Refused, outcome.m_reach);
    }
  EXPECT_EQ(0, backend.GetRequestCount());
}

// An alert in a TLS 1.3 server's handshake, before this end's had ended, leaves no secure connection, and
// nothing of the report went out. A fatal one refused the handshake; one at warning level ends it all the same,
// as TLS 1.3 ends a connection on any alert, but refuses nothing for certain: no secure connection could be
// made. curl fails alike on both (35).
TEST_F(CrashServerAnswerTest, AnAlertInTheHandshakeLeavesNoSecureConnection)
{
  ScriptedHttpServer backend(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=taken\n"));
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/in-handshake-bundle.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  bool curlRan = true;
  for (const bool warning : {false, true})
  {
    SCOPED_TRACE(warning ? "at warning level" : "fatal");
    hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, backend.GetPort());
    ASSERT_TRUE(server.IsRunning());
    server.SetAlertOfOurOwn(40, warning);
    server.SetAlertInTheHandshake();
    const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
    EXPECT_EQ(warning ? "No secure connection to the crash server could be made (the TLS alert \"handshake failure\"), "
                        "so the report was not sent."
                      : "The crash server refused the secure connection with the TLS alert \"handshake failure\", so "
                        "the report did not arrive.",
              outcome.m_message);
    EXPECT_FALSE(Platform::MayHaveArrived(outcome.m_word)) << testing::PrintToString(outcome.m_reach);
    std::string said;
    const int curl = hc::test::AskCurl(bundle, server.GetBaseURL() + "/submit", said);
    curlRan = curlRan && curl != -1;
    if (curl != -1)
    {
      EXPECT_EQ(35, curl) << said;
    }
  }
  EXPECT_EQ(0, backend.GetRequestCount());
  if (!curlRan)
    GTEST_SKIP() << "curl cannot be run here: the failures were not compared with curl's";
}

// A TLS 1.3 server that asked for a certificate in its handshake may refuse its absence with any alert that
// refuses a certificate, not only "certificate required": each refuses the handshake, so the report did not
// arrive, though this end's handshake had ended and the report gone into the connection. At warning level the
// same alert makes nothing certain: the count decides, and the small report the server's system took whole was
// sent whole.
TEST_F(CrashServerAnswerTest, EveryCertificateAlertAfterAHandshakeThatAskedForOneRefusesIt)
{
  ScriptedHttpServer backend(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=taken\n"));
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/asking-bundle.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  const struct
  {
    int m_iAlert;
    const char* m_name;
  } alerts[] = {{41, "no certificate"},          {42, "bad certificate"},     {43, "unsupported certificate"},
                {44, "certificate revoked"},     {45, "certificate expired"}, {46, "certificate unknown"},
                {48, "unknown CA"},              {116, "certificate required"}};
  for (const auto& alert : alerts)
    for (const bool warning : {false, true})
    {
      SCOPED_TRACE(std::string(alert.m_name) + (warning ? ", at warning level" : ""));
      hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, backend.GetPort(), false, true);
      ASSERT_TRUE(server.IsRunning());
      server.SetNoSessionTickets();
      server.SetAlertOfOurOwn(alert.m_iAlert, warning);
      const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
      const std::string quoted = "the TLS alert \"" + std::string(alert.m_name) + "\"";
      if (!warning)
      {
        EXPECT_EQ("The crash server refused the secure connection with " + quoted + ", so the report did not arrive.",
                  outcome.m_message);
        EXPECT_EQ(Platform::RequestReach::Refused, outcome.m_reach);
        continue;
      }
      EXPECT_EQ("The report was sent whole, but the secure connection to the crash server failed (" + quoted +
                  ") before its answer came, so no crash identifier came back.",
                outcome.m_message);
      EXPECT_TRUE(Platform::IsSentWhole(outcome.m_reach)) << testing::PrintToString(outcome.m_reach);
    }
  EXPECT_EQ(0, backend.GetRequestCount());
}

// The same failure at the address an http crash server sent the upload on to (a 307, once it read the
// whole report) is that address's: the report was sent whole to it, and its TLS, not the crash server's,
// failed.
TEST_F(CrashServerAnswerTest, ASecureConnectionThatFailsWhereARedirectLedIsThatAddresss)
{
  ScriptedHttpServer backend(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=taken\n"));
  const hc::test::TestCertificates::Chain& certificates = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/onward-bundle.pem";
  hc::test::WriteFileBytes(bundle, certificates.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  hc::test::TlsRelayServer onward(certificates.Sent(), certificates.m_serverKey, backend.GetPort());
  ASSERT_TRUE(onward.IsRunning());
  onward.SetOnceTheAnswerBegan(hc::test::TlsRelayServer::OnceTheAnswerBegan::AlertInsteadOfTheAnswer);
  onward.SetNoSessionTickets();
  CrashServerOptions options;
  options.m_mode = "redirect";
  options.m_iRedirectStatus = 307;
  options.m_redirectTo = onward.GetBaseURL() + "/submit";
  CrashServerProcess first(options);
  ASSERT_TRUE(first.IsRunning());
  const Outcome outcome = Upload(first.GetBaseURL() + "/submit", 10, 300, 200000);
  EXPECT_EQ(1, outcome.m_iCode);
  EXPECT_EQ("The report was sent whole to the address the crash server sent the upload on to, but the secure "
            "connection to that address failed (the TLS alert \"bad record mac\") before its answer came, so no crash "
            "identifier came back.",
            outcome.m_message);
  EXPECT_EQ(1, outcome.m_iHop);
  EXPECT_TRUE(Platform::IsSentWhole(outcome.m_reach)) << testing::PrintToString(outcome.m_reach);
  EXPECT_EQ(1, backend.GetRequestCount());
}

// A TLS 1.3 server that wants a client certificate refuses the handshake, with an alert only a handshake
// sends, though its system took the whole small request in: the report did not arrive, and that is the
// exchange's last word, also for the stop that comes once the exchange ended.
TEST_F(CrashServerAnswerTest, ARefusedHandshakeIsTheLastWordThoughTheServersSystemTookTheRequest)
{
  ScriptedHttpServer backend(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nCrashID=taken\n"));
  const auto& chain = hc::test::TestCertificates::Standard();
  const std::string bundle = hc::test::TempDir() + "/refusing-bundle.pem";
  hc::test::WriteFileBytes(bundle, chain.m_root);
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
  hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, backend.GetPort(), false, true);
  ASSERT_TRUE(server.IsRunning());
  const Outcome outcome = Upload(server.GetBaseURL() + "/submit");
  EXPECT_EQ("The crash server refused the secure connection with the TLS alert \"certificate required\", so the report "
            "did not arrive.",
            outcome.m_message);
  EXPECT_EQ(Platform::RequestReach::Refused, outcome.m_reach);

  struct Told : Platform::UrlConnectionDelegate
  {
    void OnResponse(int, bool, bool) override {}
    void OnData(const unsigned char*, size_t) override {}
    void OnFinished() override { m_bEnded = true; }
    void OnRequestEnded(const Platform::LastWord& word) override { m_reach = word.m_reach; }
    void OnFailed(Platform::UrlFailure, const std::string&) override { m_bEnded = true; }
    bool m_bEnded = false;
    Platform::RequestReach m_reach = Platform::RequestReach::Short;
  } told;
  Platform::UrlRequest request;
  request.m_url = server.GetBaseURL() + "/submit";
  request.m_method = "POST";
  request.m_body.assign(300, 'd');
  Platform::UrlConnection connection(request, &told);
  ASSERT_TRUE(connection.Start());
  MainLoopRunner loop;
  ASSERT_TRUE(loop.RunUntil([&told] { return told.m_bEnded; }, kGuardMs));
  EXPECT_EQ(Platform::RequestReach::Refused, told.m_reach);
  EXPECT_EQ(Platform::RequestReach::Refused, connection.Stop().m_reach);
}

} // namespace CrashServerTls
