#include "Network/HTTP.h"

#include "ScopedEnv.h"
#include "ScopedProxies.h"
#include "ScriptedHttpServer.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "TextHelpers.h"
#include "TlsRelayServer.h"
#include "TunnelProxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using hc::test::CertificateFields;
using hc::test::Std;
using hc::test::TestCertificates;

const char* const kPath = "/products/versions/?v=2";
const char* const kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nAlpha|9|L\n";
const int kFillers = 70;

// The certificates of the table beyond the standard chain, made once.
struct Others
{
  std::string m_impostorRoot; // the root's name on another key
  std::string m_expiredRoot;  // the root, on its key, expired
  std::string m_expiredServer;
  std::string m_otherHostServer;
  std::vector<std::string> m_fillers; // CAs that vouch for nothing here
};

const Others& GetOthers()
{
  static const Others others = [] {
    Others made;
    made.m_impostorRoot = TestCertificates::Make({"Test Root", 3});
    CertificateFields expiredRoot{"Test Root", 0};
    expiredRoot.m_iFromDays = -30;
    expiredRoot.m_iUntilDays = -1;
    made.m_expiredRoot = TestCertificates::Make(expiredRoot);
    CertificateFields expired{"127.0.0.1", 2, "Test Intermediate", 1};
    expired.m_bCa = false;
    expired.m_iFromDays = -30;
    expired.m_iUntilDays = -1;
    made.m_expiredServer = TestCertificates::Make(expired);
    CertificateFields otherHost{"other.invalid", 2, "Test Intermediate", 1};
    otherHost.m_bCa = false;
    otherHost.m_host = "other.invalid";
    made.m_otherHostServer = TestCertificates::Make(otherHost);
    for (int i = 0; i < kFillers; ++i)
      made.m_fillers.push_back(TestCertificates::Make({"Filler CA " + std::to_string(i), 4}));
    return made;
  }();
  return others;
}

enum class Server
{
  Chain,             // its certificate and the intermediate
  Expired,           // the same, its own certificate expired
  OtherHost,         // the same, its own certificate for another host
  ChainAndFillers    // the chain, the root and the 70 filler CAs, as servers that send a whole bundle do
};

const std::string& Root()
{
  return TestCertificates::Standard().m_root;
}

// Each line of the text with the prefix before it.
std::string Prefixed(const std::string& prefix, const std::string& text)
{
  std::string out;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
    out += prefix + text.substr(start, end + 1 - start);
  return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
  text.replace(text.find(from), from.size(), to);
  return text;
}

std::string EveryLineEndedBy(const std::string& end, const std::string& text)
{
  std::string out;
  for (char c : text)
    out += c == '\n' ? end : std::string(1, c);
  return out;
}

std::string Fillers()
{
  std::string all;
  for (const std::string& filler : GetOthers().m_fillers)
    all += filler;
  return all;
}

struct BundleCase
{
  const char* m_name;
  std::function<std::string()> m_bundle;
  Server m_server;
  bool m_bTrusted; // as `curl --cacert BUNDLE` finds
};

const BundleCase kCases[] = {
  {"TheRoot", [] { return Root(); }, Server::Chain, true},
  {"RootDisabledByHash", [] { return "#" + Root(); }, Server::Chain, false},
  {"RootDisabledByHashAndBlank", [] { return "# " + Root(); }, Server::Chain, false},
  {"RootIndented", [] { return "  " + Root(); }, Server::Chain, false},
  {"RootAfterTextOnItsLine", [] { return "roots: " + Root(); }, Server::Chain, false},
  {"RootAfterANulByte", [] { return std::string("x\0", 2) + Root(); }, Server::Chain, false},
  {"RootCommentedOnEveryLine", [] { return Prefixed("# ", Root()); }, Server::Chain, false},
  {"ABlockCommentedOnEveryLineBeforeTheRoot", [] { return Prefixed("# ", GetOthers().m_impostorRoot) + Root(); },
   Server::Chain, true},
  {"ABlockWithAnEncryptionHeader",
   [] {
     return Replaced(GetOthers().m_impostorRoot, "-----BEGIN CERTIFICATE-----\n",
                     "-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\n"
                     "DEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF\n\n") +
            Root();
   },
   Server::Chain, false},
  {"ADamagedBlock", [] { return Root() + Replaced(GetOthers().m_impostorRoot, "\n", "\n*"); }, Server::Chain, false},
  {"ABlockWithoutItsEnd", [] { return Root() + Replaced(GetOthers().m_impostorRoot, "-----END", "-----"); },
   Server::Chain, false},
  {"CrLfLineEnds", [] { return EveryLineEndedBy("\r\n", Root()); }, Server::Chain, true},
  {"ANulByteAfterTheBeginLine",
   [] { return Replaced(Root(), "-----BEGIN CERTIFICATE-----", std::string("-----BEGIN CERTIFICATE-----\0x", 29)); },
   Server::Chain, true},
  {"TrustedCertificateLabel",
   [] {
     return Replaced(Replaced(Root(), "BEGIN CERTIFICATE", "BEGIN TRUSTED CERTIFICATE"), "END CERTIFICATE",
                     "END TRUSTED CERTIFICATE");
   },
   Server::Chain, true},
  {"AKeyBesideTheRoot", [] { return TestCertificates::KeyPem(5) + Root(); }, Server::Chain, true},
  // Kept as it is, never decrypted: nothing asks for its pass phrase.
  {"AnEncryptedKeyBesideTheRoot", [] { return TestCertificates::EncryptedKeyPem(5) + Root(); }, Server::Chain, true},
  // A certificate's block that names an encryption is decrypted with the empty pass phrase, never asked
  // for: it is trusted when that works, and fails the whole file when it does not.
  {"TheRootEncryptedUnderTheEmptyPassPhrase", [] { return TestCertificates::EncryptedPem(Root(), ""); },
   Server::Chain, true},
  {"TheRootEncryptedUnderAPassPhrase", [] { return TestCertificates::EncryptedPem(Root(), "secret") + Root(); },
   Server::Chain, false},
  {"TheIntermediateAlone", [] { return TestCertificates::Standard().m_intermediate; }, Server::Chain, true},
  {"AnImpostorOfTheRootsName", [] { return GetOthers().m_impostorRoot; }, Server::Chain, false},
  {"AnImpostorBeforeTheRoot", [] { return GetOthers().m_impostorRoot + Root(); }, Server::Chain, false},
  {"AnImpostorAfterTheRoot", [] { return Root() + GetOthers().m_impostorRoot; }, Server::Chain, true},
  // The root twice, on its key, once expired: the valid one is found wherever it stands.
  {"AnExpiredRootBeforeTheRoot", [] { return GetOthers().m_expiredRoot + Root(); }, Server::Chain, true},
  {"AnExpiredRootApartFromTheRoot", [] { return GetOthers().m_expiredRoot + GetOthers().m_fillers[0] + Root(); },
   Server::Chain, true},
  {"NoCertificate", [] { return std::string("# nothing but a comment\n"); }, Server::Chain, false},
  {"AnExpiredServer", [] { return Root(); }, Server::Expired, false},
  {"AServerForAnotherHost", [] { return Root(); }, Server::OtherHost, false},
  {"SeventyOfTheServersCAsInTheBundle", [] { return Fillers() + Root(); }, Server::ChainAndFillers, true},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BundleCase& test, std::ostream* out)
{
  *out << test.m_name;
}

class TrustedBundleTest : public ::testing::TestWithParam<BundleCase>
{
public:
  static void SetUpTestSuite()
  {
    s_pBackend = new hc::test::ScriptedHttpServer(hc::test::AnswerOf(kAnswer));
    const auto& chain = TestCertificates::Standard();
    const Others& others = GetOthers();
    const int port = s_pBackend->GetPort();
    s_servers = {
      new hc::test::TlsRelayServer(chain.Sent(), chain.m_serverKey, port),
      new hc::test::TlsRelayServer(others.m_expiredServer + chain.m_intermediate, chain.m_serverKey, port),
      new hc::test::TlsRelayServer(others.m_otherHostServer + chain.m_intermediate, chain.m_serverKey, port),
      new hc::test::TlsRelayServer(chain.Sent() + chain.m_root + Fillers(), chain.m_serverKey, port),
    };
  }
  static void TearDownTestSuite()
  {
    for (auto* server : s_servers)
      delete server;
    s_servers.clear();
    delete s_pBackend;
    s_pBackend = nullptr;
  }

protected:
  static hc::test::ScriptedHttpServer* s_pBackend;
  static std::vector<hc::test::TlsRelayServer*> s_servers;
};

hc::test::ScriptedHttpServer* TrustedBundleTest::s_pBackend = nullptr;
std::vector<hc::test::TlsRelayServer*> TrustedBundleTest::s_servers;

bool WaitBundleDone(Network::Http& http)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!http.IsDone() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return http.IsDone();
}

// The exit status of `curl --cacert bundle url`, through the proxy with the same bundle when one is
// named, or -1 when curl cannot be run.
int CurlExit(const std::string& bundle, const std::string& url, const std::string& proxy = std::string())
{
  const std::string through =
    proxy.empty() ? std::string("--noproxy '*'") : "--proxy '" + proxy + "' --proxy-cacert '" + bundle + "'";
  const int status = std::system(("curl -sS " + through + " --max-time 30 --cacert '" + bundle + "' -o /dev/null '" +
                                  url + "' </dev/null >/dev/null 2>&1")
                                   .c_str());
  return status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

// One table of bundles and chains, with the verdict `curl --cacert` gives: the update check trusts the
// server exactly when curl does. Where curl is on the machine, it is asked too, on the same server.
TEST_P(TrustedBundleTest, TrustsTheServerExactlyWhenCurlDoes)
{
  const BundleCase& test = GetParam();
  hc::test::TlsRelayServer& server = *s_servers.at(size_t(test.m_server));
  ASSERT_TRUE(server.IsRunning() && s_pBackend->GetPort() > 0);
  const std::string bundle = hc::test::TempDir() + "/bundle.pem";
  hc::test::WriteFileBytes(bundle, test.m_bundle());
  const std::string url = server.GetBaseURL() + kPath;
  const hc::test::ScopedProxies noProxies;
  const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());

  Network::Http http;
  http.BeginGet(url.c_str(), 60000);
  ASSERT_TRUE(WaitBundleDone(http));
  const std::string error = Std(http.GetError());
  EXPECT_EQ(test.m_bTrusted, error.empty()) << error;
  if (test.m_bTrusted)
  {
    EXPECT_EQ("Alpha|9|L\n", Std(http.GetResponseText()));
  }

  const int curl = CurlExit(bundle, url);
  if (curl == -1)
    GTEST_SKIP() << "curl cannot be run here: the table's verdict was not compared with curl's";
  EXPECT_EQ(test.m_bTrusted, curl == 0) << "curl exited with " << curl;
}

INSTANTIATE_TEST_SUITE_P(Bundles, TrustedBundleTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BundleCase>& info) {
                           return std::string(info.param.m_name);
                         });

// An https exchange through an https proxy makes two TLS connections, the proxy's and, inside its
// tunnel, the server's: both trust the bundle, as curl's do, and a proxy the bundle does not vouch for
// is the proxy's failure.
TEST(TrustedBundleProxyTest, BothConnectionsThroughAnHttpsProxyTrustTheBundle)
{
  const auto& chain = TestCertificates::Standard();
  hc::test::ScriptedHttpServer backend(hc::test::AnswerOf(kAnswer));
  hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, backend.GetPort());
  hc::test::TunnelProxy tunnelProxy;
  hc::test::TlsRelayServer proxy(chain.Sent(), chain.m_serverKey, tunnelProxy.GetPort());
  ASSERT_TRUE(server.IsRunning() && proxy.IsRunning() && tunnelProxy.GetPort() > 0);
  const struct
  {
    const char* m_name;
    std::string m_bundle;
    const char* m_error; // empty: answered
  } cases[] = {
    {"the root of both", Root(), ""},
    {"another root", GetOthers().m_impostorRoot,
     "Internal stream error 2, 17: the proxy that https_proxy names made no secure connection: "},
  };
  int tunnels = 0;
  bool curlRan = true;
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_name);
    const std::string bundle = hc::test::TempDir() + "/bundle.pem";
    hc::test::WriteFileBytes(bundle, test.m_bundle);
    const hc::test::ScopedProxies proxies({{"https_proxy", proxy.GetBaseURL()}});
    const hc::test::ScopedEnv trusted("SSL_CERT_FILE", bundle.c_str());
    const std::string url = server.GetBaseURL() + kPath;
    Network::Http http;
    http.BeginGet(url.c_str(), 60000);
    ASSERT_TRUE(WaitBundleDone(http));
    EXPECT_EQ(0u, Std(http.GetError()).find(test.m_error)) << Std(http.GetError());
    EXPECT_EQ(*test.m_error == '\0' ? "Alpha|9|L\n" : "", Std(http.GetResponseText()));
    const int curl = CurlExit(bundle, url, proxy.GetBaseURL());
    curlRan = curlRan && curl != -1;
    if (curl != -1)
    {
      EXPECT_EQ(*test.m_error == '\0', curl == 0) << "curl exited with " << curl;
    }
    // Only a proxy that was trusted was asked for a tunnel, by the exchange and by curl.
    tunnels += *test.m_error == '\0' ? (curl == -1 ? 1 : 2) : 0;
  }
  EXPECT_EQ(tunnels, tunnelProxy.GetTunnels());
  if (!curlRan)
    GTEST_SKIP() << "curl cannot be run here: the verdicts were not compared with curl's";
}

} // namespace
