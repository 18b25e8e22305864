#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Platform {

// The certificates of the file SSL_CERT_FILE names, which an https exchange trusts instead of the
// system's. The file is read (a regular file only, through Util::NamedFile) and every certificate in it
// parsed once for an exchange, by whichever thread asks: a bundle of megabytes takes seconds, so the
// upload leaves it to a thread of its own. Each TLS connection of the exchange is then handed the parsed
// certificates (libcurl's CURLOPT_SSL_CTX_FUNCTION); when the server's chain is checked, only the
// certificates whose names it holds join the connection's trust store, so a large bundle costs no more
// per connection than a small one. Verification itself is the TLS library's, and stays on.
//
// libcurl is loaded at run time; the TLS library it was built with is used through its own functions,
// found among libcurl's dependencies. Only OpenSSL is known: with another, a named bundle is refused.
class TrustedCertificates
{
public:
  // No certificate bundle is larger; a system's is a few hundred kilobytes.
  static constexpr unsigned long long kMaxFileBytes = 16ull << 20;

  // The name SSL_CERT_FILE gives (secure_getenv), or null when it gives none.
  static const char* GetNamedFile();

  // Reads and parses the named file; null with the reason in words when it cannot be used.
  static std::shared_ptr<const TrustedCertificates> Load(std::string& problem);

  // Loads on a thread of its own and hands the outcome (null with the reason in words) to `told` on that
  // thread. The load counts as under way from this call until `told` has returned and been destroyed;
  // false, with nothing started, when no thread can be made.
  static bool LoadAside(std::function<void(std::shared_ptr<const TrustedCertificates>, std::string)> told);

  // Waits at most `milliseconds` for loads still under way on other threads to end; false when one still
  // is. A process that ends meanwhile must skip the libraries' exit-time cleanup, which a load running
  // into it would crash on.
  static bool WaitForLoads(int milliseconds);

  // For tests: called on the loading thread as each load starts.
  static void SetLoadHook(std::function<void()> hook);

  ~TrustedCertificates();
  TrustedCertificates(const TrustedCertificates&) = delete;
  TrustedCertificates& operator=(const TrustedCertificates&) = delete;

  size_t GetCount() const;

  // Hands the certificates to one TLS connection: sslContext is the TLS library's context for it, as
  // libcurl passes it to CURLOPT_SSL_CTX_FUNCTION. The certificates must outlive the connection.
  void Install(void* sslContext) const;

private:
  struct Index;
  explicit TrustedCertificates(std::unique_ptr<Index> index);

  std::unique_ptr<Index> m_pIndex;
};

} // namespace Platform
