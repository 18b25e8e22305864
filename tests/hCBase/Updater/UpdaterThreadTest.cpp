#include "Updater/UpdaterThread.h"
#include "Updater/VersionList.h"

#include "CrashServerProcess.h"
#include "HostileAnswers.h"
#include "ScopedEnv.h"
#include "ScopedProxies.h"
#include "ScriptedHttpServer.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "TlsCauses.h"
#include "LoopbackListener.h"
#include "TlsRelayServer.h"
#include "TunnelProxy.h"
#include "Util/ConfigFile.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using hc::test::Std;
using hc::test::CrashServerOptions;
using hc::test::CrashServerProcess;
using Updater::UpdateEntry;
using Updater::UpdaterThread;

const char* const kDomain = "com.halcyra.updater";
const char* const kVersionsPath = "/products/versions/?v=2";
const unsigned int kGuardMs = 60000;

// The installers' records: product name and installed version.
void Install(const std::vector<std::pair<std::string, std::string>>& products)
{
  Util::ConfigFile preferences(kDomain);
  for (const auto& product : products)
    preferences.SetString(("InstalledProducts/" + product.first + "/CurrentVersion").c_str(), product.second.c_str());
  preferences.Synchronize();
}

std::unique_ptr<CrashServerProcess> StartServer(const std::string& versions, const std::string& mode = "normal")
{
  const std::string path = hc::test::TempDir() + "/versions.txt";
  hc::test::WriteFileBytes(path, versions);
  CrashServerOptions options;
  options.m_mode = mode;
  options.m_versionsFile = path;
  return std::make_unique<CrashServerProcess>(options);
}

// Runs one check to its end.
void RunCheck(UpdaterThread& thread)
{
  thread.Start();
  ASSERT_TRUE(thread.Join(checked_value<unsigned int>(kGuardMs)));
}

struct ExpectedEntry
{
  std::string m_product;
  std::string m_installed;
  std::string m_new;
  std::string m_link;
  bool m_bHasEdition;
  std::string m_edition;
  std::vector<std::string> m_productNumbers;
};

struct CheckCase
{
  const char* m_name;
  std::vector<std::pair<std::string, std::string>> m_installed;
  std::string m_reply;
  std::vector<ExpectedEntry> m_expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CheckCase& test, std::ostream* out)
{
  *out << test.m_name;
}

const CheckCase kCheckCases[] = {
  {"NewerVersionWithNumbersAndEdition",
   {{"Alpha", "2.01"}},
   "Alpha|2.02|L|7,8|Standard\n",
   {{"Alpha", "2.01", "2.02", "L", true, "Standard", {"7", "8"}}}},
  {"SameVersion", {{"Alpha", "2.01"}}, "Alpha|2.01|L|7,8|Standard\n", {}},
  {"OlderVersion", {{"Alpha", "2.01"}}, "Alpha|1.5|L|7,8|Standard\n", {}},
  {"ThreeFields", {{"Alpha", "2.01"}}, "Alpha|2.10|L", {{"Alpha", "2.01", "2.10", "L", false, "", {}}}},
  {"CarriageReturnLineEnds",
   {{"Alpha", "2.01"}},
   "Alpha|2.10|L\r\nAlpha|2.20|M|9|Pro\r\n",
   {{"Alpha", "2.01", "2.10", "L", false, "", {}}, {"Alpha", "2.01", "2.20", "M", true, "Pro", {"9"}}}},
  {"InstalledVersionNotANumber", {{"Alpha", "abc"}}, "Alpha|2.10|L\n", {}},
  {"ServerVersionNotANumber", {{"Alpha", "1"}}, "Alpha|new|L\n", {}},
  {"SingleLineFeed", {{"Alpha", "1"}}, "\n", {}},
  {"TwoFields", {{"Alpha", "1"}}, "Alpha|2\n", {}},
  {"NameDiffersInCase", {{"Alpha", "1"}}, "alpha|2|L\n", {}},
  {"NotInstalled", {{"Alpha", "1"}}, "Beta|2|L\n", {}},
  {"DecimalComma", {{"Alpha", "1,5"}}, "Alpha|1.75|L\n", {{"Alpha", "1,5", "1.75", "L", false, "", {}}}},
  {"OnlyNewerOfSeveralProductsInReplyOrder",
   {{"Alpha", "1.0"}, {"Beta", "3.0"}, {"Gamma", "0.5"}},
   "Gamma|0.6|G|1|Standard\nBeta|2.9|B\nbroken "
   "line\nAlpha|1.1|A1|1,2,3|Pro\nDelta|9|D\nAlpha|0.9|A0\nAlpha|1.2|A2||Standard\n",
   {{"Gamma", "0.5", "0.6", "G", true, "Standard", {"1"}},
    {"Alpha", "1.0", "1.1", "A1", true, "Pro", {"1", "2", "3"}},
    {"Alpha", "1.0", "1.2", "A2", true, "Standard", {""}}}},
};

class UpdaterCheckTest : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(UpdaterCheckTest, FindsExactlyTheNewerVersions)
{
  const CheckCase& test = GetParam();
  Install(test.m_installed);
  auto server = StartServer(test.m_reply);
  ASSERT_TRUE(server->IsRunning());
  UpdaterThread thread("Updater Thread", (server->GetBaseURL() + kVersionsPath).c_str(), true, 2);
  RunCheck(thread);

  std::vector<std::shared_ptr<UpdateEntry>> entries;
  ASSERT_TRUE(thread.GetUpdates(entries)) << Std(thread.GetResultMessage());
  EXPECT_EQ("", Std(thread.GetResultMessage()));
  ASSERT_EQ(test.m_expected.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
  {
    const ExpectedEntry& expected = test.m_expected[i];
    const UpdateEntry& entry = *entries[i];
    EXPECT_EQ(expected.m_product, Std(entry.m_product));
    EXPECT_EQ(expected.m_installed, Std(entry.m_installedVersion));
    EXPECT_EQ(expected.m_new, Std(entry.m_newVersion));
    EXPECT_EQ(expected.m_link, Std(entry.m_link));
    EXPECT_EQ(!expected.m_bHasEdition, entry.m_edition.IsNull());
    EXPECT_EQ(expected.m_edition, Std(entry.m_edition));
    std::vector<std::string> numbers;
    for (const String& number : entry.m_productNumbers)
      numbers.push_back(Std(number));
    EXPECT_EQ(expected.m_productNumbers, numbers);
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, UpdaterCheckTest, ::testing::ValuesIn(kCheckCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info)
                         { return std::string(info.param.m_name); });

struct FailureCase
{
  const char* m_name;
  const char* m_mode;
  std::string m_reply;
  int m_iTimeoutMs;
  const char* m_message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& test, std::ostream* out)
{
  *out << test.m_name;
}

const FailureCase kFailureCases[] = {
  {"ServerError", "500", "", 60000, "HTTP status 500"},
  {"EmptyReply", "normal", "", 60000, "Update file empty."},
  {"ReplyStartingWithZero", "normal", std::string("\0Alpha|9|L\n", 11), 60000, "Update file empty."},
  {"NoAnswer", "stall", "", 300, "HTTP Timeout"},
};

class UpdaterFailureTest : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(UpdaterFailureTest, FailsWithMessage)
{
  const FailureCase& test = GetParam();
  Install({{"Alpha", "1"}});
  auto server = StartServer(test.m_reply, test.m_mode);
  ASSERT_TRUE(server->IsRunning());
  UpdaterThread thread("Updater Thread", (server->GetBaseURL() + kVersionsPath).c_str(), true, 2);
  thread.SetTimeout(test.m_iTimeoutMs);
  RunCheck(thread);
  std::vector<std::shared_ptr<UpdateEntry>> entries;
  EXPECT_FALSE(thread.GetUpdates(entries));
  EXPECT_EQ(test.m_message, Std(thread.GetResultMessage()));
}

INSTANTIATE_TEST_SUITE_P(Faults, UpdaterFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info)
                         { return std::string(info.param.m_name); });

TEST(UpdaterThreadTest, RefusedConnectionFails)
{
  hc::test::RefusingPort refusing;
  UpdaterThread thread("Updater Thread",
                       ("http://127.0.0.1:" + std::to_string(refusing.GetPort()) + kVersionsPath).c_str(), true, 2);
  RunCheck(thread);
  std::vector<std::shared_ptr<UpdateEntry>> entries;
  EXPECT_FALSE(thread.GetUpdates(entries));
  EXPECT_EQ(0u, Std(thread.GetResultMessage()).find("Internal stream error 1, 7: ")) << Std(thread.GetResultMessage());
}

// A check that fails says nothing, but one whose secure connection could not be made says why in one
// line, as the crash upload's dialog says it (the same table of causes): a server not to be trusted, a
// server that refuses the connection, or the user's own SSL_CERT_FILE, which nothing else would point to.
TEST(UpdaterThreadTest, ASecureConnectionThatCannotBeMadeIsSaid)
{
  hc::test::ScriptedHttpServer backend(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nAlpha|9|L\n"));
  const std::string bundle = hc::test::TempDir() + "/update-cause-bundle.pem";
  const auto check = [&bundle](const std::string& url, int seconds = 2) {
    const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
    UpdaterThread thread("Updater Thread", (url + kVersionsPath).c_str(), true, seconds);
    ::testing::internal::CaptureStderr();
    RunCheck(thread);
    return ::testing::internal::GetCapturedStderr();
  };
  for (const hc::test::TlsCause& test : hc::test::TlsCauses())
  {
    SCOPED_TRACE(test.m_name);
    const auto server = test.Serve(backend.GetPort(), bundle);
    ASSERT_TRUE(server->IsRunning());
    const std::string cause = test.m_cause;
    EXPECT_EQ(test.m_bAlert ? "Update check: the update server refused the secure connection with the TLS alert \"" +
                                cause + "\"\n"
                            : "Update check: no secure connection to the update server could be made: its "
                              "certificate was refused (" + cause + ")\n",
              check(server->GetBaseURL()));
  }
  EXPECT_EQ(0, backend.GetRequestCount());

  const auto& chain = hc::test::TestCertificates::Standard();
  hc::test::TlsRelayServer trusted(chain.Sent(), chain.m_serverKey, backend.GetPort());
  hc::test::WriteFileBytes(bundle, "-----BEGIN CERTIFICATE-----\n*\n-----END CERTIFICATE-----\n");
  EXPECT_EQ(0u, check(trusted.GetBaseURL())
                  .find("Update check: the update server was not asked, because the certificates of SSL_CERT_FILE "
                        "cannot be read: " + bundle + ": "));
  hc::test::WriteFileBytes(bundle, chain.m_root);
  EXPECT_EQ("", check(trusted.GetBaseURL()));
  EXPECT_EQ(1, backend.GetRequestCount());

  // A server that takes the connection and never begins its handshake, past the 10 s connecting takes at
  // most (the check itself waits longer).
  hc::test::LoopbackListener silent;
  ASSERT_TRUE(silent.Start([&silent](int connection) {
    pollfd stop = {silent.GetStopFd(), POLLIN, 0};
    (void)connection;
    (void)::poll(&stop, 1, 30000);
  }));
  EXPECT_EQ(0u, check("https://127.0.0.1:" + std::to_string(silent.GetPort()), 20)
                  .find("Update check: the server took the connection but made no secure connection within 10000 ms "
                        "("));
  silent.Stop();

  // A secure connection that fails once the answer began: a record no key made.
  hc::test::ScriptedHttpServer longer(hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nAlpha|9|L\n"));
  hc::test::TlsRelayServer failing(chain.Sent(), chain.m_serverKey, longer.GetPort());
  failing.SetOnceTheAnswerBegan(hc::test::TlsRelayServer::OnceTheAnswerBegan::SendARecordNoKeyMade);
  EXPECT_EQ("Update check: the secure connection to the update server failed (decryption failed or bad record mac)\n",
            check(failing.GetBaseURL()));

  // A TLS 1.2 server's warning before its hello refuses nothing: one that then closes without an answer fails
  // the check as any connection that broke off does, without a line.
  hc::test::ScriptedHttpServer closing(hc::test::AnswerOf(""));
  hc::test::TlsRelayServer warning(chain.Sent(), chain.m_serverKey, closing.GetPort());
  warning.SetWarnsBeforeItsHello();
  EXPECT_EQ("", check(warning.GetBaseURL()));
  EXPECT_EQ(1, closing.GetRequestCount());
  // A TLS 1.3 alert at warning level in the handshake ends it, and refuses nothing for certain.
  hc::test::TlsRelayServer warningInTheHandshake(chain.Sent(), chain.m_serverKey, closing.GetPort());
  warningInTheHandshake.SetAlertOfOurOwn(40, true);
  warningInTheHandshake.SetAlertInTheHandshake();
  EXPECT_EQ("Update check: no secure connection to the update server could be made (the TLS alert \"handshake "
            "failure\")\n",
            check(warningInTheHandshake.GetBaseURL()));
  // Its result is numbered as the stream gives it, by libcurl's own code (35), not as a refusal (2, 20).
  const hc::test::ScopedEnv certificates("SSL_CERT_FILE", bundle.c_str());
  UpdaterThread thread("Updater Thread", (warningInTheHandshake.GetBaseURL() + kVersionsPath).c_str(), true, 2);
  ::testing::internal::CaptureStderr();
  RunCheck(thread);
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ("Internal stream error 1, 35: the TLS alert \"handshake failure\"", Std(thread.GetResultMessage()));
}

// A proxy that cannot be reached is the user's own setting, which no other word would point to: the check
// says so in one line that names the variable, whichever kind of address it asked for.
TEST(UpdaterThreadTest, AProxyThatCannotBeReachedIsSaid)
{
  hc::test::RefusingPort refusing;
  const std::string proxy = "http://127.0.0.1:" + std::to_string(refusing.GetPort());
  const struct
  {
    const char* m_variable;
    const char* m_url;
  } cases[] = {
    {"https_proxy", "https://updates.invalid"},
    {"HTTPS_PROXY", "https://updates.invalid"},
    {"http_proxy", "http://updates.invalid"},
    {"ALL_PROXY", "http://updates.invalid"},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_variable);
    const hc::test::ScopedProxies proxies({{test.m_variable, proxy}});
    UpdaterThread thread("Updater Thread", (std::string(test.m_url) + kVersionsPath).c_str(), true, 2);
    ::testing::internal::CaptureStderr();
    RunCheck(thread);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, said.find("Update check: the proxy that " + std::string(test.m_variable) +
                            " names could not be reached: "))
      << said;
    EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
  }
}

// A proxy that says it made the tunnel and then passes nothing on, or whose tunnel ends before anything of a
// server's TLS came through it, or that answers for an http server that it reached none: the line names the
// proxy, on whose word alone the update server was reached or not.
TEST(UpdaterThreadTest, AProxyThatMadeNoWayToTheServerIsSaidAsTheProxys)
{
  hc::test::TunnelProxy silent("HTTP/1.1 200 Connection established\r\n\r\n", false);
  // A tunnel to a server that closes the connection as soon as it takes it.
  hc::test::LoopbackListener closing;
  ASSERT_TRUE(closing.Start([](int) {}));
  hc::test::TunnelProxy relaying;
  hc::test::ScriptedHttpServer gateway(
    hc::test::AnswerOf("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n"));
  // Proxies that refuse the tunnel, or the request they answer for, with a status of their own.
  hc::test::ScriptedHttpServer forbidding(
    hc::test::AnswerOf("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"));
  hc::test::ScriptedHttpServer asking(hc::test::AnswerOf(
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\nContent-Length: 0\r\n\r\n"));
  const std::string tunnelRefused = "Update check: the proxy that HTTPS_PROXY names made no way to the server: ";
  const struct
  {
    const char* m_name;
    std::string m_variable;
    std::string m_proxy;
    std::string m_url;
    std::string m_said; // how the line begins
  } cases[] = {
    {"a tunnel that passes nothing on", "https_proxy", "http://127.0.0.1:" + std::to_string(silent.GetPort()),
     "https://127.0.0.1:9",
     "Update check: the proxy that https_proxy names said it made a way to the server, but no secure connection "
     "came through it within 10000 ms ("},
    {"a tunnel that ends at once", "https_proxy", "http://127.0.0.1:" + std::to_string(relaying.GetPort()),
     "https://127.0.0.1:" + std::to_string(closing.GetPort()),
     "Update check: the proxy that https_proxy names said it made a way to the server, but the connection ended "
     "before a secure connection came through it: "},
    {"a 502 for an http server", "http_proxy", gateway.GetBaseURL(), "http://updates.invalid",
     "Update check: the proxy that the environment names answered with HTTP status 502, as a proxy or gateway does "
     "that reached no update server that answered\n"},
    {"a tunnel refused with 403", "HTTPS_PROXY", forbidding.GetBaseURL(), "https://updates.invalid", tunnelRefused},
    {"a tunnel refused with 502", "HTTPS_PROXY", gateway.GetBaseURL(), "https://updates.invalid", tunnelRefused},
    {"a tunnel refused with 407", "https_proxy", asking.GetBaseURL(), "https://updates.invalid",
     "Update check: the proxy that https_proxy names asks for credentials: HTTP status 407\n"},
    {"a 407 for an http server", "ALL_PROXY", asking.GetBaseURL(), "http://updates.invalid",
     "Update check: the proxy that ALL_PROXY names asks for credentials: HTTP status 407\n"},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    const hc::test::ScopedProxies proxies({{test.m_variable.c_str(), test.m_proxy}});
    UpdaterThread thread("Updater Thread", (test.m_url + kVersionsPath).c_str(), true, 2);
    ::testing::internal::CaptureStderr();
    RunCheck(thread);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, said.find(test.m_said)) << said;
    EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
  }
}

TEST(UpdaterThreadTest, RequestThatCannotStartIsAConnectionError)
{
  UpdaterThread thread("Updater Thread", "not an address", true, 2);
  RunCheck(thread);
  std::vector<std::shared_ptr<UpdateEntry>> entries;
  EXPECT_FALSE(thread.GetUpdates(entries));
  EXPECT_EQ("Connection Error: CFHTTPMessageCreateRequest failed.", Std(thread.GetResultMessage()));
}

TEST(UpdaterThreadTest, NeverStartedThreadHasNoUpdatesButSucceeds)
{
  UpdaterThread thread("Updater Thread", "http://127.0.0.1:1/", true, 2);
  std::vector<std::shared_ptr<UpdateEntry>> entries(1);
  EXPECT_TRUE(thread.GetUpdates(entries));
  EXPECT_TRUE(entries.empty());
}

// A stop ends the wait for the server at once (it also drops the request) and sets no result.
TEST(UpdaterThreadTest, StopRequestEndsTheWait)
{
  Install({{"Alpha", "1"}});
  auto server = StartServer("", "stall");
  ASSERT_TRUE(server->IsRunning());
  UpdaterThread thread("Updater Thread", (server->GetBaseURL() + kVersionsPath).c_str(), true, 2);
  thread.Start();
  EXPECT_FALSE(thread.IsStopRequested());
  thread.RequestStop();
  EXPECT_TRUE(thread.IsStopRequested());
  ASSERT_TRUE(thread.Join(checked_value<unsigned int>(kGuardMs)));
  EXPECT_TRUE(thread.GetResultMessage().IsNull());
}

TEST(UpdaterThreadTest, DestroyingARunningCheckStopsIt)
{
  auto server = StartServer("", "stall");
  ASSERT_TRUE(server->IsRunning());
  auto thread =
    std::make_unique<UpdaterThread>("Updater Thread", (server->GetBaseURL() + kVersionsPath).c_str(), true, 2);
  thread->Start();
  thread.reset();
}

TEST(UpdaterThreadTest, RecordsTheRunUnlessToldNotTo)
{
  Install({{"Alpha", "1"}});
  auto server = StartServer("Alpha|2|L\n");
  ASSERT_TRUE(server->IsRunning());
  {
    UpdaterThread thread("Updater Thread", (server->GetBaseURL() + kVersionsPath).c_str(), true, 2);
    RunCheck(thread);
  }
  EXPECT_EQ(-1, Util::ConfigFile(kDomain).GetInt32("LastUpdateCheckTime", -1));
  EXPECT_EQ("none", Std(Util::ConfigFile(kDomain).GetString("LastResult", "none")));
  {
    UpdaterThread thread("Updater Thread", (server->GetBaseURL() + "/missing").c_str(), false, 2);
    RunCheck(thread);
  }
  EXPECT_GT(Util::ConfigFile(kDomain).GetInt32("LastUpdateCheckTime", -1), 1600000000);
  EXPECT_EQ("HTTP status 404", Std(Util::ConfigFile(kDomain).GetString("LastResult", "none")));
}

TEST(UpdaterThreadTest, UpdateServerIsASetting)
{
  const std::string builtIn = HC_UPDATE_SERVER_DEFAULT;
  EXPECT_EQ(0u, builtIn.find("https://"));
  EXPECT_EQ(builtIn + kVersionsPath, Std(UpdaterThread::GetDefaultURL()));
  EXPECT_EQ(builtIn + kVersionsPath, Std(UpdaterThread("Updater Thread", nullptr, true, 2).GetURL()));

  Install({{"Alpha", "1"}});
  auto server = StartServer("Alpha|2|L\n");
  ASSERT_TRUE(server->IsRunning());
  {
    Util::ConfigFile preferences(kDomain);
    preferences.SetString("UpdateServer", (server->GetBaseURL() + "/").c_str());
    preferences.Synchronize();
  }
  EXPECT_EQ(server->GetBaseURL() + kVersionsPath, Std(UpdaterThread::GetDefaultURL()));
  UpdaterThread thread("Updater Thread", "", true, 2);
  RunCheck(thread);
  std::vector<std::shared_ptr<UpdateEntry>> entries;
  ASSERT_TRUE(thread.GetUpdates(entries));
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ("2", Std(entries[0]->m_newVersion));
}

// While the check runs its entries are not to be had, and the caller's vector stays as it was.
TEST(UpdaterThreadTest, NoUpdatesWhileTheCheckRuns)
{
  Install({{"Alpha", "1"}});
  auto server = StartServer("", "stall");
  ASSERT_TRUE(server->IsRunning());
  UpdaterThread thread("Updater Thread", (server->GetBaseURL() + kVersionsPath).c_str(), true, 2);
  thread.Start();
  std::vector<std::shared_ptr<UpdateEntry>> entries(1);
  // The server never answers, so the run cannot end before the stop below.
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_FALSE(thread.GetUpdates(entries));
  EXPECT_EQ(1u, entries.size());
  thread.RequestStop();
  ASSERT_TRUE(thread.Join(checked_value<unsigned int>(kGuardMs)));
  EXPECT_TRUE(thread.IsStopRequested());
}

// Each line that names an installed product counts on its own, and every installed product is
// looked at for every line.
TEST(UpdaterThreadTest, SeveralLinesAndProducts)
{
  Install({{"Alpha", "1"}, {"Beta", "3"}, {"Gamma", "x"}});
  auto server = StartServer("Beta|2|B1\nAlpha|1.5|A1|1|Std\nGamma|9|G\nAlpha|2|A2|2,3|Pro|extra\nBeta|3.5|B2\n");
  ASSERT_TRUE(server->IsRunning());
  UpdaterThread thread("Updater Thread", (server->GetBaseURL() + kVersionsPath).c_str(), false, 2);
  RunCheck(thread);
  std::vector<std::shared_ptr<UpdateEntry>> entries;
  ASSERT_TRUE(thread.GetUpdates(entries));
  ASSERT_EQ(3u, entries.size());
  const char* const links[] = {"A1", "A2", "B2"};
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(links[i], Std(entries[i]->m_link));
  EXPECT_EQ("Pro", Std(entries[1]->m_edition));
  ASSERT_EQ(2u, entries[1]->m_productNumbers.size());
  EXPECT_EQ("3", Std(entries[1]->m_productNumbers[1]));
  EXPECT_TRUE(thread.GetResultMessage().IsEmpty());
  EXPECT_EQ("", Std(Util::ConfigFile(kDomain).GetString("LastResult", "none")));
}

// Ten mebibytes of line feeds, or one good line and ten mebibytes of '|': refused as they arrive, so
// nothing of them is parsed and the check ends without entries.
TEST(UpdaterThreadTest, AnswerPastItsBoundIsRefused)
{
  Install({{"Alpha", "1"}});
  for (const std::string& start : {std::string(), std::string("Alpha|9|L\n")})
  {
    hc::test::ScriptedHttpServer server(hc::test::TenMebibyteVersionAnswer(start));
    UpdaterThread thread("Updater Thread", (server.GetBaseURL() + kVersionsPath).c_str(), true, 2);
    RunCheck(thread);
    std::vector<std::shared_ptr<UpdateEntry>> entries;
    EXPECT_FALSE(thread.GetUpdates(entries));
    EXPECT_EQ("Internal stream error 2, 11: the answer is larger than 262144 bytes", Std(thread.GetResultMessage()));
  }
}

// A success's head whose version list then breaks off (a reset, or a close before the length it named) is
// no list: nothing of it is parsed, and the check fails with libcurl's code and words.
TEST(UpdaterThreadTest, AVersionListThatBrokeOffIsNoList)
{
  Install({{"Alpha", "1"}});
  for (const bool reset : {true, false})
  {
    SCOPED_TRACE(reset ? "a reset" : "a close");
    hc::test::AnswerScript script = hc::test::AnswerOf("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nAlpha|9|L\n");
    script.m_bReset = reset;
    hc::test::ScriptedHttpServer server(script);
    UpdaterThread thread("Updater Thread", (server.GetBaseURL() + kVersionsPath).c_str(), true, 2);
    RunCheck(thread);
    std::vector<std::shared_ptr<UpdateEntry>> entries;
    EXPECT_FALSE(thread.GetUpdates(entries));
    EXPECT_EQ(reset ? "Internal stream error 1, 56: Recv failure: Connection reset by peer"
                    : "Internal stream error 1, 18: transfer closed with 90 bytes remaining to read",
              Std(thread.GetResultMessage()));
  }
}

// The parse looks at the stop request before every line: set during a long answer, it ends the parse
// there, and the entries are as they were.
TEST(VersionListTest, StopEndsTheParse)
{
  const std::string reply = "Alpha|2|L\n" + std::string(200000, '\n');
  std::atomic<bool> stop{false};
  std::vector<std::shared_ptr<UpdateEntry>> entries;
  size_t complaints = 0;
  const auto complain = [&](const String& message) {
    EXPECT_EQ("Incorrectly formatted version line", Std(message));
    if (++complaints == 1000)
      stop.store(true);
  };
  EXPECT_FALSE(Updater::VersionList::Parse(reply.data(), reply.size(), {{"Alpha", "1"}}, stop, entries, complain));
  EXPECT_EQ(1000u, complaints);
  EXPECT_TRUE(entries.empty());
}

} // namespace
