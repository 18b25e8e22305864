#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace CrashServer {

// A fresh key and a certificate for "127.0.0.1"/"localhost" signed by that key alone, so no client
// trusts it unless told to: the server's HTTPS mode exists to show that clients refuse it.
class SelfSignedCertificate
{
public:
  SelfSignedCertificate();
  ~SelfSignedCertificate();
  SelfSignedCertificate(const SelfSignedCertificate&) = delete;
  SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

  bool IsValid() const { return m_pKey != nullptr && m_pCertificate != nullptr; }
  EVP_PKEY* GetKey() const { return m_pKey; }
  X509* GetCertificate() const { return m_pCertificate; }
  // Writes the certificate as PEM; false when the file cannot be written.
  bool WriteCertificate(const char* path) const;

private:
  EVP_PKEY* m_pKey = nullptr;
  X509* m_pCertificate = nullptr;
};

} // namespace CrashServer
