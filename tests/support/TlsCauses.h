#pragma once

#include "TlsRelayServer.h"

#include <memory>
#include <string>
#include <vector>

namespace hc::test {

// Why a secure connection to a server cannot be made, each cause as the TLS library words it and as
// `curl --cacert` meets it on the same server: one table for every exchange that says why.
struct TlsCause
{
  const char* m_name;
  std::string m_chain;  // what the server sends, its own certificate first
  std::string m_bundle; // the certificates trusted (SSL_CERT_FILE, curl's --cacert)
  bool m_bAsksClientCertificate; // the server refuses, in TLS 1.3, a client without a certificate
  const char* m_cause;  // the TLS library's words (curl says them too)
  bool m_bAlert;        // the server refused the secure connection with an alert of that name; otherwise
                        // this end refused the server's certificate
  int m_iCurlExit;      // curl's exit status

  // A server that meets the cause, relaying to the backend, with the bundle written to the file named.
  std::unique_ptr<TlsRelayServer> Serve(int backendPort, const std::string& bundleFile) const;
};

// The table, made once; every server's key is TestCertificates::Standard().m_serverKey.
const std::vector<TlsCause>& TlsCauses();

// curl asked for the address, trusting the bundle: its exit status and what it said, or -1 when curl
// cannot be run here.
int AskCurl(const std::string& bundle, const std::string& url, std::string& said);
// The same, with curl's options that say what it trusts ("--capath DIR"), and the environment's variables.
int AskCurlTrusting(const std::string& trust, const std::string& url, std::string& said);

} // namespace hc::test
