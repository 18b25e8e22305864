#include "Platform/TransferTls.h"

#include "Platform/CurlLibrary.h"
#include "Platform/TlsRule.h"
#include "Platform/TrustedCertificates.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <mutex>

namespace Platform {

// The fatal alert the other end sent last, as the TLS library numbers it, and whether the other end had
// ended its handshake by then; written and read on the thread that runs the exchange's connections.
struct TransferTls::Alerts
{
  int iAlert = -1;
  bool bAlertAfterHandshake = false;
  // The connection whose other end ended its handshake last: a connection kept for a later round keeps it.
  const SSL* pHandshakeEnded = nullptr;
  // The owner's, before a connection writes (SetBeforeWrite).
  std::function<void()> beforeWrite;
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
  decltype(&X509_verify_cert_error_string) VerifyText = nullptr;
  // For the filter on what a connection writes (below).
  decltype(&BIO_get_new_index) NewBioIndex = nullptr;
  decltype(&BIO_meth_new) NewMethod = nullptr;
  decltype(&BIO_meth_set_write) SetWrite = nullptr;
  decltype(&BIO_meth_set_ctrl) SetCtrl = nullptr;
  decltype(&BIO_new) NewBio = nullptr;
  decltype(&BIO_next) NextOf = nullptr;
  decltype(&BIO_write) Write = nullptr;
  decltype(&BIO_ctrl) Ctrl = nullptr;
  decltype(&BIO_up_ref) UpRef = nullptr;
  decltype(&BIO_push) Push = nullptr;
  decltype(&BIO_set_init) SetInit = nullptr;
  decltype(&BIO_set_data) SetBioData = nullptr;
  decltype(&BIO_get_data) GetBioData = nullptr;
  decltype(&BIO_set_ex_data) SetBioExData = nullptr;
  decltype(&BIO_get_ex_data) GetBioExData = nullptr;
  decltype(&BIO_set_flags) SetFlags = nullptr;
  decltype(&BIO_clear_flags) ClearFlags = nullptr;
  decltype(&BIO_copy_next_retry) CopyNextRetry = nullptr;
  decltype(&BIO_method_type) MethodType = nullptr;
  decltype(&SSL_get_wbio) WriteBioOf = nullptr;
  decltype(&SSL_set0_wbio) SetWriteBio = nullptr;
  BIO_METHOD* pWriteFilter = nullptr;
  int iWriteFilterType = 0;
  int iIndex = -1;
};

template <class Function>
void Find(const CurlLibrary& curl, const char* name, Function& function)
{
  function = reinterpret_cast<Function>(curl.FindSymbol(name));
}

void FreeAlerts(void*, void* data, CRYPTO_EX_DATA*, int, long, void*);
int WriteHeldOnce(BIO* filter, const char* data, int size);
long PassOn(BIO* filter, int command, long number, void* pointer);

// The filter on what a connection writes, made once; none without the functions it needs.
void MakeWriteFilter(const CurlLibrary& curl, Telling& telling)
{
  Find(curl, "BIO_get_new_index", telling.NewBioIndex);
  Find(curl, "BIO_meth_new", telling.NewMethod);
  Find(curl, "BIO_meth_set_write", telling.SetWrite);
  Find(curl, "BIO_meth_set_ctrl", telling.SetCtrl);
  Find(curl, "BIO_new", telling.NewBio);
  Find(curl, "BIO_next", telling.NextOf);
  Find(curl, "BIO_write", telling.Write);
  Find(curl, "BIO_ctrl", telling.Ctrl);
  Find(curl, "BIO_up_ref", telling.UpRef);
  Find(curl, "BIO_push", telling.Push);
  Find(curl, "BIO_set_init", telling.SetInit);
  Find(curl, "BIO_set_data", telling.SetBioData);
  Find(curl, "BIO_get_data", telling.GetBioData);
  Find(curl, "BIO_set_ex_data", telling.SetBioExData);
  Find(curl, "BIO_get_ex_data", telling.GetBioExData);
  Find(curl, "BIO_set_flags", telling.SetFlags);
  Find(curl, "BIO_clear_flags", telling.ClearFlags);
  Find(curl, "BIO_copy_next_retry", telling.CopyNextRetry);
  Find(curl, "BIO_method_type", telling.MethodType);
  Find(curl, "SSL_get_wbio", telling.WriteBioOf);
  Find(curl, "SSL_set0_wbio", telling.SetWriteBio);
  const bool found = telling.NewBioIndex && telling.NewMethod && telling.SetWrite && telling.SetCtrl &&
                     telling.NewBio && telling.NextOf && telling.Write && telling.Ctrl && telling.UpRef &&
                     telling.Push && telling.SetInit && telling.SetBioData && telling.GetBioData &&
                     telling.SetBioExData && telling.GetBioExData && telling.SetFlags && telling.ClearFlags && telling.CopyNextRetry && telling.MethodType &&
                     telling.WriteBioOf && telling.SetWriteBio;
  if (!found)
    return;
  telling.iWriteFilterType = telling.NewBioIndex() | BIO_TYPE_FILTER;
  // Made once for the process, as the library's own methods are.
  telling.pWriteFilter = telling.NewMethod(telling.iWriteFilterType, "held write");
  if (telling.pWriteFilter != nullptr)
  {
    telling.SetWrite(telling.pWriteFilter, &WriteHeldOnce);
    telling.SetCtrl(telling.pWriteFilter, &PassOn);
  }
}

const Telling& GetTelling()
{
  static std::once_flag once;
  static Telling telling;
  std::call_once(once, [] {
    const CurlLibrary& curl = CurlLibrary::Loaded();
    if (curl.GetTlsLibrary().compare(0, 8, "OpenSSL/") != 0)
      return;
    Find(curl, "CRYPTO_get_ex_new_index", telling.NewIndex);
    Find(curl, "SSL_CTX_set_ex_data", telling.SetData);
    Find(curl, "SSL_CTX_get_ex_data", telling.GetData);
    Find(curl, "SSL_get_SSL_CTX", telling.ContextOf);
    Find(curl, "SSL_CTX_set_info_callback", telling.SetInfoCallback);
    Find(curl, "SSL_get_state", telling.StateOf);
    Find(curl, "SSL_version", telling.VersionOf);
    Find(curl, "X509_verify_cert_error_string", telling.VerifyText);
    if (telling.NewIndex != nullptr)
      telling.iIndex = telling.NewIndex(CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr, nullptr, nullptr, &FreeAlerts);
    MakeWriteFilter(curl, telling);
  });
  return telling;
}

// A write the other end's reset refused (a server that sent its alert and closed at once) is held back
// once, as a write that must wait: libcurl then reads what came before it writes again, and the alert
// waiting in the socket is read, and told, rather than lost under the failed write's words. A second
// refusal fails as the first would have.
// Before any write, the owner of the exchange is told (the connection's alerts carry its wish): what the
// other end acknowledged is then counted before this end adds to its socket.
int WriteHeldOnce(BIO* filter, const char* data, int size)
{
  const Telling& telling = GetTelling();
  const auto* alerts = static_cast<const TransferTls::Alerts*>(telling.GetBioExData(filter, 0));
  if (alerts != nullptr && alerts->beforeWrite)
    alerts->beforeWrite();
  BIO* next = telling.NextOf(filter);
  telling.ClearFlags(filter, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
  errno = 0;
  const int written = next != nullptr ? telling.Write(next, data, size) : -1;
  const int error = errno;
  telling.CopyNextRetry(filter);
  const bool refused = written <= 0 && (error == EPIPE || error == ECONNRESET);
  if (!refused || telling.GetBioData(filter) != nullptr)
  {
    errno = error;
    return written;
  }
  telling.SetBioData(filter, filter);
  telling.SetFlags(filter, BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY);
  return -1;
}

long PassOn(BIO* filter, int command, long number, void* pointer)
{
  const Telling& telling = GetTelling();
  BIO* next = telling.NextOf(filter);
  return next != nullptr ? telling.Ctrl(next, command, number, pointer) : 0;
}

// Puts the filter before what the connection writes into, once its handshake is done (what it writes
// then is the request), unless it is there already. The alerts go with the connection's context, which
// outlives what the connection writes into.
void HoldRefusedWrites(const SSL* ssl, TransferTls::Alerts& alerts)
{
  const Telling& telling = GetTelling();
  if (telling.pWriteFilter == nullptr)
    return;
  SSL* connection = const_cast<SSL*>(ssl);
  BIO* written = telling.WriteBioOf(connection);
  if (written == nullptr || telling.MethodType(written) == telling.iWriteFilterType)
    return;
  BIO* filter = telling.NewBio(telling.pWriteFilter);
  if (filter == nullptr)
    return;
  telling.SetInit(filter, 1);
  telling.SetBioExData(filter, 0, &alerts);
  // The connection lets go of its reference to what it wrote into; the filter holds one of its own.
  telling.UpRef(written);
  telling.Push(filter, written);
  telling.SetWriteBio(connection, filter);
}


using SharedAlerts = std::shared_ptr<TransferTls::Alerts>;

// A context's reference to the exchange's alerts goes with the context.
void FreeAlerts(void*, void* data, CRYPTO_EX_DATA*, int, long, void*)
{
  delete static_cast<SharedAlerts*>(data);
}

// Whether the other end has ended its handshake, as this end can know it: up to TLS 1.2 the server's
// Finished comes before this end's handshake is done; in TLS 1.3 this end is done once it has sent its own
// Finished, which the server may still refuse (wanting a client certificate, say), and only what the server
// sends after taking it (its session tickets) shows that it did.
bool PeerEndedHandshake(const Telling& telling, const SSL* ssl, int where)
{
  if (telling.StateOf == nullptr)
    return false;
  if ((where & SSL_CB_HANDSHAKE_DONE) != 0 && telling.VersionOf != nullptr)
    return telling.VersionOf(ssl) < TLS1_3_VERSION;
  return (where & SSL_CB_LOOP) != 0 && telling.StateOf(ssl) == TLS_ST_CR_SESSION_TICKET;
}

void OnInfo(const SSL* ssl, int where, int value)
{
  const Telling& telling = GetTelling();
  auto* alerts = static_cast<SharedAlerts*>(telling.GetData(telling.ContextOf(ssl), telling.iIndex));
  if (alerts == nullptr)
    return;
  TransferTls::Alerts& told = **alerts;
  // A new connection's hello (at an address a closed one may have had) starts again.
  if ((where & SSL_CB_LOOP) != 0 && telling.StateOf != nullptr && telling.StateOf(ssl) == TLS_ST_CW_CLNT_HELLO &&
      told.pHandshakeEnded == ssl)
    told.pHandshakeEnded = nullptr;
  if (PeerEndedHandshake(telling, ssl, where))
    told.pHandshakeEnded = ssl;
  if ((where & SSL_CB_HANDSHAKE_DONE) != 0)
    HoldRefusedWrites(ssl, told);
  // Only an alert read counts, one that came from the other end: those written say this end's refusals.
  if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (value >> 8) != SSL3_AL_FATAL)
    return;
  told.iAlert = value & 0xFF;
  told.bAlertAfterHandshake = told.pHandshakeEnded == ssl;
}

} // namespace

TransferTls::TransferTls()
  : m_pAlerts(std::make_shared<Alerts>())
{
}

TransferTls::~TransferTls()
{
  m_pAlerts->beforeWrite = nullptr;
}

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

void TransferTls::SetBeforeWrite(std::function<void()> beforeWrite)
{
  m_pAlerts->beforeWrite = std::move(beforeWrite);
}

void TransferTls::StartRound()
{
  m_pAlerts->iAlert = -1;
  m_pAlerts->bAlertAfterHandshake = false;
}

bool TransferTls::IsAlertAfterHandshake() const
{
  return m_pAlerts->iAlert >= 0 && m_pAlerts->bAlertAfterHandshake;
}

std::string TransferTls::GetAlert() const
{
  const int alert = m_pAlerts->iAlert;
  if (alert < 0)
    return std::string();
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

std::string TransferTls::RecordFailure(const std::string& words)
{
  // OpenSSL's error strings, as libcurl quotes them: "… error:0A000119:SSL routines::decryption failed or
  // bad record mac, errno 0". Over TLS 1.2, a record its cipher cannot open is told by the cipher's
  // provider instead: "… error:1C800066:Provider routines::cipher operation failed, errno 0".
  for (const std::string routines : {"SSL routines::", "Provider routines::"})
  {
    const size_t from = words.find(routines);
    if (from == std::string::npos)
      continue;
    const size_t start = from + routines.size();
    const size_t end = words.find(", errno", start);
    return words.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return std::string();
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
