#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>

namespace Platform {

class TrustedCertificates;

// The TLS of one exchange, the same for every connection it makes, the server's and an https proxy's:
// - peer and host name verification on, key exchange on elliptic curves only (TlsRule);
// - the certificates trusted are the system's, or those SSL_CERT_FILE and SSL_CERT_DIR name, read once for
//   the exchange by its owner (TrustedCertificates) and shared ready by every connection, so libcurl never
//   opens a name that could block it;
// - what the TLS library says when a connection fails, in its own words: the fatal alert the other end
//   sent (a server that refuses the secure session, wanting a client certificate, say), whether it came
//   once the other end had ended its handshake, and why a certificate was refused (the result of its
//   verification);
// - a write that the other end's reset refused, once a connection's handshake is done, waits once, so that
//   the alert the other end sent before its reset is read rather than lost under the failed write;
// - before such a connection writes into its socket, its owner is told (SetBeforeWrite).
class TransferTls
{
public:
  TransferTls();
  ~TransferTls();
  TransferTls(const TransferTls&) = delete;
  TransferTls& operator=(const TransferTls&) = delete;

  // Sets the handle's TLS options; every connection it makes then comes to this object for its set-up.
  void Configure(CURL* easy);

  // True when SSL_CERT_FILE names certificates and the exchange has not been handed them yet.
  bool NeedsCertificates() const { return m_bNamedCertificates && !m_bCertificatesTaken; }
  // The certificates of the exchange; null: no TLS connection is trusted.
  void TakeCertificates(std::shared_ptr<const TrustedCertificates> certificates);

  // Called on the thread that runs the exchange's connections each time one of them, its handshake done, is
  // about to write into its socket (the request, or the TLS library's own alert or close): its owner can
  // count what the other end acknowledged before this end adds to it. Empty: none. Its owner empties it
  // before it goes, as a connection may outlive the exchange.
  void SetBeforeWrite(std::function<void()> beforeWrite);

  // A new round: what earlier connections said is forgotten.
  void StartRound();
  // The description of the fatal alert the other end of a connection of this round sent ("certificate
  // required"); empty when none came.
  std::string GetAlert() const;
  // True when that alert came once the other end had ended its handshake: its TLS had taken the
  // connection, and what this end wrote into it after the handshake was read by the other end.
  bool IsAlertAfterHandshake() const;
  // Why the TLS library refused the certificate of the server (or, with proxy, of the https proxy) in a
  // round that ended with result; empty when it refused none.
  static std::string GetRefusedCertificate(CURL* easy, bool proxy, CURLcode result, const std::string& words);
  // Why the TLS library could not read a record of a connection, from libcurl's words for a failed read
  // ("decryption failed or bad record mac", "wrong version number"); empty when the words tell of no
  // such failure (the connection under it broke off, say).
  static std::string RecordFailure(const std::string& words);

  // What the TLS library told of the exchange's connections as they ran.
  struct Alerts;

private:
  static CURLcode OnContext(CURL* easy, void* sslContext, void* self);

  // Shared with the contexts of the connections, which may outlive a round.
  std::shared_ptr<Alerts> m_pAlerts;
  // Each connection holds its own reference to the store; this one keeps it for the connections to come.
  std::shared_ptr<const TrustedCertificates> m_pCertificates;
  bool m_bNamedCertificates = false;
  bool m_bCertificatesTaken = false;
};

} // namespace Platform
