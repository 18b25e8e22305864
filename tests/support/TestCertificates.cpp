/*
 * Builds certificates, revocation lists and keys with OpenSSL and returns them as PEM or DER text.
 * An issuer is given as a name and a key index, not as a certificate, so a chain holds together
 * only when both match those its issuer was made with. Signing and key output draw on one table of
 * keys, which lasts as long as the process. The functions that take a finished certificate parse
 * it back from its PEM.
 */
#include "TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>

namespace hc::test {
namespace {

// The first call makes all the keys under call_once, so threads may race to it and an index means
// the same key throughout the process. The pointer is borrowed from the table and must not be
// freed. An index outside the table, a negative one included, makes at() throw.
EVP_PKEY* Key(int index)
{
  static std::once_flag once;
  static std::array<EVP_PKEY*, TestCertificates::kKeys> keys{};
  std::call_once(once, [] {
    for (EVP_PKEY*& key : keys)
      key = EVP_EC_gen("P-256");
  });
  return keys.at(size_t(index));
}

void SetName(X509_NAME* name, const std::string& commonName)
{
  // A length of -1 has OpenSSL measure the text up to its NUL; the location -1 with set 0 appends
  // it as a name part of its own.
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
}

// The value is in the syntax of OpenSSL's configuration files, such as "critical,CA:TRUE", but
// cannot refer to a section, as the context has no database. A value that OpenSSL cannot parse
// yields no extension, and the certificate goes on without it.
void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (extension != nullptr)
  {
    // X509_add_ext adds a copy, so the extension made here is still ours to free.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
  }
}

// The caller frees the result, which is null when the text holds no readable certificate.
X509* FromPem(const std::string& pem)
{
  BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
  X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return certificate;
}

// What was written into the memory BIO, which is freed.
std::string TakeText(BIO* bio)
{
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // The data belongs to the BIO, so it is copied before the BIO is freed.
  std::string text(data, size_t(size));
  BIO_free(bio);
  return text;
}

std::string ToPem(X509* certificate)
{
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, certificate);
  return TakeText(bio);
}

} // namespace

std::string TestCertificates::Make(const CertificateFields& fields)
{
  X509* certificate = X509_new();
  // Versions are encoded from 0, so 2 means version 3, the one that may carry extensions.
  X509_set_version(certificate, 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof(serial));
  // Clearing the top bit keeps the serial within 127 bits: a first byte of 0xFF becomes 0x7F.
  // Random serials keep certificates of the same issuer apart, which matters because a revocation
  // names its certificate by serial.
  serial[0] &= 0x7F;
  BIGNUM* number = BN_bin2bn(serial, sizeof(serial), nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
  BN_free(number);
  // Both ends count in days from now, and may be negative: -1 is 86400 seconds ago, so an end of
  // -1 makes a certificate that has already expired.
  X509_gmtime_adj(X509_getm_notBefore(certificate), long(fields.m_iFromDays) * 86400);
  X509_gmtime_adj(X509_getm_notAfter(certificate), long(fields.m_iUntilDays) * 86400);
  X509_set_pubkey(certificate, Key(fields.m_iKey));
  SetName(X509_get_subject_name(certificate), fields.m_name);
  // Without an issuer name the certificate is issued under its own name and signed with its own
  // key; m_iIssuerKey is then ignored.
  const bool selfIssued = fields.m_issuerName.empty();
  SetName(X509_get_issuer_name(certificate), selfIssued ? fields.m_name : fields.m_issuerName);
  if (fields.m_bCa)
  {
    // A negative length sets no bound. A length of 0 gives "critical,CA:TRUE,pathlen:0", which
    // allows no further intermediate authority below this one.
    const std::string bound = fields.m_iPathLength >= 0 ? ",pathlen:" + std::to_string(fields.m_iPathLength) : "";
    AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE" + bound);
    AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    if (!fields.m_nameConstraints.empty())
      AddExtension(certificate, certificate, NID_name_constraints, "critical," + fields.m_nameConstraints);
  }
  else
  {
    AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:FALSE");
    const bool isAddress = fields.m_host.find_first_not_of("0123456789.") == std::string::npos;
    AddExtension(certificate, certificate, NID_subject_alt_name, (isAddress ? "IP:" : "DNS:") + fields.m_host);
    AddExtension(certificate, certificate, NID_ext_key_usage, fields.m_purpose);
  }
  // "hash" digests the public key of the certificate, so the key has to be set by now.
  AddExtension(certificate, certificate, NID_subject_key_identifier, "hash");
  // The signature covers all the fields and extensions, so whatever is added to a certificate goes
  // above this line.
  X509_sign(certificate, Key(selfIssued ? fields.m_iKey : fields.m_iIssuerKey), EVP_sha256());
  std::string pem = ToPem(certificate);
  X509_free(certificate);
  return pem;
}

std::string TestCertificates::KeyPem(int key)
{
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, Key(key), nullptr, nullptr, 0, nullptr, nullptr);
  return TakeText(bio);
}

std::string TestCertificates::EncryptedKeyPem(int key)
{
  BIO* bio = BIO_new(BIO_s_mem());
  static const unsigned char kPassPhrase[] = "secret";
  // The traditional form names the cipher in header lines of the PEM block itself, unlike the
  // PKCS#8 form. The length leaves out the array's final NUL, which is no part of the pass phrase.
  PEM_write_bio_PrivateKey_traditional(bio, Key(key), EVP_aes_128_cbc(), kPassPhrase, int(sizeof(kPassPhrase) - 1),
                                       nullptr, nullptr);
  return TakeText(bio);
}

std::string TestCertificates::EncryptedPem(const std::string& certificatePem, const std::string& passPhrase)
{
  X509* certificate = FromPem(certificatePem);
  BIO* bio = BIO_new(BIO_s_mem());
  // A pass phrase given, even an empty one, is used as it is: none is asked for.
  unsigned char* phrase = reinterpret_cast<unsigned char*>(const_cast<char*>(passPhrase.c_str()));
  // PEM_write_bio_X509 takes no cipher, hence the general writer, which is given the certificate's
  // DER encoder.
  PEM_ASN1_write_bio(reinterpret_cast<i2d_of_void*>(i2d_X509), PEM_STRING_X509, bio, certificate, EVP_aes_128_cbc(),
                     phrase, int(passPhrase.size()), nullptr, nullptr);
  X509_free(certificate);
  return TakeText(bio);
}

// Takes a certificate or, failing that, a revocation list; text that is neither gives an empty
// string.
std::string TestCertificates::Der(const std::string& pem)
{
  X509* certificate = FromPem(pem);
  BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
  X509_CRL* revocations = certificate == nullptr ? PEM_read_bio_X509_CRL(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  // A parse that failed leaves its errors in the thread's queue, where a later OpenSSL call's
  // caller could take them for its own.
  ERR_clear_error();
  unsigned char* der = nullptr;
  // With der null the encoder allocates the buffer itself, which OPENSSL_free releases below. A
  // negative length, its sign of failure, is raised to 0 for the string.
  const int length = certificate != nullptr   ? i2d_X509(certificate, &der)
                     : revocations != nullptr ? i2d_X509_CRL(revocations, &der)
                                              : 0;
  std::string bytes(reinterpret_cast<const char*>(der), size_t(std::max(length, 0)));
  OPENSSL_free(der);
  X509_free(certificate);
  X509_CRL_free(revocations);
  return bytes;
}

std::string TestCertificates::MakeRevocations(const std::string& issuerName, int issuerKey,
                                              const std::string& revokedPem)
{
  X509_CRL* revocations = X509_CRL_new();
  // Counted from 0 as well: 1 means version 2 of the list format.
  X509_CRL_set_version(revocations, 1);
  X509_NAME* issuer = X509_NAME_new();
  SetName(issuer, issuerName);
  X509_CRL_set_issuer_name(revocations, issuer);
  X509_NAME_free(issuer);
  ASN1_TIME* now = X509_gmtime_adj(nullptr, 0);
  ASN1_TIME* next = X509_gmtime_adj(nullptr, 30L * 86400);
  X509_CRL_set1_lastUpdate(revocations, now);
  X509_CRL_set1_nextUpdate(revocations, next);
  // With an empty revokedPem the list is still signed and current, but revokes nothing.
  if (X509* revoked = revokedPem.empty() ? nullptr : FromPem(revokedPem))
  {
    X509_REVOKED* entry = X509_REVOKED_new();
    // The serial alone ties the entry to the certificate, so issuerName has to be that
    // certificate's issuer for the entry to apply.
    X509_REVOKED_set_serialNumber(entry, X509_get_serialNumber(revoked));
    X509_REVOKED_set_revocationDate(entry, now);
    // The list takes the entry over and frees it with itself; the two times were copied and are
    // freed here.
    X509_CRL_add0_revoked(revocations, entry);
    X509_free(revoked);
  }
  ASN1_TIME_free(now);
  ASN1_TIME_free(next);
  X509_CRL_sign(revocations, Key(issuerKey), EVP_sha256());
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509_CRL(bio, revocations);
  X509_CRL_free(revocations);
  return TakeText(bio);
}

std::string TestCertificates::HashedName(const std::string& certificatePem, int number)
{
  X509* certificate = FromPem(certificatePem);
  if (certificate == nullptr)
    return std::string();
  char name[32];
  // OpenSSL finds a certificate in a directory by this file name: a subject hash of 0x1a2b with
  // number 0 gives "00001a2b.0". Subjects with the same hash are told apart by the number.
  std::snprintf(name, sizeof(name), "%08lx.%d", X509_subject_name_hash(certificate), number);
  X509_free(certificate);
  return name;
}

std::string TestCertificates::OldHashedName(const std::string& certificatePem)
{
  X509* certificate = FromPem(certificatePem);
  if (certificate == nullptr)
    return std::string();
  char name[32];
  // The same form with OpenSSL's older, MD5-based subject hash, so the two names of one
  // certificate normally differ.
  std::snprintf(name, sizeof(name), "%08lx.0", X509_subject_name_hash_old(certificate));
  X509_free(certificate);
  return name;
}

const TestCertificates::Chain& TestCertificates::Standard()
{
  // Made on the first call and shared from then on, so every caller sees the same certificates.
  // Root, intermediate and server use keys 0, 1 and 2, and each issued one repeats its issuer's
  // name and index: the server names "Test Intermediate" and 1.
  static const Chain chain = [] {
    Chain made;
    made.m_root = Make({"Test Root", 0});
    made.m_intermediate = Make({"Test Intermediate", 1, "Test Root", 0});
    CertificateFields server{"127.0.0.1", 2, "Test Intermediate", 1};
    server.m_bCa = false;
    made.m_server = Make(server);
    made.m_serverKey = KeyPem(2);
    return made;
  }();
  return chain;
}

} // namespace hc::test
