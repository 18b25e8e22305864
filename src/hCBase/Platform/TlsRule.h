#pragma once

#include <curl/curl.h>

namespace Platform {

// What every TLS connection of a transfer is held to, the server's and an https proxy's alike, beyond
// the peer and host name checks that stay on: key exchange on elliptic curves only, whose cost the
// other end cannot raise.
class TlsRule
{
public:
  // For libcurl's cipher options (TLS 1.2): no finite-field Diffie-Hellman.
  static const char* GetCipherSuites();
  // For libcurl's groups option (TLS 1.3), which it sets on the server's connection only.
  static const char* GetKeyExchangeGroups();

  // Puts the key-exchange groups on a TLS context libcurl hands over (CURLOPT_SSL_CTX_FUNCTION), the
  // proxy's included; false when the TLS library refuses them. Only OpenSSL's contexts are known: with
  // another TLS library libcurl hands none over.
  static bool LimitKeyExchange(void* sslContext);

  // Whether libcurl's result says that no trusted TLS connection could be made.
  static bool IsTlsFailure(CURLcode result);
};

} // namespace Platform
