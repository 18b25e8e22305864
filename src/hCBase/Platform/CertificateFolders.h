#pragma once

#include <openssl/ossl_typ.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Platform {

struct OpenSslCalls;

// Hashed folders of certificates, read before any connection is made, so that the store built from them
// trusts what the TLS library's lookup in them (OpenSSL's hashed-folder lookup, `curl --capath`) would
// find while it verifies a chain, and nothing else.
//
// That lookup, for a name it seeks whose hash is H, reads in each folder of the list, in order, the files
// H.0, H.1, ..., PEM only, until a name leads nowhere or a file loads
// nothing (none of the kind, a block that cannot be decoded: what came before in that file is kept), and
// stops at the first folder that gave it a certificate of that name. It asks only when the store holds no
// certificate of that name yet: the bundle's certificates come first. So here a certificate counts only
// - in a file of such an unbroken run, H being the hash of its own subject;
// - when the bundle holds no certificate of that subject, and from the first folder of the list that
//   holds one.
// The lookup keeps whatever else a file of a run holds as well, and finds it later or not, as the order of
// its lookups falls out. Such a certificate is not trusted here, nor, unless it is a copy of the one
// certificate the lookup finds for that subject, any other of its subject: stricter than the lookup,
// never looser, whatever the order.
//
// Revocation lists (H.r0, H.r1, ...) the lookup reads only for a verification that checks revocation, as
// neither this end nor curl without --crlfile asks for: they are not read.
//
// Files are read through Util::NamedFile: a FIFO or a device by a hashed name is never opened.
class CertificateFolders
{
public:
  // A named folder (SSL_CERT_DIR's) is refused, with words, where it cannot be used; the system's is
  // read as the lookup reads it unasked, passing over what it cannot use.
  CertificateFolders(const OpenSslCalls& ssl, bool named);
  ~CertificateFolders();
  CertificateFolders(const CertificateFolders&) = delete;
  CertificateFolders& operator=(const CertificateFolders&) = delete;

  // Reads the next folder of the list, spending of bytesLeft what its files hold; one the list named
  // before, by the same text, is not read again, as the lookup keeps each folder once. False, with the
  // reason, when a named folder cannot be used: it is none; a file of a run is not a regular file, cannot
  // be read or decoded, holds nothing of its kind, or is past the bound. The system's folder is read
  // no further once past the bound.
  bool Read(const std::string& folder, unsigned long long& bytesLeft, std::string& problem);

  // Whether any folder holds a certificate where the lookup finds it.
  bool FoundAny() const { return m_uPlaced > 0; }

  // Puts into the store, which holds the bundle's certificates, what the lookup would find beside them.
  void AddTo(X509_STORE* store) const;

private:
  struct Found
  {
    bool m_bPlaced; // in a run named by its own hash, not another's
    size_t m_uFolder;
    X509* m_pCertificate;
  };
  enum class RunEnd
  {
    Ended,   // a name led nowhere, or (the system's folder) a file loaded nothing
    Refused, // a named folder's file cannot be used
    Full     // past the bound, at the file the problem names
  };

  RunEnd ReadRun(const std::string& folder, unsigned long hash, unsigned long long& bytesLeft, std::string& problem);
  // Reads one file of a run; false, with why, where the lookup stops at it.
  bool ReadFile(std::string& bytes, unsigned long hash, std::string& why);

  const OpenSslCalls& m_ssl;
  bool m_bNamed;
  bool m_bFull = false;
  size_t m_uFolder = 0;
  std::vector<std::string> m_folders;
  size_t m_uPlaced = 0;
  std::vector<Found> m_found;
};

} // namespace Platform
