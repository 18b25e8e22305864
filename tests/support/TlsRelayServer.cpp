#include "TlsRelayServer.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

namespace hc::test {
namespace {

int NoPassPhrase(char*, int, int, void*)
{
  return -1;
}

int PickHttp2(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in, unsigned int inLength,
              void*)
{
  static const unsigned char kHttp2[] = {2, 'h', '2'};
  unsigned char* chosen = nullptr;
  if (SSL_select_next_proto(&chosen, outLength, kHttp2, sizeof(kHttp2), in, inLength) != OPENSSL_NPN_NEGOTIATED)
    return SSL_TLSEXT_ERR_NOACK;
  *out = chosen;
  return SSL_TLSEXT_ERR_OK;
}

SSL_CTX* MakeContext(const std::string& chainPem, const std::string& keyPem, bool offerHttp2, bool askClientCertificate)
{
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  BIO* chain = BIO_new_mem_buf(chainPem.data(), int(chainPem.size()));
  bool ok = context != nullptr && chain != nullptr;
  for (int i = 0; ok; ++i)
  {
    X509* certificate = PEM_read_bio_X509(chain, nullptr, &NoPassPhrase, nullptr);
    if (certificate == nullptr)
      break;
    ok =
      i == 0 ? SSL_CTX_use_certificate(context, certificate) == 1 : SSL_CTX_add0_chain_cert(context, certificate) == 1;
    if (i == 0 || !ok)
      X509_free(certificate);
  }
  ERR_clear_error();
  BIO_free(chain);
  BIO* keyBio = BIO_new_mem_buf(keyPem.data(), int(keyPem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, &NoPassPhrase, nullptr);
  BIO_free(keyBio);
  ok = ok && key != nullptr && SSL_CTX_use_PrivateKey(context, key) == 1;
  EVP_PKEY_free(key);
  if (ok && offerHttp2)
    SSL_CTX_set_alpn_select_cb(context, &PickHttp2, nullptr);
  if (ok && askClientCertificate)
  {
    SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  if (!ok && context != nullptr)
  {
    SSL_CTX_free(context);
    context = nullptr;
  }
  return context;
}

// What the client still sends is read and dropped until it goes (or the patience runs out), as a close
// with unread bytes would reset the connection, and the client might lose what it was last sent.
void DrainUntilTheClientGoes(int connection, int stopFd)
{
  char buffer[16384];
  for (;;)
  {
    pollfd waits[2] = {{connection, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(waits, 2, 5000) <= 0 || waits[1].revents != 0 || ::recv(connection, buffer, sizeof(buffer), 0) <= 0)
      break;
  }
}

// The server's own TLS library is handed an application data record that no key made, in place of the
// client's next: its read fails, and it ends the connection with the fatal alert "bad record mac",
// written (under the session's keys) to the client.
void SendBadRecordMac(SSL* tls)
{
  BIO* forged = BIO_new(BIO_s_mem());
  unsigned char record[5 + 32] = {0x17, 0x03, 0x03, 0x00, 0x20};
  for (size_t i = 5; i < sizeof(record); ++i)
    record[i] = static_cast<unsigned char>(i);
  BIO_write(forged, record, int(sizeof(record)));
  SSL_set0_rbio(tls, forged);
  char byte = 0;
  (void)SSL_read(tls, &byte, 1);
}

// Asks the client for a certificate it does not have: over TLS 1.2 in a renegotiation, which fails in this
// server's own library (no session id context is set) with the alert "internal error"; over TLS 1.3 once the
// handshake ended, which its library ends with the alert "certificate required" when none comes. The client's
// answer is read here: the failure, and the alert, come as it is read.
void AskForACertificate(SSL* tls, bool renegotiate)
{
  SSL_set_verify(tls, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  if (renegotiate)
    SSL_renegotiate(tls);
  else
    SSL_verify_client_post_handshake(tls);
  SSL_do_handshake(tls);
  char buffer[16384];
  for (int read = 0; read < 50 && SSL_read(tls, buffer, sizeof(buffer)) > 0; ++read)
  {
  }
}

// An application data record of the version in use, whose bytes decrypt to nothing, written past the
// server's TLS library.
void SendARecordNoKeyMade(int connection)
{
  unsigned char record[5 + 32] = {0x17, 0x03, 0x03, 0x00, 0x20};
  for (size_t i = 5; i < sizeof(record); ++i)
    record[i] = static_cast<unsigned char>(i - 4);
  (void)::send(connection, record, sizeof(record), MSG_NOSIGNAL);
}

} // namespace

TlsRelayServer::TlsRelayServer(const std::string& chainPem, const std::string& keyPem, int backendPort, bool offerHttp2,
                               bool askClientCertificate)
  : m_pContext(MakeContext(chainPem, keyPem, offerHttp2, askClientCertificate))
  , m_iBackendPort(backendPort)
{
  if (m_pContext != nullptr)
    m_listener.Start([this](int connection) { Relay(connection); });
}

TlsRelayServer::~TlsRelayServer()
{
  m_listener.Stop();
  SSL_CTX_free(static_cast<SSL_CTX*>(m_pContext));
}

void TlsRelayServer::SetAlertsAfterTheHead(bool holds)
{
  m_bAlertsAfterTheHead.store(true);
  m_bHoldsAfterTheAlert.store(holds);
  if (holds)
    m_listener.SetReceiveBytes(4096);
}

std::string TlsRelayServer::GetBaseURL() const
{
  return "https://127.0.0.1:" + std::to_string(GetPort());
}

void TlsRelayServer::Relay(int connection)
{
  // A client that goes silent in its handshake holds the server no longer than this.
  const timeval patience = {5, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
  SSL* tls = SSL_new(static_cast<SSL_CTX*>(m_pContext));
  SSL_set_fd(tls, connection);
  const OnceTheAnswerBegan then = m_then.load();
  const bool renegotiates =
    then == OnceTheAnswerBegan::FailARenegotiation || then == OnceTheAnswerBegan::FailARenegotiationInsteadOfTheAnswer;
  if (renegotiates || m_bTls12AtMost.load())
    SSL_set_max_proto_version(tls, TLS1_2_VERSION);
  if (m_bNoSessionTickets.load())
    SSL_set_num_tickets(tls, 0);
  if (m_bOnlyTls10.load())
  {
    SSL_set_security_level(tls, 0);
    SSL_set_min_proto_version(tls, TLS1_VERSION);
    SSL_set_max_proto_version(tls, TLS1_VERSION);
    SSL_set_cipher_list(tls, "DEFAULT:@SECLEVEL=0");
  }
  std::string answer;
  bool resets = false;
  bool closes = false;
  {
    std::lock_guard<std::mutex> guard(m_answerLock);
    answer = m_answerAfterTheHead;
    resets = m_bResetsAfterTheAnswer;
    closes = m_bClosesAfterTheAnswer;
  }
  if (!answer.empty())
  {
    if (SSL_accept(tls) == 1)
    {
      ++m_iHandshakes;
      // The answer leaves at once, not held back behind a session ticket the client has not acknowledged
      // yet, where a reset would drop it.
      const int now = 1;
      ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &now, sizeof(now));
      char head[16384];
      (void)SSL_read(tls, head, sizeof(head));
      // Meanwhile the client writes what its socket takes of the rest.
      pollfd stop = {m_listener.GetStopFd(), POLLIN, 0};
      (void)::poll(&stop, 1, 300);
      (void)SSL_write(tls, answer.data(), int(answer.size()));
      if (resets)
      {
        const linger atOnce = {1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &atOnce, sizeof(atOnce));
      }
      else
      {
        if (closes)
        {
          SSL_shutdown(tls);
          ::shutdown(connection, SHUT_WR);
        }
        pollfd waits[2] = {{connection, POLLRDHUP, 0}, {m_listener.GetStopFd(), POLLIN, 0}};
        (void)::poll(waits, 2, 20000);
      }
    }
    SSL_free(tls);
    ERR_clear_error();
    return;
  }
  const int backend = SSL_accept(tls) == 1 ? LoopbackListener::ConnectTo(m_iBackendPort) : -1;
  if (backend >= 0 && (m_bAlertsAfterTheHead.load() || m_bResetsAfterTheHead.load()))
  {
    ++m_iHandshakes;
    // The alert leaves at once, not held back behind data in flight (a session ticket the client has not
    // acknowledged yet), where the reset would drop it.
    const int now = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &now, sizeof(now));
    char head[16384];
    (void)SSL_read(tls, head, sizeof(head));
    if (m_bHoldsAfterTheAlert.load())
    {
      pollfd stop = {m_listener.GetStopFd(), POLLIN, 0};
      (void)::poll(&stop, 1, 300);
    }
    if (m_bAlertsAfterTheHead.load())
      SendBadRecordMac(tls);
    if (m_bHoldsAfterTheAlert.load())
    {
      pollfd waits[2] = {{connection, POLLRDHUP, 0}, {m_listener.GetStopFd(), POLLIN, 0}};
      (void)::poll(waits, 2, 20000);
    }
    ::close(backend);
  }
  else if (backend >= 0)
  {
    ++m_iHandshakes;
    char buffer[16384];
    for (bool open = true; open;)
    {
      pollfd waits[3] = {{connection, POLLIN, 0}, {backend, POLLIN, 0}, {m_listener.GetStopFd(), POLLIN, 0}};
      if (SSL_pending(tls) == 0 && (::poll(waits, 3, -1) < 0 || waits[2].revents != 0))
        break;
      if (SSL_pending(tls) > 0 || waits[0].revents != 0)
      {
        const int count = SSL_read(tls, buffer, sizeof(buffer));
        open = count > 0 && ::send(backend, buffer, size_t(count), MSG_NOSIGNAL) == count;
      }
      if (open && waits[1].revents != 0 && then == OnceTheAnswerBegan::AlertInsteadOfTheAnswer)
      {
        SendBadRecordMac(tls);
        DrainUntilTheClientGoes(connection, m_listener.GetStopFd());
        open = false;
      }
      if (open && waits[1].revents != 0 && then == OnceTheAnswerBegan::RecordNoKeyMadeInsteadOfTheAnswer)
      {
        SendARecordNoKeyMade(connection);
        DrainUntilTheClientGoes(connection, m_listener.GetStopFd());
        open = false;
      }
      if (open && waits[1].revents != 0 && then == OnceTheAnswerBegan::FailARenegotiationInsteadOfTheAnswer)
      {
        AskForACertificate(tls, true);
        open = false;
      }
      if (open && waits[1].revents != 0 && then == OnceTheAnswerBegan::AskACertificateInsteadOfTheAnswer)
      {
        AskForACertificate(tls, false);
        open = false;
      }
      if (open && waits[1].revents != 0)
      {
        const ssize_t count = ::recv(backend, buffer, sizeof(buffer), 0);
        open = count > 0 && SSL_write(tls, buffer, int(count)) == count;
        if (open && then == OnceTheAnswerBegan::SendARecordNoKeyMade)
        {
          SendARecordNoKeyMade(connection);
          open = false;
        }
        if (open && then == OnceTheAnswerBegan::FailARenegotiation)
        {
          AskForACertificate(tls, true);
          open = false;
        }
      }
    }
    if (m_bResetsWhenTheBackendEnds.load())
    {
      // What was relayed leaves before the reset, which would drop it where the system still held it back
      // for a small write's sake.
      const int push = 1;
      ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &push, sizeof(push));
      const linger now = {1, 0};
      ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
    }
    else
    {
      SSL_shutdown(tls);
    }
    ::close(backend);
  }
  else if (!m_bClosesAtOnce.load())
  {
    DrainUntilTheClientGoes(connection, m_listener.GetStopFd());
  }
  SSL_free(tls);
  ERR_clear_error();
}

void TlsRelayServer::SetAnswersAfterTheHead(const std::string& answer, bool reset, bool close)
{
  std::lock_guard<std::mutex> guard(m_answerLock);
  m_answerAfterTheHead = answer;
  m_bResetsAfterTheAnswer = reset;
  m_bClosesAfterTheAnswer = close;
  m_listener.SetReceiveBytes(4096);
}

} // namespace hc::test
