// The hashed folders of certificates are trusted as OpenSSL's lookup in them trusts them, beside curl: the
// same folders, the same server, `curl --capath` and curl with the same variables.
#include "Platform/CurlLibrary.h"
#include "Platform/HttpReadStream.h"
#include "Platform/TrustedCertificates.h"

#include "LoopbackListener.h"
#include "ScopedEnv.h"
#include "ScopedProxies.h"
#include "ScriptedHttpServer.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "TlsRelayServer.h"
#include "TunnelProxy.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using hc::test::CertificateFields;
using hc::test::TestCertificates;

const char* const kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nok\n";

// The certificates of the tables beyond the standard chain, made once.
struct Others
{
  std::string m_otherRoot;    // a root that vouches for nothing here
  std::string m_impostorRoot; // the root's name on another key
  std::string m_expiredRoot;  // the root, on its key, expired
  std::string m_revocations;  // the root's revocation list, revoking nothing
  std::string m_proxyRoot;    // the root of the proxy's chain
  std::string m_proxyChain;
  std::string m_proxyKey;
};

const Others& GetOthers()
{
  static const Others others = [] {
    Others made;
    made.m_otherRoot = TestCertificates::Make({"Other Root", 3});
    made.m_impostorRoot = TestCertificates::Make({"Test Root", 4});
    CertificateFields expired{"Test Root", 0};
    expired.m_iFromDays = -30;
    expired.m_iUntilDays = -1;
    made.m_expiredRoot = TestCertificates::Make(expired);
    made.m_revocations = TestCertificates::MakeRevocations("Test Root", 0);
    made.m_proxyRoot = TestCertificates::Make({"Proxy Root", 4});
    CertificateFields proxy{"127.0.0.1", 5, "Proxy Root", 4};
    proxy.m_bCa = false;
    made.m_proxyChain = TestCertificates::Make(proxy);
    made.m_proxyKey = TestCertificates::KeyPem(5);
    return made;
  }();
  return others;
}

const std::string& Root()
{
  return TestCertificates::Standard().m_root;
}

const std::string& Intermediate()
{
  return TestCertificates::Standard().m_intermediate;
}

// The name the lookup reads a certificate's subject under, with another ending (".0", ".r0", ".00").
std::string Named(const std::string& certificate, const std::string& ending)
{
  return TestCertificates::HashedName(certificate).substr(0, 8) + ending;
}

std::string DamagedBlock()
{
  return "-----BEGIN CERTIFICATE-----\n*\n-----END CERTIFICATE-----\n";
}

// The exit status of curl asked for the address with the options and the environment's variables, or
// -1 when curl cannot be run here.
int CurlExit(const std::string& options, const std::string& url)
{
  const int status = std::system(("curl -sS --max-time 30 " + options + " -o /dev/null '" + url +
                                  "' </dev/null >/dev/null 2>&1")
                                   .c_str());
  return status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

// What the platform's transfer (the update check's) makes of the address: empty when the answer arrived
// whole, otherwise why it failed.
std::string Fetch(const std::string& url)
{
  Platform::HttpReadStream stream(url, Platform::TransferBounds());
  if (!stream.Open())
    return "not opened";
  std::string body;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (stream.GetStatus() == Platform::HttpReadStream::Status::Open && std::chrono::steady_clock::now() < deadline)
  {
    stream.Wait(100);
    unsigned char buffer[256];
    for (long count = 0; (count = stream.Read(buffer, sizeof(buffer))) > 0;)
      body.append(reinterpret_cast<const char*>(buffer), size_t(count));
  }
  if (stream.GetStatus() == Platform::HttpReadStream::Status::AtEnd)
    return body == "ok\n" ? std::string() : "answered " + body;
  return stream.GetStatus() == Platform::HttpReadStream::Status::Error ? stream.GetErrorMessage() : "not ended";
}

// Two folders, one list: SSL_CERT_DIR and curl's --capath name both.
struct Folders
{
  std::string m_first;
  std::string m_second;

  std::string List() const { return m_first + ":" + m_second; }
};

void Put(const std::string& folder, const std::string& name, const std::string& bytes)
{
  hc::test::WriteFileBytes(folder + "/" + name, bytes);
}

void Link(const std::string& folder, const std::string& name, const std::string& target)
{
  ASSERT_EQ(0, ::symlink(target.c_str(), (folder + "/" + name).c_str()));
}

struct FolderCase
{
  const char* m_what;
  std::function<void(const Folders&)> m_lay;
  std::string m_bundle;   // SSL_CERT_FILE's certificates (curl's --cacert); empty: none named
  std::string m_refused;  // empty: trusted; otherwise a part of the words the exchange fails with: the
                          // TLS library's, or what follows a file's name when the folder is refused
  int m_iCurl;            // curl's exit status; -1: not asked (it would wait)
  const char* m_stricter; // why this end refuses where curl trusts
};

const char* const kUnknownIssuer = "unable to get local issuer certificate";
// The first certificate of the issuer's name is taken for the issuer (the test certificates name no
// issuer's key), and its key does not check the signature.
const char* const kWrongKey = "EVP lib";
const char* const kFolderRefused = "the certificates of SSL_CERT_DIR cannot be read: ";

// Every case holds one more root, under its hash, in the first folder: the folders always hold a
// certificate where the lookup finds it, and that root vouches for nothing here.
std::vector<FolderCase> FolderCases()
{
  const Others& others = GetOthers();
  const std::string root = Named(Root(), ".0");
  const std::string asIntermediate = Named(Intermediate(), ".0");
  const std::string asOther = Named(others.m_otherRoot, ".0");
  return {
    {"the root under its hash", [=](const Folders& f) { Put(f.m_first, root, Root()); }, "", "", 0, nullptr},
    {"a link to the root, as openssl rehash makes them",
     [=](const Folders& f) {
       Put(f.m_first, "root.pem", Root());
       Link(f.m_first, root, "root.pem");
     },
     "", "", 0, nullptr},
    {"the root in a run from 0, after an expired one and before another file",
     [=](const Folders& f) {
       Put(f.m_first, root, others.m_expiredRoot);
       Put(f.m_first, Named(Root(), ".1"), Root());
       Put(f.m_first, Named(Root(), ".2"), others.m_otherRoot);
     },
     "", "", 0, nullptr},
    {"the root's name on another key before the root in one run",
     [=](const Folders& f) {
       Put(f.m_first, root, others.m_impostorRoot);
       Put(f.m_first, Named(Root(), ".1"), Root());
     },
     "", kWrongKey, 35, nullptr},
    {"an expired root before the root in one run",
     [=](const Folders& f) {
       Put(f.m_first, root, others.m_expiredRoot);
       Put(f.m_first, Named(Root(), ".1"), Root());
     },
     "", "", 0, nullptr},
    {"the root in the second folder of the list", [=](const Folders& f) { Put(f.m_second, root, Root()); }, "", "", 0,
     nullptr},
    {"the intermediate alone", [=](const Folders& f) { Put(f.m_first, asIntermediate, Intermediate()); }, "", "", 0,
     nullptr},
    {"the root and its revocation list",
     [=](const Folders& f) {
       Put(f.m_first, root, Root());
       Put(f.m_first, Named(Root(), ".r0"), others.m_revocations);
     },
     "", "", 0, nullptr},
    {"a copy of the root in another root's file",
     [=](const Folders& f) {
       Put(f.m_first, root, Root());
       Put(f.m_first, asOther, others.m_otherRoot + Root());
     },
     "", "", 0, nullptr},
    {"the root under a wrong hash", [=](const Folders& f) { Put(f.m_first, "0badc0de.0", Root()); }, "",
     kUnknownIssuer, 60, nullptr},
    {"the root under .1 with no .0", [=](const Folders& f) { Put(f.m_first, Named(Root(), ".1"), Root()); }, "",
     kUnknownIssuer, 60, nullptr},
    {"the root under .00", [=](const Folders& f) { Put(f.m_first, Named(Root(), ".00"), Root()); }, "",
     kUnknownIssuer, 60, nullptr},
    {"the root under its hash in capitals",
     [=](const Folders& f) {
       std::string name = root;
       for (char& c : name)
         c = char(std::toupper(static_cast<unsigned char>(c)));
       Put(f.m_first, name, Root());
     },
     "", kUnknownIssuer, 60, nullptr},
    {"the root under its MD5-based name",
     [=](const Folders& f) { Put(f.m_first, TestCertificates::OldHashedName(Root()), Root()); }, "", kUnknownIssuer,
     60, nullptr},
    {"the root under the name of a revocation list", [=](const Folders& f) { Put(f.m_first, Named(Root(), ".r0"), Root()); },
     "", " holds no revocation list", 60, nullptr},
    {"the root inside another root's file",
     [=](const Folders& f) { Put(f.m_first, asOther, others.m_otherRoot + Root()); }, "", kUnknownIssuer, 60, nullptr},
    {"the root inside the file of a name looked up before it",
     [=](const Folders& f) { Put(f.m_first, asIntermediate, others.m_otherRoot + Root()); }, "", kUnknownIssuer, 0,
     "the lookup finds a certificate under another's name only when that name happened to be looked up first"},
    {"a link that leads nowhere before the root",
     [=](const Folders& f) {
       Link(f.m_first, root, "gone.pem");
       Put(f.m_first, Named(Root(), ".1"), Root());
     },
     "", kUnknownIssuer, 60, nullptr},
    {"a loop of links before the root",
     [=](const Folders& f) {
       Link(f.m_first, root, "loop.pem");
       Link(f.m_first, "loop.pem", root);
       Put(f.m_first, Named(Root(), ".1"), Root());
     },
     "", kUnknownIssuer, 60, nullptr},
    {"a revocation list under .0 before the root",
     [=](const Folders& f) {
       Put(f.m_first, root, others.m_revocations);
       Put(f.m_first, Named(Root(), ".1"), Root());
     },
     "", "/" + root + " holds no certificate", 35, nullptr},
    {"an empty file before the root",
     [=](const Folders& f) {
       Put(f.m_first, root, "");
       Put(f.m_first, Named(Root(), ".1"), Root());
     },
     "", "/" + root + " holds no certificate", 35, nullptr},
    {"the root in DER form", [=](const Folders& f) { Put(f.m_first, root, TestCertificates::Der(Root())); }, "",
     "/" + root + " holds a certificate in DER form, not PEM", 35, nullptr},
    {"a folder before the root",
     [=](const Folders& f) {
       ASSERT_EQ(0, ::mkdir((f.m_first + "/" + root).c_str(), 0700));
       Put(f.m_first, Named(Root(), ".1"), Root());
     },
     "", "/" + root + " is a folder, not a file", 35, nullptr},
    {"a FIFO under the root's name",
     [=](const Folders& f) { ASSERT_EQ(0, ::mkfifo((f.m_first + "/" + root).c_str(), 0600)); }, "",
     "/" + root + " is a FIFO, not a file", -1, nullptr},
    {"a damaged block before the root", [=](const Folders& f) { Put(f.m_first, root, DamagedBlock() + Root()); }, "",
     "/" + root + ": bad base64 decode", 35, nullptr},
    {"a damaged block after the root", [=](const Folders& f) { Put(f.m_first, root, Root() + DamagedBlock()); }, "",
     "/" + root + ": bad base64 decode", 0,
     "a file of a folder SSL_CERT_DIR names that the lookup reads only in part is told, not trusted in part"},
    {"more than 16 MiB before the root",
     [=](const Folders& f) { Put(f.m_first, root, std::string(16u << 20, '#') + "\n" + Root()); }, "",
     " holds more than 16 MiB of certificates", 0, "the folders are read up to 16 MiB"},
    {"the root's name on another key in the first folder",
     [=](const Folders& f) {
       Put(f.m_first, root, others.m_impostorRoot);
       Put(f.m_second, root, Root());
     },
     "", kWrongKey, 35, nullptr},
    {"an expired root in the first folder",
     [=](const Folders& f) {
       Put(f.m_first, root, others.m_expiredRoot);
       Put(f.m_second, root, Root());
     },
     "", "certificate has expired", 60, nullptr},
    {"the root's name on another key in the bundle", [=](const Folders& f) { Put(f.m_first, root, Root()); },
     others.m_impostorRoot, kWrongKey, 35, nullptr},
    {"an expired root in the bundle", [=](const Folders& f) { Put(f.m_first, root, Root()); }, others.m_expiredRoot,
     "certificate has expired", 60, nullptr},
  };
}

// Each layout of the folders, checked by the platform's transfer and by curl on the same server: the
// transfer trusts the server when curl does, or refuses it for the reason the case names; it never trusts
// a server curl refuses. Where the lookup stops at a file of a folder SSL_CERT_DIR names, the exchange is
// refused with words naming the file.
TEST(CertificateFoldersTest, AFolderIsTrustedAsOpenSslLooksItUp)
{
  hc::test::ScriptedHttpServer backend(hc::test::AnswerOf(kAnswer));
  const auto& chain = TestCertificates::Standard();
  hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, backend.GetPort());
  ASSERT_TRUE(server.IsRunning());
  const std::string url = server.GetBaseURL() + "/versions";
  const hc::test::ScopedProxies noProxies;
  bool curlRan = true;
  int number = 0;
  for (const FolderCase& test : FolderCases())
  {
    SCOPED_TRACE(test.m_what);
    const Folders folders{hc::test::MakeTempSubdir("first-" + std::to_string(number)),
                          hc::test::MakeTempSubdir("second-" + std::to_string(number))};
    ++number;
    Put(folders.m_first, Named(GetOthers().m_otherRoot, ".0"), GetOthers().m_otherRoot);
    test.m_lay(folders);
    const std::string bundle = hc::test::TempDir() + "/bundle.pem";
    hc::test::WriteFileBytes(bundle, test.m_bundle);
    const hc::test::ScopedEnv file("SSL_CERT_FILE", test.m_bundle.empty() ? nullptr : bundle.c_str());
    const hc::test::ScopedEnv folder("SSL_CERT_DIR", folders.List().c_str());

    const std::string error = Fetch(url);
    if (test.m_refused.empty())
    {
      EXPECT_EQ("", error);
    }
    else
    {
      EXPECT_NE(std::string::npos, error.find(test.m_refused)) << error;
    }
    if (test.m_refused.find('/') == 0 || test.m_refused.find(" holds") == 0)
    {
      EXPECT_EQ(0u, error.find(kFolderRefused)) << error;
    }
    // Never looser than curl; stricter only for a reason the case names.
    EXPECT_TRUE(test.m_iCurl == 0 || !test.m_refused.empty());
    EXPECT_EQ(test.m_iCurl == 0 && !test.m_refused.empty(), test.m_stricter != nullptr);
    if (test.m_iCurl == -1)
      continue;
    const std::string bundleOption = test.m_bundle.empty() ? std::string() : " --cacert '" + bundle + "'";
    const int curl = CurlExit("--noproxy '*' --capath '" + folders.List() + "'" + bundleOption, url);
    curlRan = curlRan && curl != -1;
    if (curl == -1)
      continue;
    EXPECT_EQ(test.m_iCurl, curl) << "curl --capath";
    // curl reads SSL_CERT_DIR alone when both variables are set: its bundle is then the system's.
    if (test.m_bundle.empty())
    {
      EXPECT_EQ(test.m_iCurl, CurlExit("--noproxy '*'", url)) << "curl with SSL_CERT_DIR";
    }
  }
  if (!curlRan)
    GTEST_SKIP() << "curl cannot be run here: the verdicts were not compared with curl's";
}

// An https proxy's connection trusts the folders by the same lookup as the server's, as curl's does with
// the same SSL_CERT_DIR: a proxy whose root lies under a wrong name is refused, as the proxy.
TEST(CertificateFoldersTest, AnHttpsProxyIsTrustedByTheSameLookup)
{
  const auto& chain = TestCertificates::Standard();
  const Others& others = GetOthers();
  hc::test::ScriptedHttpServer backend(hc::test::AnswerOf(kAnswer));
  hc::test::TlsRelayServer server(chain.Sent(), chain.m_serverKey, backend.GetPort());
  hc::test::TunnelProxy tunnelProxy;
  hc::test::TlsRelayServer proxy(others.m_proxyChain, others.m_proxyKey, tunnelProxy.GetPort());
  ASSERT_TRUE(server.IsRunning() && proxy.IsRunning() && tunnelProxy.GetPort() > 0);
  const std::string url = server.GetBaseURL() + "/versions";
  const struct
  {
    const char* m_what;
    std::string m_name; // the proxy's root's
    const char* m_refused; // empty: answered
    int m_iCurl;
  } cases[] = {
    {"the proxy's root under its hash", Named(others.m_proxyRoot, ".0"), "", 0},
    {"the proxy's root under a wrong hash", "0badc0de.0", "the proxy that https_proxy names made no secure connection",
     60},
  };
  bool curlRan = true;
  int number = 0;
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_what);
    const std::string folder = hc::test::MakeTempSubdir("proxied-" + std::to_string(number++));
    Put(folder, Named(Root(), ".0"), Root());
    Put(folder, test.m_name, others.m_proxyRoot);
    const hc::test::ScopedEnv file("SSL_CERT_FILE", nullptr);
    const hc::test::ScopedEnv trusted("SSL_CERT_DIR", folder.c_str());
    const hc::test::ScopedProxies proxies({{"https_proxy", proxy.GetBaseURL()}});
    const std::string error = Fetch(url);
    EXPECT_EQ(0u, error.find(test.m_refused)) << error;
    EXPECT_EQ(*test.m_refused == '\0', error.empty()) << error;
    const int curl = CurlExit("--proxy '" + proxy.GetBaseURL() + "'", url);
    curlRan = curlRan && curl != -1;
    if (curl != -1)
    {
      EXPECT_EQ(test.m_iCurl, curl);
    }
  }
  if (!curlRan)
    GTEST_SKIP() << "curl cannot be run here: the verdicts were not compared with curl's";
}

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
TEST(CertificateFoldersTest, TheSystemFolderIsTrustedAsOpenSslLooksItUp)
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

} // namespace
