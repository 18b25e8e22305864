#pragma once

#include "Platform/RequestReach.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace Platform {

class TrustedCertificates;

// The TLS of one exchange, the same for every connection it makes, the server's and an https proxy's:
// - peer and host name verification on, key exchange on elliptic curves only (TlsRule);
// - the certificates trusted are the system's, or those SSL_CERT_FILE and SSL_CERT_DIR name, read once for
//   the exchange by its owner (TrustedCertificates) and shared ready by every connection, so libcurl never
//   opens a name that could block it;
// - what the TLS library says when a connection fails, through its public callbacks on the contexts
//   libcurl hands over: the alert with which the other end ended a connection (a server that refuses the
//   secure session, wanting a client certificate, say), its level, whether it came once this end, and once
//   the other end, had ended its handshake, and whether that handshake asked for a certificate; the alerts
//   this end wrote, and why it wrote a fatal one (a record it could not read); whether a handshake heard its
//   other end at all; and why a certificate was refused (the result of its verification). An alert is told
//   only once the library read it: one that came before the other end's reset is read when libcurl reads
//   before it writes again, or as it closes the connection.
class TransferTls
{
public:
  TransferTls();
  ~TransferTls();
  TransferTls(const TransferTls&) = delete;
  TransferTls& operator=(const TransferTls&) = delete;

  // Sets the handle's TLS options; every connection it makes then comes to this object for its set-up.
  void Configure(CURL* easy);

  // True when SSL_CERT_FILE or SSL_CERT_DIR names certificates and the exchange has not been handed them yet.
  bool NeedsCertificates() const { return m_bNamedCertificates && !m_bCertificatesTaken; }
  // The certificates of the exchange; null: no TLS connection is trusted.
  void TakeCertificates(std::shared_ptr<const TrustedCertificates> certificates);

  // A new round: what earlier connections said is forgotten.
  void StartRound();
  // The description of the alert with which the other end of a connection of this round ended it
  // ("certificate required"): one the TLS library ended the connection on (a fatal one; once the server's
  // hello chose TLS 1.3, any but "close notify" and "user canceled", at either level); empty when none came.
  std::string GetAlert() const;
  // What that alert shows of the request, answerCame when a byte of an answer had come:
  // - RefusedHandshake: it refused the connection's handshake, for certain, so no request reached the other
  //   end's HTTP. It came before this end had ended its own handshake; or, in TLS 1.3, it refuses a
  //   certificate (none, as this end has none to send) that the other end asked for in its handshake, and
  //   nothing showed that the other end had ended its handshake (a session ticket, a request for a
  //   certificate or a new key after this end's handshake, a byte of an answer).
  // - Alert: any other fatal alert. Once the other end sent its Finished, the parameters were agreed, and an
  //   alert it sends then, whatever its name, shows nothing of what it read; but its TLS reads nothing after
  //   it, as TLS requires of a fatal alert.
  // - None: no alert, or one at warning level. A TLS 1.3 server that sends one is outside TLS's rules
  //   already, and nothing can be taken on trust of what it read or will read.
  ServerAlert JudgeAlert(bool answerCame) const;
  // True when that alert came before this end had ended its own handshake: no secure connection was made, and
  // nothing of a request had gone into one, whatever the alert's level.
  bool EndedTheHandshake() const;
  // Why the TLS library refused the certificate of the server (or, with proxy, of the https proxy) in a
  // round that ended with result; empty when it refused none.
  static std::string GetRefusedCertificate(CURL* easy, bool proxy, CURLcode result, const std::string& words);
  // The alerts this end wrote in the round, its close's included.
  int GetWrittenAlerts() const;
  // Why this end's TLS ended a connection of the round with a fatal alert, in the TLS library's words
  // ("decryption failed or bad record mac", "wrong version number", "unsupported protocol"), or the
  // alert's name; empty when it wrote none.
  std::string GetOwnFailure() const;
  // Whether a handshake heard the other end's hello since the round began or ListenAnew was called: without
  // it the connection under the handshake ended, or spoke no TLS, before any secure connection came.
  bool HasHeardPeer() const;
  void ListenAnew();

  // What the TLS library told of the exchange's connections as they ran.
  struct Alerts;

private:
  static std::string NameOf(int alert);
  static CURLcode OnContext(CURL* easy, void* sslContext, void* self);

  // Shared with the contexts of the connections, which may outlive a round.
  std::shared_ptr<Alerts> m_pAlerts;
  // Each connection holds its own reference to the store; this one keeps it for the connections to come.
  std::shared_ptr<const TrustedCertificates> m_pCertificates;
  bool m_bNamedCertificates = false;
  bool m_bCertificatesTaken = false;
};

} // namespace Platform
