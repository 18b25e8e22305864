#include "TlsRelayServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// What an alert of the test's choosing is made with: the secret of the server's application traffic key, and
// the records its TLS library wrote under that key so far (its session tickets), whose count is the alert's
// sequence number.
struct ServerWriteKey
{
  std::vector<unsigned char> m_secret;
  uint64_t m_uRecordsWritten = 0;
  // The secret of the server's handshake traffic key, for an alert in the handshake.
  std::vector<unsigned char> m_handshakeSecret;
};

std::vector<unsigned char> SecretOf(const char* hex)
{
  std::vector<unsigned char> secret;
  for (; hex[0] != '\0' && hex[1] != '\0'; hex += 2)
    secret.push_back(static_cast<unsigned char>(std::strtoul(std::string(hex, 2).c_str(), nullptr, 16)));
  return secret;
}

// The library shows the secrets it makes only through its key log; a connection that will forge an alert
// keeps its server's traffic secrets from there. The log comes as the key is put in use, so the records
// counted from then on are those it made.
void KeepTheServerWriteSecret(const SSL* tls, const char* line)
{
  static const char kLabel[] = "SERVER_TRAFFIC_SECRET_0 ";
  static const char kHandshakeLabel[] = "SERVER_HANDSHAKE_TRAFFIC_SECRET ";
  auto* key = static_cast<ServerWriteKey*>(SSL_get_app_data(tls));
  const char* secret = std::strrchr(line, ' ');
  if (key == nullptr || secret == nullptr)
    return;
  if (std::strncmp(line, kHandshakeLabel, sizeof(kHandshakeLabel) - 1) == 0)
    key->m_handshakeSecret = SecretOf(secret + 1);
  if (std::strncmp(line, kLabel, sizeof(kLabel) - 1) != 0)
    return;
  key->m_secret = SecretOf(secret + 1);
  key->m_uRecordsWritten = 0;
}

// Every record the library writes passes here as its header goes out.
void CountTheRecordsWritten(int writes, int, int contentType, const void*, size_t, SSL*, void* argument)
{
  auto* key = static_cast<ServerWriteKey*>(argument);
  if (writes == 1 && contentType == SSL3_RT_HEADER && !key->m_secret.empty())
    ++key->m_uRecordsWritten;
}

// TLS 1.3's HKDF-Expand-Label with SHA-256, the hash of the one suite a forging connection allows.
bool ExpandLabel(const std::vector<unsigned char>& secret, const std::string& label, unsigned char* out, size_t length)
{
  const std::string fullLabel = "tls13 " + label;
  std::string info;
  info += static_cast<char>(length >> 8);
  info += static_cast<char>(length & 0xff);
  info += static_cast<char>(fullLabel.size());
  info += fullLabel;
  info += '\0'; // no context
  EVP_PKEY_CTX* kdf = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  size_t made = length;
  const bool ok = kdf != nullptr && EVP_PKEY_derive_init(kdf) == 1 &&
                  EVP_PKEY_CTX_set_hkdf_mode(kdf, EVP_PKEY_HKDEF_MODE_EXPAND_ONLY) == 1 &&
                  EVP_PKEY_CTX_set_hkdf_md(kdf, EVP_sha256()) == 1 &&
                  EVP_PKEY_CTX_set1_hkdf_key(kdf, secret.data(), int(secret.size())) == 1 &&
                  EVP_PKEY_CTX_add1_hkdf_info(kdf, reinterpret_cast<const unsigned char*>(info.data()),
                                              int(info.size())) == 1 &&
                  EVP_PKEY_derive(kdf, out, &made) == 1 && made == length;
  EVP_PKEY_CTX_free(kdf);
  return ok;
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
  if (ok)
    SSL_CTX_set_keylog_callback(context, &KeepTheServerWriteSecret);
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

// The name callback of a server whose names may not include the one the client gave: warns, where it is to,
// and goes on. Its TLS library writes that warning at once, before its hello, up to TLS 1.2; TLS 1.3 has no
// warnings to give, and it writes none.
int WarnOfTheName(SSL*, int* alert, void* warns)
{
  if (!static_cast<const std::atomic<bool>*>(warns)->load())
    return SSL_TLSEXT_ERR_OK;
  *alert = SSL_AD_UNRECOGNIZED_NAME;
  return SSL_TLSEXT_ERR_ALERT_WARNING;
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

// The library has no call to send an alert of one's choosing: the record it would write is made here, under
// the server's application traffic key at the next sequence number, and written past it. The library must
// write nothing after it, as its own next record would reuse that number.
void SendAnAlertOfOurOwn(int connection, const ServerWriteKey& key, int alert, bool warning)
{
  unsigned char aesKey[16];
  unsigned char nonce[12];
  if (key.m_secret.empty() || !ExpandLabel(key.m_secret, "key", aesKey, sizeof(aesKey)) ||
      !ExpandLabel(key.m_secret, "iv", nonce, sizeof(nonce)))
    return;
  for (int i = 0; i < 8; ++i)
    nonce[4 + i] ^= static_cast<unsigned char>(key.m_uRecordsWritten >> (56 - 8 * i));
  // The header, outer type "application data", covers the 3 bytes of the alert and its inner type, then
  // the tag.
  unsigned char record[5 + 3 + 16] = {0x17, 0x03, 0x03, 0x00, 3 + 16};
  const unsigned char inner[3] = {static_cast<unsigned char>(warning ? 1 : 2), static_cast<unsigned char>(alert),
                                  0x15};
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  int written = 0;
  const bool ok = cipher != nullptr && EVP_EncryptInit_ex(cipher, EVP_aes_128_gcm(), nullptr, aesKey, nonce) == 1 &&
                  EVP_EncryptUpdate(cipher, nullptr, &written, record, 5) == 1 &&
                  EVP_EncryptUpdate(cipher, record + 5, &written, inner, sizeof(inner)) == 1 && written == 3 &&
                  EVP_EncryptFinal_ex(cipher, record + 8, &written) == 1 &&
                  EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_GET_TAG, 16, record + 8) == 1;
  EVP_CIPHER_CTX_free(cipher);
  if (ok)
    (void)::send(connection, record, sizeof(record), MSG_NOSIGNAL);
}

// Reads one record of the client's whole: its header, and as many bytes as the header gives.
bool ReadRecord(int connection, std::string& record)
{
  unsigned char header[5];
  if (::recv(connection, header, sizeof(header), MSG_WAITALL) != ssize_t(sizeof(header)))
    return false;
  const size_t length = (size_t(header[3]) << 8) | header[4];
  std::string body(length, '\0');
  if (length > 0 && ::recv(connection, &body[0], length, MSG_WAITALL) != ssize_t(length))
    return false;
  record.assign(reinterpret_cast<const char*>(header), sizeof(header));
  record += body;
  return true;
}

// The server's handshake up to its first flight, which reaches the client only in part: its hello (and the
// plain record that may follow it for middleboxes), and its first record under the handshake key, its
// encrypted extensions. In place of
// the rest (its certificate and its Finished) comes the alert of our own, under that key at the next sequence
// number: the client has not ended its handshake as it reads it.
void AlertInTheHandshake(SSL* tls, int connection, const ServerWriteKey& key, int alert, bool warning)
{
  std::string hello;
  if (!ReadRecord(connection, hello))
    return;
  BIO* in = BIO_new(BIO_s_mem());
  BIO* out = BIO_new(BIO_s_mem());
  BIO_write(in, hello.data(), int(hello.size()));
  BIO_set_mem_eof_return(in, -1);
  SSL_set_bio(tls, in, out);
  // The flight is written whole before the library waits for the client's Finished, which never comes here.
  (void)SSL_accept(tls);
  char* flight = nullptr;
  const size_t size = size_t(BIO_get_mem_data(out, &flight));
  size_t sent = 0;
  for (bool encrypted = false; !encrypted && sent + 5 <= size;)
  {
    encrypted = flight[sent] == SSL3_RT_APPLICATION_DATA;
    sent += 5 + ((size_t(static_cast<unsigned char>(flight[sent + 3])) << 8) |
                 static_cast<unsigned char>(flight[sent + 4]));
  }
  (void)::send(connection, flight, std::min(sent, size), MSG_NOSIGNAL);
  ServerWriteKey handshake;
  handshake.m_secret = key.m_handshakeSecret;
  handshake.m_uRecordsWritten = 1;
  SendAnAlertOfOurOwn(connection, handshake, alert, warning);
}

} // namespace

TlsRelayServer::TlsRelayServer(const std::string& chainPem, const std::string& keyPem, int backendPort, bool offerHttp2,
                               bool askClientCertificate)
  : m_pContext(MakeContext(chainPem, keyPem, offerHttp2, askClientCertificate))
  , m_iBackendPort(backendPort)
  , m_bAsksForACertificate(askClientCertificate)
{
  if (m_pContext == nullptr)
    return;
  auto* context = static_cast<SSL_CTX*>(m_pContext);
  SSL_CTX_set_tlsext_servername_callback(context, &WarnOfTheName);
  SSL_CTX_set_tlsext_servername_arg(context, &m_bWarnsBeforeItsHello);
  m_listener.Start([this](int connection) { Relay(connection); });
}

TlsRelayServer::~TlsRelayServer()
{
  m_listener.Stop();
  SSL_CTX_free(static_cast<SSL_CTX*>(m_pContext));
}

void TlsRelayServer::SetAlertOfOurOwn(int alert, bool warning)
{
  m_bThatAlertWarns.store(warning);
  m_iAlertInsteadOfTheAnswer.store(alert);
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
  const int alertOfOurOwn = m_iAlertInsteadOfTheAnswer.load();
  const bool thatAlertWarns = m_bThatAlertWarns.load();
  ServerWriteKey serverWriteKey;
  if (alertOfOurOwn >= 0)
  {
    // TLS 1.3 and one suite, so that the alert is made the way the library makes its records, with its key.
    SSL_set_min_proto_version(tls, TLS1_3_VERSION);
    SSL_set_ciphersuites(tls, "TLS_AES_128_GCM_SHA256");
    SSL_set_app_data(tls, &serverWriteKey);
    SSL_set_msg_callback(tls, &CountTheRecordsWritten);
    SSL_set_msg_callback_arg(tls, &serverWriteKey);
  }
  const bool renegotiates =
    then == OnceTheAnswerBegan::FailARenegotiation || then == OnceTheAnswerBegan::FailARenegotiationInsteadOfTheAnswer;
  // The certificate is asked for, and the handshake goes on without it: the alert of our own refuses it.
  if (alertOfOurOwn >= 0 && m_bAsksForACertificate)
    SSL_set_verify(tls, SSL_VERIFY_PEER, nullptr);
  if (renegotiates || m_bTls12AtMost.load() || m_bWarnsBeforeItsHello.load())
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
  if (alertOfOurOwn >= 0 && m_bAlertInTheHandshake.load())
  {
    AlertInTheHandshake(tls, connection, serverWriteKey, alertOfOurOwn, thatAlertWarns);
    DrainUntilTheClientGoes(connection, m_listener.GetStopFd());
    SSL_free(tls);
    ERR_clear_error();
    return;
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
  if (backend >= 0 && alertOfOurOwn >= 0 && m_bAsksForACertificate)
  {
    ++m_iHandshakes;
    const int now = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &now, sizeof(now));
    SendAnAlertOfOurOwn(connection, serverWriteKey, alertOfOurOwn, thatAlertWarns);
    DrainUntilTheClientGoes(connection, m_listener.GetStopFd());
    // Its close would follow the alert under the sequence number the alert took.
    SSL_set_quiet_shutdown(tls, 1);
    ::close(backend);
  }
  else if (backend >= 0 && (m_bAlertsAfterTheHead.load() || m_bResetsAfterTheHead.load()))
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
    if (m_bAlertsAfterTheHead.load() && alertOfOurOwn >= 0)
      SendAnAlertOfOurOwn(connection, serverWriteKey, alertOfOurOwn, thatAlertWarns);
    else if (m_bAlertsAfterTheHead.load())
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
      if (open && waits[1].revents != 0 && alertOfOurOwn >= 0)
      {
        // The library wrote its session tickets whole as its handshake ended, and nothing since. The alert
        // leaves at once, not held back behind tickets the client has not acknowledged yet.
        const int now = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &now, sizeof(now));
        SendAnAlertOfOurOwn(connection, serverWriteKey, alertOfOurOwn, thatAlertWarns);
        DrainUntilTheClientGoes(connection, m_listener.GetStopFd());
        // Its close would follow the alert under the sequence number the alert took.
        SSL_set_quiet_shutdown(tls, 1);
        open = false;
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
