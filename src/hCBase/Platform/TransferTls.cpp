#include "Platform/TransferTls.h"

#include "Platform/CurlLibrary.h"
#include "Platform/TlsRule.h"
#include "Platform/TrustedCertificates.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>

namespace Platform {

// The alert that ended a connection, the other end's, last, as the TLS library numbers it, and whether the
// other end had ended its handshake by then; written and read on the thread that runs the exchange's
// connections.
struct TransferTls::Alerts
{
  int iAlert = -1;
  // It came at warning level, which only TLS 1.3 ends a connection on.
  bool bAlertWarned = false;
  bool bAlertAfterHandshake = false;
  // Whether this end had ended its own handshake on that connection when the alert came, and whether the
  // other end's handshake had asked this end for a certificate.
  bool bAlertAfterOwnHandshake = false;
  bool bAlertAfterCertificateAsked = false;
  // The connection whose other end ended its handshake last, the one whose handshake this end ended last,
  // and the one whose other end asked for a certificate in its handshake last: a connection kept for a later
  // round keeps them.
  const SSL* pHandshakeEnded = nullptr;
  const SSL* pOwnHandshakeEnded = nullptr;
  const SSL* pCertificateAsked = nullptr;
  // Alerts this end wrote in the round (a close's too), and why it wrote its latest fatal one, in the TLS
  // library's words ("decryption failed or bad record mac"), or the alert's number without them.
  int iWritten = 0;
  int iOwnAlert = -1;
  std::string ownReason;
  // Whether the other end's hello came to a handshake since the exchange last listened anew.
  bool bPeerHeard = false;
};

namespace {

// The TLS library's functions that tell what happened to a connection, found among libcurl's dependencies
// so that they are the very library whose contexts libcurl hands over. None is needed for a connection to
// work: without them a failure is told in libcurl's words alone.
struct Telling
{
  decltype(&CRYPTO_get_ex_new_index) NewIndex = nullptr;
  decltype(&SSL_CTX_set_ex_data) SetData = nullptr;
  decltype(&SSL_CTX_get_ex_data) GetData = nullptr;
  decltype(&SSL_get_SSL_CTX) ContextOf = nullptr;
  decltype(&SSL_CTX_set_info_callback) SetInfoCallback = nullptr;
  decltype(&SSL_get_state) StateOf = nullptr;
  decltype(&SSL_version) VersionOf = nullptr;
  decltype(&SSL_get_ssl_method) MethodOf = nullptr;
  decltype(&TLS_client_method) AnyVersionClient = nullptr;
  decltype(&TLS_method) AnyVersion = nullptr;
  decltype(&SSL_renegotiate_pending) Renegotiating = nullptr;
  decltype(&X509_verify_cert_error_string) VerifyText = nullptr;
  decltype(&ERR_peek_error) PeekError = nullptr;
  decltype(&ERR_reason_error_string) ReasonText = nullptr;
  int iIndex = -1;
};

template <class Function>
void Find(const CurlLibrary& curl, const char* name, Function& function)
{
  function = reinterpret_cast<Function>(curl.FindSymbol(name));
}

void FreeAlerts(void*, void* data, CRYPTO_EX_DATA*, int, long, void*);
const Telling& GetTelling()
{
  static std::once_flag once;
  static Telling telling;
  std::call_once(once, [] {
    const CurlLibrary& curl = CurlLibrary::Loaded();
    if (!curl.HasOpenSslBackend())
      return;
    Find(curl, "CRYPTO_get_ex_new_index", telling.NewIndex);
    Find(curl, "SSL_CTX_set_ex_data", telling.SetData);
    Find(curl, "SSL_CTX_get_ex_data", telling.GetData);
    Find(curl, "SSL_get_SSL_CTX", telling.ContextOf);
    Find(curl, "SSL_CTX_set_info_callback", telling.SetInfoCallback);
    Find(curl, "SSL_get_state", telling.StateOf);
    Find(curl, "SSL_version", telling.VersionOf);
    Find(curl, "SSL_get_ssl_method", telling.MethodOf);
    Find(curl, "TLS_client_method", telling.AnyVersionClient);
    Find(curl, "TLS_method", telling.AnyVersion);
    Find(curl, "SSL_renegotiate_pending", telling.Renegotiating);
    Find(curl, "X509_verify_cert_error_string", telling.VerifyText);
    Find(curl, "ERR_peek_error", telling.PeekError);
    Find(curl, "ERR_reason_error_string", telling.ReasonText);
    if (telling.NewIndex != nullptr)
      telling.iIndex = telling.NewIndex(CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr, nullptr, nullptr, &FreeAlerts);
  });
  return telling;
}

using SharedAlerts = std::shared_ptr<TransferTls::Alerts>;

// A context's reference to the exchange's alerts goes with the context.
void FreeAlerts(void*, void* data, CRYPTO_EX_DATA*, int, long, void*)
{
  delete static_cast<SharedAlerts*>(data);
}

// Whether a connection speaks TLS 1.3, as the TLS library decides it for an alert it reads: only once the
// server's hello chose that version, which puts the version's own method in place of the one that takes any.
// Before the hello, the connection's version is the highest this end offers, which nobody chose yet.
bool SpeaksTls13(const Telling& telling, const SSL* ssl)
{
  if (telling.VersionOf == nullptr || telling.MethodOf == nullptr)
    return false;
  const SSL_METHOD* method = telling.MethodOf(ssl);
  if (method == nullptr || (telling.AnyVersionClient != nullptr && method == telling.AnyVersionClient()) ||
      (telling.AnyVersion != nullptr && method == telling.AnyVersion()))
    return false;
  const int version = telling.VersionOf(ssl);
  return version >= TLS1_3_VERSION && version != TLS_ANY_VERSION;
}

// Whether the other end has ended its handshake, as this end can know it: up to TLS 1.2 the server's
// Finished comes before this end's handshake is done; in TLS 1.3 this end is done once it has sent its own
// Finished, which the server may still refuse (wanting a client certificate, say), and only what the server
// sends after taking it shows that it did: its session tickets, or, once this end's handshake ended
// (ownEnded), a request for a certificate or a new key, which no handshake of TLS 1.3 sends before.
bool PeerEndedHandshake(const Telling& telling, const SSL* ssl, int where, bool ownEnded)
{
  if (telling.StateOf == nullptr)
    return false;
  if ((where & SSL_CB_HANDSHAKE_DONE) != 0 && telling.VersionOf != nullptr)
    return !SpeaksTls13(telling, ssl);
  if ((where & SSL_CB_LOOP) == 0)
    return false;
  const OSSL_HANDSHAKE_STATE state = telling.StateOf(ssl);
  return state == TLS_ST_CR_SESSION_TICKET ||
         (ownEnded && (state == TLS_ST_CR_CERT_REQ || state == TLS_ST_CR_KEY_UPDATE));
}

// Why this end's TLS is about to fail the connection, as it writes its alert: the library has put the
// reason on the thread's error queue just before, where libcurl takes it from only later.
std::string OwnReason(const Telling& telling)
{
  if (telling.PeekError == nullptr || telling.ReasonText == nullptr)
    return std::string();
  const unsigned long error = telling.PeekError();
  const char* reason = error != 0 ? telling.ReasonText(error) : nullptr;
  return reason != nullptr ? reason : std::string();
}

// Whether an alert read ends the connection, by the TLS library's own rule: in TLS 1.3 every alert but "user
// canceled" and "close notify", whatever level the other end gave it; before, and up to TLS 1.2, a fatal one
// but "close notify". A warning the library goes past ends nothing, and is nothing to tell.
bool EndsTheConnection(const Telling& telling, const SSL* ssl, int value)
{
  const int level = value >> 8;
  const int alert = value & 0xFF;
  const bool tls13 = SpeaksTls13(telling, ssl);
  if (tls13 && alert == TLS1_AD_USER_CANCELLED)
    return false;
  if (alert == SSL3_AD_CLOSE_NOTIFY && (tls13 || level == SSL3_AL_WARNING))
    return false;
  return level == SSL3_AL_FATAL || tls13;
}

void OnInfo(const SSL* ssl, int where, int value)
{
  const Telling& telling = GetTelling();
  auto* alerts = static_cast<SharedAlerts*>(telling.GetData(telling.ContextOf(ssl), telling.iIndex));
  if (alerts == nullptr)
    return;
  TransferTls::Alerts& told = **alerts;
  const bool loop = (where & SSL_CB_LOOP) != 0 && telling.StateOf != nullptr;
  // A new connection's hello (at an address a closed one may have had) starts again; a renegotiation's does
  // not: its connection stood.
  const bool renegotiating = telling.Renegotiating != nullptr && telling.Renegotiating(ssl) != 0;
  if (loop && telling.StateOf(ssl) == TLS_ST_CW_CLNT_HELLO && !renegotiating)
  {
    if (told.pHandshakeEnded == ssl)
      told.pHandshakeEnded = nullptr;
    if (told.pOwnHandshakeEnded == ssl)
      told.pOwnHandshakeEnded = nullptr;
    if (told.pCertificateAsked == ssl)
      told.pCertificateAsked = nullptr;
  }
  // A request for a certificate in the handshake, before this end's ended: this end answers it (with none)
  // after the other end's Finished, which the other end may then refuse.
  if (loop && telling.StateOf(ssl) == TLS_ST_CR_CERT_REQ && told.pOwnHandshakeEnded != ssl)
    told.pCertificateAsked = ssl;
  if ((where & SSL_CB_HANDSHAKE_DONE) != 0)
    told.pOwnHandshakeEnded = ssl;
  if (loop && telling.StateOf(ssl) == TLS_ST_CR_SRVR_HELLO)
    told.bPeerHeard = true;
  if (PeerEndedHandshake(telling, ssl, where, told.pOwnHandshakeEnded == ssl))
    told.pHandshakeEnded = ssl;
  if ((where & SSL_CB_WRITE_ALERT) == SSL_CB_WRITE_ALERT)
  {
    ++told.iWritten;
    if ((value >> 8) == SSL3_AL_FATAL)
    {
      told.iOwnAlert = value & 0xFF;
      told.ownReason = OwnReason(telling);
    }
    return;
  }
  // An alert read came from the other end.
  if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || !EndsTheConnection(telling, ssl, value))
    return;
  told.iAlert = value & 0xFF;
  told.bAlertWarned = (value >> 8) != SSL3_AL_FATAL;
  told.bAlertAfterHandshake = told.pHandshakeEnded == ssl;
  told.bAlertAfterOwnHandshake = told.pOwnHandshakeEnded == ssl;
  told.bAlertAfterCertificateAsked = told.pCertificateAsked == ssl;
}

// The alerts with which a TLS server refuses a client's certificate, or its having none: in TLS 1.3 the only
// ones that can answer what this end sends after the server's Finished, where the server asked for a
// certificate in its handshake.
bool IsCertificateAlert(int alert)
{
  switch (alert)
  {
  case SSL3_AD_NO_CERTIFICATE:
  case SSL3_AD_BAD_CERTIFICATE:
  case SSL3_AD_UNSUPPORTED_CERTIFICATE:
  case SSL3_AD_CERTIFICATE_REVOKED:
  case SSL3_AD_CERTIFICATE_EXPIRED:
  case SSL3_AD_CERTIFICATE_UNKNOWN:
  case TLS1_AD_UNKNOWN_CA:
  case TLS13_AD_CERTIFICATE_REQUIRED:
    return true;
  default:
    return false;
  }
}

} // namespace

TransferTls::TransferTls()
  : m_pAlerts(std::make_shared<Alerts>())
{
}

TransferTls::~TransferTls() = default;

void TransferTls::Configure(CURL* easy)
{
  const CurlLibrary& curl = CurlLibrary::Loaded();
  curl.EasySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.EasySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl.EasySetopt(easy, CURLOPT_SSL_CIPHER_LIST, TlsRule::GetCipherSuites());
  curl.EasySetopt(easy, CURLOPT_SSL_EC_CURVES, TlsRule::GetKeyExchangeGroups());
  // An https proxy's connection is held to the same checks and the same key exchange as the server's.
  curl.EasySetopt(easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl.EasySetopt(easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  curl.EasySetopt(easy, CURLOPT_PROXY_SSL_CIPHER_LIST, TlsRule::GetCipherSuites());
  curl.EasySetopt(easy, CURLOPT_SSL_CTX_FUNCTION, &TransferTls::OnContext);
  curl.EasySetopt(easy, CURLOPT_SSL_CTX_DATA, this);
  m_bNamedCertificates =
    TrustedCertificates::GetNamedFile() != nullptr || TrustedCertificates::GetNamedFolder() != nullptr;
  if (m_bNamedCertificates)
  {
    // The certificates the environment names are read for the exchange, the system's bundle with them
    // when only a folder is named, and libcurl then never reads (nor looks into a folder) on its own;
    // every TLS connection, the server's and an https proxy's, shares the store read for the exchange.
    curl.EasySetopt(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    curl.EasySetopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    curl.EasySetopt(easy, CURLOPT_PROXY_CAINFO, static_cast<const char*>(nullptr));
    curl.EasySetopt(easy, CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
  }
}

void TransferTls::TakeCertificates(std::shared_ptr<const TrustedCertificates> certificates)
{
  m_bCertificatesTaken = true;
  m_pCertificates = std::move(certificates);
}

void TransferTls::StartRound()
{
  m_pAlerts->iAlert = -1;
  m_pAlerts->bAlertWarned = false;
  m_pAlerts->bAlertAfterHandshake = false;
  m_pAlerts->bAlertAfterOwnHandshake = false;
  m_pAlerts->bAlertAfterCertificateAsked = false;
  m_pAlerts->iWritten = 0;
  m_pAlerts->iOwnAlert = -1;
  m_pAlerts->ownReason.clear();
  m_pAlerts->bPeerHeard = false;
}

void TransferTls::ListenAnew()
{
  m_pAlerts->bPeerHeard = false;
}

int TransferTls::GetWrittenAlerts() const
{
  return m_pAlerts->iWritten;
}

std::string TransferTls::GetOwnFailure() const
{
  if (m_pAlerts->iOwnAlert < 0)
    return std::string();
  return m_pAlerts->ownReason.empty() ? NameOf(m_pAlerts->iOwnAlert) : m_pAlerts->ownReason;
}

bool TransferTls::HasHeardPeer() const
{
  return m_pAlerts->bPeerHeard;
}

ServerAlert TransferTls::JudgeAlert(bool answerCame) const
{
  const Alerts& told = *m_pAlerts;
  if (told.iAlert < 0 || told.bAlertWarned)
    return ServerAlert::None;
  // Once the other end showed that it took the handshake (its Finished up to TLS 1.2, a session ticket or a
  // request after the handshake, a byte of an answer), an alert fails a secure connection that stood, a
  // renegotiation's included.
  if (told.bAlertAfterHandshake || answerCame)
    return ServerAlert::Alert;
  // Before this end had ended its handshake (up to TLS 1.2, before the other end's Finished came), no
  // request had gone into the connection.
  if (!told.bAlertAfterOwnHandshake)
    return ServerAlert::RefusedHandshake;
  // In TLS 1.3 this end's handshake ends with its own Finished, which the other end may still refuse, along
  // with the certificate it asked for (none is sent). Once the other end sent its Finished, the parameters
  // were agreed: an alert refuses the handshake only where it answers that certificate. Any other proves
  // nothing of what the other end read, however handshake-like its name.
  return told.bAlertAfterCertificateAsked && IsCertificateAlert(told.iAlert) ? ServerAlert::RefusedHandshake
                                                                             : ServerAlert::Alert;
}

bool TransferTls::EndedTheHandshake() const
{
  return m_pAlerts->iAlert >= 0 && !m_pAlerts->bAlertAfterOwnHandshake;
}

std::string TransferTls::GetAlert() const
{
  return m_pAlerts->iAlert < 0 ? std::string() : NameOf(m_pAlerts->iAlert);
}

std::string TransferTls::NameOf(int alert)
{
  // The names TLS gives its alerts: the library's own texts leave out the ones later versions brought and
  // spell some with underscores.
  static const struct
  {
    int number;
    const char* name;
  } kAlerts[] = {
    {0, "close notify"},           {10, "unexpected message"},
    {20, "bad record mac"},        {21, "decryption failed"},
    {22, "record overflow"},       {30, "decompression failure"},
    {40, "handshake failure"},     {41, "no certificate"},
    {42, "bad certificate"},       {43, "unsupported certificate"},
    {44, "certificate revoked"},   {45, "certificate expired"},
    {46, "certificate unknown"},   {47, "illegal parameter"},
    {48, "unknown CA"},            {49, "access denied"},
    {50, "decode error"},          {51, "decrypt error"},
    {60, "export restriction"},    {70, "protocol version"},
    {71, "insufficient security"}, {80, "internal error"},
    {86, "inappropriate fallback"}, {90, "user canceled"},
    {100, "no renegotiation"},     {109, "missing extension"},
    {110, "unsupported extension"}, {111, "certificate unobtainable"},
    {112, "unrecognized name"},    {113, "bad certificate status response"},
    {114, "bad certificate hash value"}, {115, "unknown PSK identity"},
    {116, "certificate required"}, {120, "no application protocol"},
  };
  for (const auto& known : kAlerts)
    if (known.number == alert)
      return known.name;
  return "number " + std::to_string(alert);
}

std::string TransferTls::GetRefusedCertificate(CURL* easy, bool proxy, CURLcode result, const std::string& words)
{
  if (result != CURLE_PEER_FAILED_VERIFICATION)
    return std::string();
  long verified = X509_V_OK;
  CurlLibrary::Loaded().EasyGetinfo(easy, proxy ? CURLINFO_PROXY_SSL_VERIFYRESULT : CURLINFO_SSL_VERIFYRESULT,
                                    &verified);
  const Telling& telling = GetTelling();
  if (verified != X509_V_OK && verified != X509_V_ERR_UNSPECIFIED && telling.VerifyText != nullptr)
    return telling.VerifyText(verified);
  // The chain was trusted, and libcurl's own check of the host name refused it (which leaves the result
  // unspecified): its words say why.
  for (const char* prefix : {"SSL certificate problem: ", "SSL: "})
  {
    const std::string start(prefix);
    if (words.compare(0, start.size(), start) == 0)
      return words.substr(start.size());
  }
  return words;
}

CURLcode TransferTls::OnContext(CURL*, void* sslContext, void* self)
{
  const auto* tls = static_cast<const TransferTls*>(self);
  if (!TlsRule::LimitKeyExchange(sslContext))
    return CURLE_SSL_CIPHER;
  const Telling& telling = GetTelling();
  auto* context = static_cast<SSL_CTX*>(sslContext);
  if (telling.iIndex >= 0 && telling.SetData != nullptr && telling.SetInfoCallback != nullptr &&
      telling.GetData != nullptr && telling.ContextOf != nullptr)
  {
    auto* alerts = new SharedAlerts(tls->m_pAlerts);
    if (telling.SetData(context, telling.iIndex, alerts) == 1)
      telling.SetInfoCallback(context, &OnInfo);
    else
      delete alerts;
  }
  if (!tls->m_bNamedCertificates)
    return CURLE_OK;
  // Without the certificates of the exchange, no connection is trusted.
  if (!tls->m_pCertificates)
    return CURLE_SSL_CACERT_BADFILE;
  tls->m_pCertificates->Install(sslContext);
  return CURLE_OK;
}

} // namespace Platform
