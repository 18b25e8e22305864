// Where the certificates come from besides a folder's layout: the system's folder, read beside
// SSL_CERT_FILE, and the values SSL_CERT_DIR takes; each beside curl given the same environment.
#include "Platform/CurlLibrary.h"
#include "Platform/HttpReadStream.h"
#include "Platform/TrustedCertificates.h"

#include "CertificateFolderCases.h"
#include "LoopbackListener.h"
#include "ScopedEnv.h"
#include "ScopedProxies.h"
#include "ScriptedHttpServer.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "TlsRelayServer.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace folder_cases;

// The verdict of a TLS client that trusts the certificates as libcurl's connections do (the store handed
// to the connection's context, an intermediate taken as an anchor as libcurl takes it): empty when the
// server's chain was verified, otherwise why not.
std::string Handshake(const Platform::TrustedCertificates& certificates, int port)
{
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(context), X509_V_FLAG_PARTIAL_CHAIN);
  certificates.Install(context);
  const int connection = hc::test::LoopbackListener::ConnectTo(port);
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, connection);
  std::string why;
  if (SSL_connect(ssl) != 1)
  {
    const long verified = SSL_get_verify_result(ssl);
    why = verified != X509_V_OK ? X509_verify_cert_error_string(verified) : "no handshake";
  }
  ERR_clear_error();
  SSL_free(ssl);
  ::close(connection);
  SSL_CTX_free(context);
  return why;
}

// The folder of certificates the network library was built to trust (CURLINFO_CAPATH); empty when none.
std::string SystemFolder()
{
  const Platform::CurlLibrary* curl = Platform::CurlLibrary::Get();
  CURL* easy = curl != nullptr ? curl->EasyInit() : nullptr;
  if (easy == nullptr)
    return std::string();
  char* name = nullptr;
  std::string found;
  if (curl->EasyGetinfo(easy, CURLINFO_CAPATH, &name) == CURLE_OK && name != nullptr)
    found = name;
  curl->EasyCleanup(easy);
  return found;
}

// Runs `inside` on a thread of its own that sees `folder` in place of the system's folder of
// certificates (a mount namespace of that thread alone, and of the programs it starts); false, with
// nothing run, where such a namespace cannot be made (it takes root).
bool WithSystemFolder(const std::string& system, const std::string& folder, const std::function<void()>& inside)
{
  bool made = false;
  std::thread([&] {
    made = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(folder.c_str(), system.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (made)
      inside();
  }).join();
  return made;
}

// With SSL_CERT_FILE alone named, the system's folder is read beside it, by the same lookup, as curl
// reads it then: what it cannot use is passed over without a word, and where the lookup stops, reading
// stops too, so nothing past it is trusted. The same layouts are asked of curl with the same variable.
TEST(CertificatePlacesTest, TheSystemFolderIsTrustedAsOpenSslLooksItUp)
{
  const std::string system = SystemFolder();
  if (system.empty())
    GTEST_SKIP() << "the network library names no folder of certificates";
  hc::test::ScriptedHttpServer backend(hc::test::AnswerOf(kAnswer));
  const auto& chain = TestCertificates::Standard();
  hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, backend.GetPort());
  ASSERT_TRUE(server.IsRunning());
  const std::string url = server.GetBaseURL() + "/versions";
  const Others& others = GetOthers();
  const std::string root = Named(Root(), ".0");
  const std::string rootAfter = Named(Root(), ".1");
  const struct
  {
    const char* m_what;
    std::function<void(const std::string&)> m_lay;
    const char* m_refused; // empty: trusted
    int m_iCurl;           // -1: not asked (it would wait)
    const char* m_stricter;
  } cases[] = {
    {"the root under its hash", [&](const std::string& f) { Put(f, root, Root()); }, "", 0, nullptr},
    {"the root under a wrong hash", [&](const std::string& f) { Put(f, "0badc0de.0", Root()); }, kUnknownIssuer, 60,
     nullptr},
    {"the root under .1 with no .0", [&](const std::string& f) { Put(f, rootAfter, Root()); }, kUnknownIssuer, 60,
     nullptr},
    {"the root in DER form before the root",
     [&](const std::string& f) {
       Put(f, root, TestCertificates::Der(Root()));
       Put(f, rootAfter, Root());
     },
     kUnknownIssuer, 35, nullptr},
    {"a FIFO under the root's name before the root",
     [&](const std::string& f) {
       ASSERT_EQ(0, ::mkfifo((f + "/" + root).c_str(), 0600));
       Put(f, rootAfter, Root());
     },
     kUnknownIssuer, -1, nullptr},
    {"a damaged block after the root", [&](const std::string& f) { Put(f, root, Root() + DamagedBlock()); }, "", 0,
     nullptr},
    {"a link out of the folder, as the system's links are",
     [&](const std::string& f) {
       const std::string elsewhere = f + "-elsewhere";
       ASSERT_EQ(0, ::mkdir(elsewhere.c_str(), 0700));
       Put(elsewhere, "root.pem", Root());
       Link(f, root, elsewhere + "/root.pem");
     },
     "", 0, nullptr},
    {"a socket after the root",
     [&](const std::string& f) {
       Put(f, root, Root());
       MakeSocket(f + "/" + rootAfter);
     },
     "", 0, nullptr},
    {"a link that leads nowhere in the middle of a run, after an expired root",
     [&](const std::string& f) {
       Put(f, root, others.m_expiredRoot);
       Link(f, rootAfter, "gone.pem");
       Put(f, Named(Root(), ".2"), Root());
     },
     "certificate has expired", 60, nullptr},
    {"the root second in a file, after a revocation list",
     [&](const std::string& f) { Put(f, root, others.m_revocations + Root()); }, "", 0, nullptr},
    {"the root inside the file of a name looked up before it",
     [&](const std::string& f) { Put(f, Named(Intermediate(), ".0"), others.m_otherRoot + Root()); }, kUnknownIssuer, 0,
     "the lookup finds a certificate under another's name only when that name happened to be looked up first"},
  };
  const std::string bundle = hc::test::TempDir() + "/bundle.pem";
  hc::test::WriteFileBytes(bundle, others.m_otherRoot);
  const hc::test::ScopedEnv file("SSL_CERT_FILE", bundle.c_str());
  const hc::test::ScopedEnv folder("SSL_CERT_DIR", nullptr);
  const hc::test::ScopedProxies noProxies;
  bool curlRan = true;
  int number = 0;
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_what);
    const std::string laid = hc::test::MakeTempSubdir("system-" + std::to_string(number++));
    test.m_lay(laid);
    EXPECT_TRUE(test.m_iCurl == 0 || *test.m_refused != '\0');
    EXPECT_EQ(test.m_iCurl == 0 && *test.m_refused != '\0', test.m_stricter != nullptr);
    const bool made = WithSystemFolder(system, laid, [&] {
      std::string problem;
      const auto certificates = Platform::TrustedCertificates::Load(problem);
      ASSERT_NE(nullptr, certificates) << problem;
      EXPECT_EQ(test.m_refused, Handshake(*certificates, server.GetPort()));
      if (test.m_iCurl == -1)
        return;
      const int curl = CurlExit("--noproxy '*'", url);
      curlRan = curlRan && curl != -1;
      if (curl != -1)
      {
        EXPECT_EQ(test.m_iCurl, curl);
      }
    });
    if (!made)
      GTEST_SKIP() << "no mount namespace can be made here (it takes root): the system's folder cannot be replaced";
  }
  if (!curlRan)
    GTEST_SKIP() << "curl cannot be run here: the verdicts were not compared with curl's";
}

// The path from the working folder to an absolute one, by way of the root.
std::string Relative(const std::string& path)
{
  char* working = ::get_current_dir_name();
  std::string up;
  for (const char* c = working; c != nullptr && *c != '\0'; ++c)
    if (*c == '/' && c[1] != '\0')
      up += "../";
  std::free(working);
  return up + path.substr(1);
}

// The values SSL_CERT_DIR takes are read as curl given the same environment reads them: a list split at
// ':' whose empty elements are passed over, a relative path from the working folder, a trailing '/', and
// an empty value, which names nothing (SSL_CERT_FILE is then read as if alone). A list element that is no
// folder is refused, naming it, where curl passes over it.
TEST(CertificatePlacesTest, TheValuesOfSslCertDirAreReadAsCurlReadsThem)
{
  hc::test::ScriptedHttpServer backend(hc::test::AnswerOf(kAnswer));
  const auto& chain = TestCertificates::Standard();
  hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, backend.GetPort());
  ASSERT_TRUE(server.IsRunning());
  const std::string url = server.GetBaseURL() + "/versions";
  const std::string good = hc::test::MakeTempSubdir("values-good");
  Put(good, Named(Root(), ".0"), Root());
  const std::string bundle = hc::test::TempDir() + "/values-bundle.pem";
  hc::test::WriteFileBytes(bundle, Root());
  const std::string missing = good + "-missing";
  const std::string shown = "the certificates of SSL_CERT_DIR cannot be read: ";
  const struct
  {
    const char* m_what;
    std::string m_folder;
    const char* m_file;
    std::string m_refused; // empty: trusted
    int m_iCurl;
  } cases[] = {
    {"a relative path", Relative(good), nullptr, "", 0},
    {"a trailing slash", good + "/", nullptr, "", 0},
    {"empty elements around the folder", "::" + good + ":", nullptr, "", 0},
    {"one folder by two texts", good + ":" + good + "/", nullptr, "", 0},
    {"only empty elements", ":", nullptr, shown + "it names no folder, only \":\"", 60},
    {"an empty value beside SSL_CERT_FILE", "", bundle.c_str(), "", 0},
    {"a folder that is not there before the folder", missing + ":" + good, nullptr,
     shown + missing + ": No such file or directory", 0},
    {"a file before the folder", bundle + ":" + good, nullptr, shown + bundle + " is not a folder", 0},
  };
  const hc::test::ScopedProxies noProxies;
  bool curlRan = true;
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_what);
    const hc::test::ScopedEnv file("SSL_CERT_FILE", test.m_file);
    const hc::test::ScopedEnv folder("SSL_CERT_DIR", test.m_folder.c_str());
    EXPECT_EQ(test.m_refused, Fetch(url));
    // Stricter than curl only where a folder of the list cannot be used, which curl passes over.
    EXPECT_TRUE(test.m_iCurl == 0 || !test.m_refused.empty());
    const int curl = CurlExit("--noproxy '*'", url);
    curlRan = curlRan && curl != -1;
    if (curl != -1)
    {
      EXPECT_EQ(test.m_iCurl, curl);
    }
  }
  if (!curlRan)
    GTEST_SKIP() << "curl cannot be run here: the verdicts were not compared with curl's";
}

} // namespace
