// The hashed folders of certificates are trusted as OpenSSL's lookup in them trusts them, beside curl: the
// same folders, the same server, `curl --capath` and curl with the same variables.
#include "Platform/CurlLibrary.h"
#include "Platform/HttpReadStream.h"
#include "Platform/TrustedCertificates.h"

#include "CertificateFolderCases.h"
#include "ScopedEnv.h"
#include "ScopedProxies.h"
#include "ScriptedHttpServer.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "TlsRelayServer.h"
#include "TunnelProxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace folder_cases;


// One row of the table. Two rules tie its fields together, and the test checks both for each row:
// m_refused may be empty only when m_iCurl is 0, and m_stricter is set exactly when m_iCurl is 0
// and m_refused is not empty. A row that breaks either fails even if the transfer behaves as
// expected.
struct FolderCase
{
  const char* m_what;
  // Runs once both folders exist and the first already holds the other root under its own hash. A
  // layout that writes to that same name replaces the file, so it has to put the other root back
  // into it.
  std::function<void(const Folders&)> m_lay;
  std::string m_bundle;   // SSL_CERT_FILE's certificates (curl's --cacert); empty: none named
  std::string m_refused;  // empty: trusted; otherwise a part of the words the exchange fails with: the
                          // TLS library's, or what follows a file's name when the folder is refused
  int m_iCurl;            // curl's exit status; -1: not asked (it would wait)
  const char* m_stricter; // why this end refuses where curl trusts
};

// The first certificate of the issuer's name is taken for the issuer (the test certificates name no
// issuer's key), and its key does not check the signature.
const char* const kWrongKey = "EVP lib";
// The start of the error when the folders themselves are refused, before any verdict on the
// server. The name of the file at fault follows it, which is why such rows give their reason from
// the "/" before that name.
const char* const kFolderRefused = "the certificates of SSL_CERT_DIR cannot be read: ";

// Every case holds one more root, under its hash, in the first folder: the folders always hold a
// certificate where the lookup finds it, and that root vouches for nothing here.
std::vector<FolderCase> FolderCases()
{
  // The layouts below run after this function has returned, so they capture by value; a capture by
  // reference would leave them with names that no longer exist.
  const Others& others = GetOthers();
  // The hash is taken from the subject alone, so the expired root and the impostor, which bear the
  // root's name, belong under this same file name. That is how the rows below make them compete
  // with the root.
  const std::string root = Named(Root(), ".0");
  const std::string asIntermediate = Named(Intermediate(), ".0");
  const std::string asOther = Named(others.m_otherRoot, ".0");
  return {
    {"the root under its hash", [=](const Folders& f) { Put(f.m_first, root, Root()); }, "", "", 0, nullptr},
    {"a link to the root, as openssl rehash makes them",
     [=](const Folders& f) {
       // The link's target has no folder in it, so it is resolved in the folder that holds the
       // link.
       Put(f.m_first, "root.pem", Root());
       Link(f.m_first, root, "root.pem");
     },
     "", "", 0, nullptr},
    {"the root in a run from 0, after an expired one and before another file",
     [=](const Folders& f) {
       // The lookup reads a run by counting up from .0. The expired root shares the valid one's
       // name and key, and the dates are weighed when an issuer is chosen, so .1 is taken; .2
       // bears another name and changes nothing.
       Put(f.m_first, root, others.m_expiredRoot);
       Put(f.m_first, Named(Root(), ".1"), Root());
       Put(f.m_first, Named(Root(), ".2"), others.m_otherRoot);
     },
     "", "", 0, nullptr},
    {"the root's name on another key before the root in one run",
     [=](const Folders& f) {
       // Unlike an expired root, the impostor is not passed over: its name fits and its dates are
       // valid, so it is taken as the issuer, and only the signature check afterwards fails. The
       // good root at .1 does not help.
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
       // Revocation lists have a numbering of their own, .r0 beside .0, so this file does not
       // lengthen the run of certificates.
       Put(f.m_first, root, Root());
       Put(f.m_first, Named(Root(), ".r0"), others.m_revocations);
     },
     "", "", 0, nullptr},
    {"a copy of the root in another root's file",
     [=](const Folders& f) {
       // The second file replaces the one the test put there and begins with the same other root.
       // The extra copy of the root in it does no harm, since the root is found under its own
       // hash.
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
       // Only the letters among the hash's hexadecimal digits change; digits and the dot stay as
       // they are. The case therefore needs a hash with at least one letter and a file system that
       // tells capitals apart.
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
     "", kUnknownIssuer, 60, nullptr},
    {"the root inside another root's file",
     [=](const Folders& f) { Put(f.m_first, asOther, others.m_otherRoot + Root()); }, "", kUnknownIssuer, 60, nullptr},
    {"the root inside the file of a name looked up before it",
     [=](const Folders& f) { Put(f.m_first, asIntermediate, others.m_otherRoot + Root()); }, "", kUnknownIssuer, 0,
     "the lookup finds a certificate under another's name only when that name happened to be looked up first"},
    {"a link that leads nowhere before the root",
     [=](const Folders& f) {
       // A link without a target counts as a missing file, so the run ends at .0 before it has
       // begun and the root at .1 is not reached. The result is an unknown issuer, not a refused
       // folder.
       Link(f.m_first, root, "gone.pem");
       Put(f.m_first, Named(Root(), ".1"), Root());
     },
     "", kUnknownIssuer, 60, nullptr},
    {"a loop of links before the root",
     [=](const Folders& f) {
       // The two links point at each other, so the name cannot be resolved and ends the run just
       // as a missing file does.
       Link(f.m_first, root, "loop.pem");
       Link(f.m_first, "loop.pem", root);
       Put(f.m_first, Named(Root(), ".1"), Root());
     },
     "", kUnknownIssuer, 60, nullptr},
    {"a revocation list under .0 before the root",
     [=](const Folders& f) {
       // Here .0 exists but yields no certificate. That is an error at a named file, not the end
       // of a run, hence curl's 35 instead of the 60 it gives for a missing .0.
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
       // The folder takes the place of .0, so the lookup meets it before the root at .1. It can be
       // found but not read as certificates, and so is refused by name.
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
     "/" + root + " takes them past 16 MiB", 0, "the folders are read up to 16 MiB"},
    {"the root's name on another key in the first folder",
     [=](const Folders& f) {
       // The folders are searched in the order of the list, and the search ends at the first that
       // yields a certificate of the wanted name. The impostor thus hides the good root in the
       // second folder.
       Put(f.m_first, root, others.m_impostorRoot);
       Put(f.m_second, root, Root());
     },
     "", kWrongKey, 35, nullptr},
    {"an expired root in the first folder",
     [=](const Folders& f) {
       // Within one run a valid root after an expired one is found, but across folders it is not:
       // the first folder already answered for the name, so the second is not searched and the
       // expired root is what gets judged.
       Put(f.m_first, root, others.m_expiredRoot);
       Put(f.m_second, root, Root());
     },
     "", "certificate has expired", 60, nullptr},
    {"a link out of the folder, as c_rehash makes them",
     [=](const Folders& f) {
       // Elsewhere can be called repeatedly, as it ignores a folder that is already there. It lies
       // beside the first folder, so for a first folder named F the link reads
       // "../F-elsewhere/root.pem".
       Put(Elsewhere(f), "root.pem", Root());
       Link(f.m_first, root, "../" + Basename(Elsewhere(f)) + "/root.pem");
     },
     "", "", 0, nullptr},
    {"a chain of links to the root",
     [=](const Folders& f) {
       // Three links are followed: the hashed name to first.pem, that to step.pem in the other
       // folder, and that to root.pem, which is resolved beside step.pem and not beside the hashed
       // name.
       Put(Elsewhere(f), "root.pem", Root());
       Link(Elsewhere(f), "step.pem", "root.pem");
       Link(f.m_first, "first.pem", Elsewhere(f) + "/step.pem");
       Link(f.m_first, root, "first.pem");
     },
     "", "", 0, nullptr},
    {"a link that leads nowhere in the middle of a run, after an expired root",
     [=](const Folders& f) {
       // The gap at .1 ends the run, so only the expired root at .0 is known and the valid one at
       // .2 stays unread. The words are therefore about expiry and not about an unknown issuer.
       Put(f.m_first, root, others.m_expiredRoot);
       Link(f.m_first, Named(Root(), ".1"), "gone.pem");
       Put(f.m_first, Named(Root(), ".2"), Root());
     },
     "", "certificate has expired", 60, nullptr},
    {"a socket after the root",
     [=](const Folders& f) {
       // The root at .0 would be enough for curl, but the run goes on to .1, where the socket
       // stops it.
       Put(f.m_first, root, Root());
       MakeSocket(f.m_first + "/" + Named(Root(), ".1"));
     },
     "", "/" + Named(Root(), ".1") + " is a socket, not a file", 0,
     "a file of a folder SSL_CERT_DIR names that the lookup stops at is told, not passed over"},
    {"the root second in a file of several certificates",
     [=](const Folders& f) { Put(f.m_first, root, Intermediate() + others.m_otherRoot + Root()); }, "", "", 0,
     nullptr},
    {"a revocation list and the root in one file",
     [=](const Folders& f) { Put(f.m_first, root, others.m_revocations + Root()); }, "", "", 0, nullptr},
    {"the root and a revocation list in one file",
     [=](const Folders& f) { Put(f.m_first, root, Root() + others.m_revocations); }, "", "", 0, nullptr},
    {"a revocation list that revokes the server's certificate",
     [=](const Folders& f) {
       // The server stays trusted although this list revokes its certificate: a revocation list in
       // the folder has no say in the verdict. The next two cases rest on the same rule.
       Put(f.m_first, root, Root());
       Put(f.m_first, Named(Intermediate(), ".r0"), others.m_serverRevoked);
     },
     "", "", 0, nullptr},
    {"a damaged revocation list beside the root",
     [=](const Folders& f) {
       Put(f.m_first, root, Root());
       Put(f.m_first, Named(Root(), ".r0"), "-----BEGIN X509 CRL-----\n*\n-----END X509 CRL-----\n");
     },
     "", "", 0, nullptr},
    {"a FIFO under a revocation list's name beside the root",
     [=](const Folders& f) {
       // Opening a FIFO that nobody writes to would wait, so an answer here also shows that the
       // .r0 name is not opened. Under .0 the same FIFO is refused, and curl is not asked.
       Put(f.m_first, root, Root());
       ASSERT_EQ(0, ::mkfifo((f.m_first + "/" + Named(Root(), ".r0")).c_str(), 0600));
     },
     "", "", 0, nullptr},
    {"an expired root alone", [=](const Folders& f) { Put(f.m_first, root, others.m_expiredRoot); }, "",
     "certificate has expired", 60, nullptr},
    {"the root's name in other capitals and spacing, on its key",
     [=](const Folders& f) { Put(f.m_first, Named(others.m_recasedRoot, ".0"), others.m_recasedRoot); }, "", "", 0,
     nullptr},
    {"words and binary bytes after the root",
     [=](const Folders& f) { Put(f.m_first, root, Root() + "trailing words\n" + std::string("\0\xff\x01\n", 4)); },
     "", "", 0, nullptr},
    {"the root after 15 MiB of other lines",
     [=](const Folders& f) { Put(f.m_first, root, std::string(15u << 20, '#') + "\n" + Root()); }, "", "", 0,
     nullptr},
    {"the root after five hundred expired copies in its run",
     [=](const Folders& f) {
       // The links .0 to .499 share one file, so the run is 501 names long while only two
       // certificates are written. It shows that a run is followed to its end, however many
       // expired roots precede the valid one.
       Put(f.m_first, "expired.pem", others.m_expiredRoot);
       for (int number = 0; number < 500; ++number)
         Link(f.m_first, Named(Root(), "." + std::to_string(number)), "expired.pem");
       Put(f.m_first, Named(Root(), ".500"), Root());
     },
     "", "", 0, nullptr},
    {"the root among a thousand runs of other names",
     [=](const Folders& f) {
       Put(f.m_first, root, Root());
       Put(f.m_first, "other.pem", others.m_otherRoot);
       for (int number = 0; number < 1000; ++number)
       {
         // Eight digits, ".0" and the closing null take 11 of the 16 bytes. The names run from
         // 10000000.0 to 100003e7.0.
         char name[16];
         std::snprintf(name, sizeof(name), "%08x.0", 0x10000000u + unsigned(number));
         Link(f.m_first, name, "other.pem");
       }
     },
     "", "", 0, nullptr},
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
    // The number gives each case folders of its own, so files of an earlier layout cannot join a
    // later run.
    const Folders folders{hc::test::MakeTempSubdir("first-" + std::to_string(number)),
                          hc::test::MakeTempSubdir("second-" + std::to_string(number))};
    ++number;
    // Has to come before the layout: two cases write their own file under this name, and this one
    // would overwrite theirs.
    Put(folders.m_first, Named(GetOthers().m_otherRoot, ".0"), GetOthers().m_otherRoot);
    test.m_lay(folders);
    const std::string bundle = hc::test::TempDir() + "/bundle.pem";
    hc::test::WriteFileBytes(bundle, test.m_bundle);
    // An empty m_bundle passes null and not the path of the empty file, so that no bundle is named
    // at all. Both variables hold until the end of the pass, and the curl started below inherits
    // them.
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
    // A reason that begins with a file's name must also come with the folder's refusal at the very
    // start of the error, so the same words inside some other failure do not pass.
    if (test.m_refused.find('/') == 0 || test.m_refused.find(" holds") == 0)
    {
      EXPECT_EQ(0u, error.find(kFolderRefused)) << error;
    }
    // Never looser than curl; stricter only for a reason the case names.
    EXPECT_TRUE(test.m_iCurl == 0 || !test.m_refused.empty());
    // Checks the table, not the transfer: a row with curl's 0 and a reason to refuse needs
    // m_stricter, while a row with 0 and no reason, or with 60, must leave it null.
    EXPECT_EQ(test.m_iCurl == 0 && !test.m_refused.empty(), test.m_stricter != nullptr);
    // Left until here so that the transfer is still checked on a case where curl would only wait
    // for its time limit.
    if (test.m_iCurl == -1)
      continue;
    const std::string bundleOption = test.m_bundle.empty() ? std::string() : " --cacert '" + bundle + "'";
    const int curl = CurlExit("--noproxy '*' --capath '" + folders.List() + "'" + bundleOption, url);
    curlRan = curlRan && curl != -1;
    if (curl == -1)
      continue;
    // The exact status is compared, not just success: 60 means the certificate could not be
    // verified, 35 that the TLS handshake failed, so a refusal for the wrong reason shows.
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
  // The proxy's chain ends in a root of its own, not the server's, so a folder can vouch for one
  // connection and not the other. The relay takes the TLS connection and hands what is inside to
  // tunnelProxy, which must exist first to give its port.
  hc::test::TlsRelayServer proxy(others.m_proxyChain, others.m_proxyKey, tunnelProxy.GetPort());
  ASSERT_TRUE(server.IsRunning() && proxy.IsRunning() && tunnelProxy.GetPort() > 0);
  const std::string url = server.GetBaseURL() + "/versions";
  const std::string proxyRoot = Named(others.m_proxyRoot, ".0");
  const char* const refused = "the proxy that https_proxy names made no secure connection";
  const struct
  {
    const char* m_what;
    std::function<void(const std::string&)> m_lay; // the proxy's root
    const char* m_refused;                         // empty: answered
    int m_iCurl;
  } cases[] = {
    {"the proxy's root under its hash", [&](const std::string& f) { Put(f, proxyRoot, others.m_proxyRoot); }, "", 0},
    {"the proxy's root under a wrong hash", [&](const std::string& f) { Put(f, "0badc0de.0", others.m_proxyRoot); },
     refused, 60},
    {"a link out of the folder to the proxy's root",
     [&](const std::string& f) {
       // The folder named here is made by the loop before the layout runs; the layout only fills
       // it.
       Put(f + "-elsewhere", "proxy.pem", others.m_proxyRoot);
       Link(f, proxyRoot, "../" + Basename(f) + "-elsewhere/proxy.pem");
     },
     "", 0},
    {"the proxy's root after a link that leads nowhere",
     [&](const std::string& f) {
       // As with the server's root, the dead link at .0 ends the run and .1 is not reached.
       Link(f, proxyRoot, "gone.pem");
       Put(f, Named(others.m_proxyRoot, ".1"), others.m_proxyRoot);
     },
     refused, 60},
    {"the proxy's root beside a damaged revocation list",
     [&](const std::string& f) {
       Put(f, proxyRoot, others.m_proxyRoot);
       Put(f, Named(others.m_proxyRoot, ".r0"), DamagedBlock());
     },
     "", 0},
  };
  bool curlRan = true;
  int number = 0;
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.m_what);
    const std::string folder = hc::test::MakeTempSubdir("proxied-" + std::to_string(number++));
    // The server's root is there in each case, so a refusal can only come from the proxy's
    // connection.
    Put(folder, Named(Root(), ".0"), Root());
    ASSERT_EQ(0, ::mkdir((folder + "-elsewhere").c_str(), 0700));
    test.m_lay(folder);
    const hc::test::ScopedEnv file("SSL_CERT_FILE", nullptr);
    const hc::test::ScopedEnv trusted("SSL_CERT_DIR", folder.c_str());
    const hc::test::ScopedProxies proxies({{"https_proxy", proxy.GetBaseURL()}});
    const std::string error = Fetch(url);
    // An empty m_refused is found at position 0 of any text, so for the answered cases this line
    // proves nothing; the next one demands that the error be empty.
    EXPECT_EQ(0u, error.find(test.m_refused)) << error;
    EXPECT_EQ(*test.m_refused == '\0', error.empty()) << error;
    // No folder is passed as an option: curl takes SSL_CERT_DIR from the environment for both of
    // its connections.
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

} // namespace
