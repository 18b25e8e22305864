#pragma once

#include <string>
#include <utility>

namespace hc::test {

// What a certificate made for a test says.
struct CertificateFields
{
  CertificateFields(std::string name, int key, std::string issuerName = std::string(), int issuerKey = 0)
    : m_name(std::move(name))
    , m_iKey(key)
    , m_issuerName(std::move(issuerName))
    , m_iIssuerKey(issuerKey)
  {
  }

  std::string m_name;       // the subject's common name
  int m_iKey = 0;           // which of the test binary's keys it certifies
  std::string m_issuerName; // empty: issued by itself, with its own key
  int m_iIssuerKey = 0;
  bool m_bCa = true;        // false: a server's certificate, for m_host
  std::string m_host = "127.0.0.1";
  int m_iFromDays = -1;     // valid from and until so many days from now
  int m_iUntilDays = 30;
  std::string m_purpose = "serverAuth"; // what a server's certificate is for (its extended key usage)
  int m_iPathLength = -1;               // a CA's bound on the CAs below it; -1: none
  std::string m_nameConstraints;        // a CA's constraints on the names below it, as OpenSSL writes them
};

// Certificates made at test time with the TLS library, on elliptic-curve keys made once per test binary
// (kKeys of them), so that a table of chains costs milliseconds.
class TestCertificates
{
public:
  static constexpr int kKeys = 6;

  // The certificate as PEM, signed with the issuer's key.
  static std::string Make(const CertificateFields& fields);
  // The private key as unencrypted PEM.
  static std::string KeyPem(int key);
  // The private key in the traditional PEM form, encrypted (its block names the encryption).
  static std::string EncryptedKeyPem(int key);
  // The certificate's block encrypted under the pass phrase, which may be empty (its block names the
  // encryption).
  static std::string EncryptedPem(const std::string& certificatePem, const std::string& passPhrase);

  // The certificate (or revocation list) in DER form.
  static std::string Der(const std::string& pem);
  // A revocation list the issuer signed, as PEM, revoking the certificate given (by its serial number),
  // or nothing.
  static std::string MakeRevocations(const std::string& issuerName, int issuerKey,
                                     const std::string& revokedPem = std::string());

  // The name a hashed folder gives the certificate, as `openssl rehash` names it: its subject's hash in
  // eight hexadecimal digits, a dot and the number of those before it with the same hash.
  static std::string HashedName(const std::string& certificatePem, int number = 0);
  // The name OpenSSL before 1.0 gave it, from the MD5-based hash of its subject.
  static std::string OldHashedName(const std::string& certificatePem);

  // One chain made once per test binary: a root (key 0), an intermediate it issued (key 1), and a
  // server's certificate for 127.0.0.1 the intermediate issued (key 2).
  struct Chain
  {
    std::string m_root;
    std::string m_intermediate;
    std::string m_server;
    std::string m_serverKey;
    // What a server sends: its own certificate and the intermediate.
    std::string Sent() const { return m_server + m_intermediate; }
  };
  static const Chain& Standard();
};

} // namespace hc::test
