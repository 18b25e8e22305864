#pragma once

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <string>

namespace Platform {

class CurlLibrary;

// The TLS library's functions the trusted certificates are read and handed over with. They are found
// among libcurl's dependencies, so that they are the very library whose contexts libcurl hands over;
// none is linked.
struct OpenSslCalls
{
  decltype(&BIO_new_fp) NewFileBio = nullptr;
  decltype(&BIO_free) FreeBio = nullptr;
  decltype(&PEM_X509_INFO_read_bio) ReadBundle = nullptr;
  decltype(&PEM_read_bio_X509_AUX) ReadCertificate = nullptr;
  decltype(&d2i_X509) DecodeCertificate = nullptr;
  decltype(&d2i_X509_CRL) DecodeRevocations = nullptr;
  decltype(&X509_INFO_free) FreeInfo = nullptr;
  decltype(&X509_free) FreeCertificate = nullptr;
  decltype(&X509_CRL_free) FreeRevocations = nullptr;
  decltype(&X509_cmp) CompareCertificates = nullptr;
  decltype(&X509_get_subject_name) SubjectOf = nullptr;
  decltype(&X509_NAME_hash_ex) HashName = nullptr;
  decltype(&X509_NAME_cmp) CompareNames = nullptr;
  decltype(&OPENSSL_sk_num) StackCount = nullptr;
  decltype(&OPENSSL_sk_value) StackValue = nullptr;
  decltype(&OPENSSL_sk_free) FreeStack = nullptr;
  decltype(&X509_STORE_new) NewStore = nullptr;
  decltype(&X509_STORE_free) FreeStore = nullptr;
  decltype(&X509_STORE_add_cert) AddCertificate = nullptr;
  decltype(&X509_STORE_add_crl) AddRevocations = nullptr;
  decltype(&X509_STORE_get0_objects) StoredObjects = nullptr;
  decltype(&X509_OBJECT_get0_X509) StoredCertificate = nullptr;
  decltype(&SSL_CTX_set1_cert_store) ShareStore = nullptr;
  decltype(&ERR_get_error) TakeError = nullptr;
  decltype(&ERR_peek_last_error) PeekLastError = nullptr;
  decltype(&ERR_reason_error_string) ErrorReason = nullptr;
  decltype(&ERR_clear_error) ClearErrors = nullptr;

  // Finds every function; false with the first one missing named in reason.
  bool FindAll(const CurlLibrary& curl, std::string& reason);

  // The first of the library's reasons for the failure that has just happened, in its words; the
  // library's record of errors is emptied.
  std::string TakeReason() const;
  // The subject's hash, as the library's lookup in a hashed folder names files by it.
  unsigned long Hash(const X509_NAME* name) const;
};

// Bytes read into memory, handed to the TLS library as a stream of a file, so that it reads lines
// exactly as when it reads a file itself (where a line ends at a NUL byte, which a buffer of its own
// would keep).
class BytesAsFile
{
public:
  BytesAsFile(const OpenSslCalls& ssl, std::string& bytes);
  ~BytesAsFile();
  BytesAsFile(const BytesAsFile&) = delete;
  BytesAsFile& operator=(const BytesAsFile&) = delete;

  // Null for no bytes, or when it cannot be made (errno says why).
  BIO* Get() const { return m_pBio; }

private:
  const OpenSslCalls& m_ssl;
  FILE* m_pStream = nullptr;
  BIO* m_pBio = nullptr;
};

// Nothing read from outside ever asks for a pass phrase. A certificate's or revocation list's block that
// names an encryption is decrypted with the empty one, as the TLS library's own reading of a file by name
// does: it is read when that works, and fails when it does not. A key's block is never decrypted.
int NoPassPhrase(char*, int, int, void*);

// Why bytes of which nothing was read hold nothing to trust, as the end of a sentence that starts with
// the file's name: a certificate or revocation list in DER form, which is read only in PEM form, is told
// as such; otherwise `otherwise` (" holds no certificate").
std::string DescribeNothingRead(const OpenSslCalls& ssl, const std::string& bytes, const char* otherwise);

} // namespace Platform
