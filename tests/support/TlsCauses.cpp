/*
 * Builds a table of failing TLS connections, and runs curl to see what it says of the same server.
 * Each entry pairs a chain to send with a bundle to trust, mostly the standard ones with a single
 * thing changed, so that only the named cause can fail. Serve() writes the entry's bundle to a
 * file and starts a relay server with its chain; AskCurl() is then given that file and the
 * server's address.
 */
#include "TlsCauses.h"

#include "TestCertificates.h"
#include "TestEnvironment.h"

#include <cstdio>
#include <sys/wait.h>

namespace hc::test {
namespace {

// The standard chain's server certificate with some fields changed.
std::string Server(void (*change)(CertificateFields&))
{
  CertificateFields fields{"127.0.0.1", 2, "Test Intermediate", 1};
  fields.m_bCa = false;
  // The change comes last, so it can override anything above: clearing m_issuerName makes the
  // certificate self-signed.
  change(fields);
  return TestCertificates::Make(fields);
}

// The standard chain's root (key 0) with some fields changed.
std::string Root(void (*change)(CertificateFields&))
{
  // Name and key stay those of the standard root, so the standard intermediate's signature still
  // verifies and only the changed field can fail.
  CertificateFields fields{"Test Root", 0};
  change(fields);
  return TestCertificates::Make(fields);
}

} // namespace

const std::vector<TlsCause>& TlsCauses()
{
  static const std::vector<TlsCause> causes = [] {
    const TestCertificates::Chain& chain = TestCertificates::Standard();
    const std::string& root = chain.m_root;
    const std::string& intermediate = chain.m_intermediate;
    // The exit status curl gives when it rejects the server's certificate.
    const int verify = 60;
    return std::vector<TlsCause>{
      {"an expired root", chain.Sent(), Root([](CertificateFields& f) { f.m_iFromDays = -30, f.m_iUntilDays = -1; }),
       false, "certificate has expired", false, verify},
      {"an expired server certificate",
       Server([](CertificateFields& f) { f.m_iFromDays = -30, f.m_iUntilDays = -1; }) + intermediate, root, false,
       "certificate has expired", false, verify},
      {"a server certificate not valid yet", Server([](CertificateFields& f) { f.m_iFromDays = 2; }) + intermediate,
       root, false, "certificate is not yet valid", false, verify},
      {"a certificate for another host",
       Server([](CertificateFields& f) { f.m_host = "other.invalid"; }) + intermediate, root, false,
       "no alternative certificate subject name matches target host name '127.0.0.1'", false, verify},
      {"a root the bundle lacks", chain.Sent(), TestCertificates::Make({"Another Root", 3}), false,
       "unable to get local issuer certificate", false, verify},
      {"a self-signed server certificate", Server([](CertificateFields& f) { f.m_issuerName.clear(); }), root, false,
       "self-signed certificate", false, verify},
      {"name constraints that leave the host out",
       chain.m_server +
         []
         {
           CertificateFields constrained{"Test Intermediate", 1, "Test Root", 0};
           constrained.m_nameConstraints = "permitted;IP:10.0.0.0/255.0.0.0,permitted;DNS:example.org";
           return TestCertificates::Make(constrained);
         }(),
       root, false, "permitted subtree violation", false, verify},
      {"a certificate for clients only",
       Server([](CertificateFields& f) { f.m_purpose = "clientAuth"; }) + intermediate, root, false,
       "unsuitable certificate purpose", false, verify},
      {"a root that allows no CA below it", chain.Sent(), Root([](CertificateFields& f) { f.m_iPathLength = 0; }),
       false, "path length constraint exceeded", false, verify},
      {"a server that wants a client certificate", chain.Sent(), root, true, "certificate required", true, 56},
    };
  }();
  return causes;
}

std::unique_ptr<TlsRelayServer> TlsCause::Serve(int backendPort, const std::string& bundleFile) const
{
  WriteFileBytes(bundleFile, m_bundle);
  return std::make_unique<TlsRelayServer>(m_chain, TestCertificates::Standard().m_serverKey, backendPort, false,
                                          m_bAsksClientCertificate);
}

int AskCurl(const std::string& bundle, const std::string& url, std::string& said)
{
  return AskCurlTrusting("--cacert '" + bundle + "'", url, said);
}

// The trust options go to the shell unquoted, so that one string can carry an option and its
// value.
int AskCurlTrusting(const std::string& trust, const std::string& url, std::string& said)
{
  said.clear();
  const std::string command =
    "curl -sS --noproxy '*' --max-time 30 " + trust + " -o /dev/null '" + url + "' </dev/null 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return -1;
  char buffer[4096];
  size_t count = 0;
  // Reading to the end lets curl finish writing before pclose waits for it.
  while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    said.append(buffer, count);
  const int status = ::pclose(pipe);
  // pclose gives a wait status, not an exit code: an exit with 60 returns 60, while death by a
  // signal, or the shell's 127 for a command not found, returns -1.
  return status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

} // namespace hc::test
