/*
 * Makes a throwaway RSA key and a self-signed X.509 certificate in memory with OpenSSL, and can
 * write the certificate out as PEM. The constructor reports no error itself: on failure it frees
 * what it made and leaves both members null, so IsValid has to be asked before the key or
 * certificate is used. The object owns both until its destructor.
 */
#include "SelfSignedCertificate.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <openssl/x509v3.h>

namespace CrashServer {
namespace {

bool AddExtension(X509* certificate, int nid, const char* value)
{
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr)
    return false;
  // X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked.
  const bool ok = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return ok;
}

} // namespace

SelfSignedCertificate::SelfSignedCertificate()
{
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* certificate = X509_new();
  bool ok = key != nullptr && certificate != nullptr;
  if (ok)
  {
    // Versions count from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago, so a client whose clock runs slightly behind still accepts the
    // dates.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    // Signing comes last because the signature covers every field set above.
    ok = AddExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
         X509_sign(certificate, key, EVP_sha256()) > 0;
  }
  if (ok)
  {
    m_pKey = key;
    m_pCertificate = certificate;
    return;
  }
  // Both calls accept null, so this serves whichever step failed.
  EVP_PKEY_free(key);
  X509_free(certificate);
}

bool SelfSignedCertificate::WriteCertificate(const char* path) const
{
  FILE* file = std::fopen(path, "w");
  if (file == nullptr)
    return false;
  const bool written = PEM_write_X509(file, m_pCertificate) == 1;
  // fclose runs first, so the file is closed even after a failed write, and an error in flushing
  // counts as failure.
  return std::fclose(file) == 0 && written;
}

SelfSignedCertificate::~SelfSignedCertificate()
{
  X509_free(m_pCertificate);
  EVP_PKEY_free(m_pKey);
}

} // namespace CrashServer
