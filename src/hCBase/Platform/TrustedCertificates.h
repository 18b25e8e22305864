#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Platform {

// The certificates the environment names, which an exchange's TLS connections trust, each variable its own
// kind as the TLS library's default places are read: the bundle SSL_CERT_FILE names, instead of the
// system's; the hashed folders SSL_CERT_DIR names (a list, split at ':'), instead of the system's. The
// other kind stays the system's, as the network library is built to find it. They are read (regular files
// only, through Util::NamedFile; 16 MiB at most of the bundle, and of the folders together) once for an
// exchange, by whichever thread asks, into one trust store: the bundle by the TLS library's own reader of
// bundles, as it reads the bundle a client names by file, and the folders as its lookup in a hashed folder
// would find their certificates (CertificateFolders), never asking for a pass phrase. A bundle of megabytes
// takes seconds, and a folder on a file system that stopped answering takes for ever, so the upload leaves
// it to a thread of its own. Every TLS connection of the exchange, a
// proxy's included, then shares that store (libcurl's CURLOPT_SSL_CTX_FUNCTION), and the TLS library never
// looks into a folder itself while a connection waits. Verification itself is the TLS library's, and
// stays on.
//
// libcurl is loaded at run time; the TLS library it was built with is used through its own functions,
// found among libcurl's dependencies. Only OpenSSL is known: with another, a named bundle is refused.
class TrustedCertificates
{
public:
  // No certificate bundle is larger, nor the files of the folders together; a system's is a few hundred
  // kilobytes.
  static constexpr unsigned long long kMaxFileBytes = 16ull << 20;

  // The name SSL_CERT_FILE gives (secure_getenv), or null when it gives none.
  static const char* GetNamedFile();
  // The folders SSL_CERT_DIR names (secure_getenv), or null when it names none.
  static const char* GetNamedFolder();

  // Reads the named certificates into a store; null with the reason in words when they cannot be used: a
  // file cannot be read, one of its blocks cannot be decoded, or it holds neither a certificate nor a
  // revocation list (in PEM form); a folder is none, holds no certificate where the lookup finds it, or
  // more than the bound, or the lookup stops at a file of it (CertificateFolders).
  static std::shared_ptr<const TrustedCertificates> Load(std::string& problem);

  // The reason an exchange gives up on a load that has not ended within milliseconds (a file system that
  // stopped answering holds the read for good), naming the file and the folders.
  static std::string DescribeUnfinishedLoad(int milliseconds);

  // The reason an exchange gives when no thread could be started for its load, naming the variables
  // that are set.
  static std::string DescribeUnstartedLoad();

  // Loads on a thread of its own and hands the outcome (null with the reason in words) to `told` on that
  // thread. The load counts as under way from this call until `told` has returned and been destroyed;
  // false, with nothing started, when no thread can be made.
  static bool LoadAside(std::function<void(std::shared_ptr<const TrustedCertificates>, std::string)> told);

  // Waits at most `milliseconds` for loads still under way on other threads to end, and for the stores
  // being freed on threads of their own; false when one still is. A process that ends meanwhile must skip the
  // libraries' exit-time cleanup, which a load running into it would crash on.
  static bool WaitForLoads(int milliseconds);

  // A test program that defines extern "C" void HcTrustedCertificatesLoading() has it called on the
  // loading thread as each load starts.

  ~TrustedCertificates();
  TrustedCertificates(const TrustedCertificates&) = delete;
  TrustedCertificates& operator=(const TrustedCertificates&) = delete;

  // The certificates and revocation lists the bundle held, each counted as often as it stood there.
  size_t GetBundleCount() const;

  // Hands the store to one TLS connection: sslContext is the TLS library's context for it, as libcurl
  // passes it to CURLOPT_SSL_CTX_FUNCTION. The connection holds a reference of its own to the store.
  // Called on the thread that runs the exchange's connections.
  void Install(void* sslContext) const;

private:
  struct Store;
  explicit TrustedCertificates(std::unique_ptr<Store> store);

  std::unique_ptr<Store> m_pStore;
};

} // namespace Platform
