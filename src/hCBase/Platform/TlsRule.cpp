#include "Platform/TlsRule.h"

#include "Platform/CurlLibrary.h"

#include <openssl/ssl.h>

#include <string>

namespace Platform {
namespace {

// Finite-field Diffie-Hellman lets the other end choose a group of up to 10,000 bits, whose arithmetic
// holds the calling thread (the window's, for the upload) most of a second per connection; elliptic
// curves cost a millisecond and every current server offers them. The first for TLS 1.2, the second for
// TLS 1.3.
const char* const kCipherSuites = "DEFAULT:!kDHE";
const char* const kKeyExchangeGroups = "X25519:P-256:X448:P-521:P-384";

} // namespace

const char* TlsRule::GetCipherSuites()
{
  return kCipherSuites;
}

const char* TlsRule::GetKeyExchangeGroups()
{
  return kKeyExchangeGroups;
}

bool TlsRule::LimitKeyExchange(void* sslContext)
{
  // The TLS library's own function, found among libcurl's dependencies, so that it is the very library
  // whose context libcurl hands over.
  using Control = long (*)(SSL_CTX*, int, long, void*);
  static const Control control = [] {
    const CurlLibrary& curl = CurlLibrary::Loaded();
    return curl.HasOpenSslBackend() ? reinterpret_cast<Control>(curl.FindSymbol("SSL_CTX_ctrl")) : nullptr;
  }();
  return control == nullptr ||
         control(static_cast<SSL_CTX*>(sslContext), SSL_CTRL_SET_GROUPS_LIST, 0, const_cast<char*>(kKeyExchangeGroups)) == 1;
}

bool TlsRule::IsTlsFailure(CURLcode result)
{
  switch (result)
  {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return true;
    default:
      return false;
  }
}

} // namespace Platform
