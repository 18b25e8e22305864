/*
 * Finds OpenSSL functions by name through a CurlLibrary and builds small helpers for reading
 * certificates on them. FindAll has to succeed first, because the helpers call through the
 * pointers it fills without testing them. BytesAsFile presents bytes in memory as a stream and a
 * BIO, while TakeReason and DescribeNothingRead put a failed read into words and leave OpenSSL's
 * error queue empty.
 */
#include "Platform/OpenSslCalls.h"

#include "Platform/CurlLibrary.h"

#include <cerrno>

namespace Platform {
namespace {

// The pointer type is deduced from the member passed in. Only the first missing name is recorded,
// as later ones find the text already filled; the caller therefore passes it in empty.
template <class Function>
bool Find(const CurlLibrary& curl, const char* name, Function& function, std::string& problem)
{
  function = reinterpret_cast<Function>(curl.FindSymbol(name));
  if (function == nullptr && problem.empty())
    problem = std::string("the TLS library of ") + CurlLibrary::kSoname + " has no " + name;
  return function != nullptr;
}

} // namespace

bool OpenSslCalls::FindAll(const CurlLibrary& curl, std::string& reason)
{
  bool ok = Find(curl, "BIO_new_fp", NewFileBio, reason);
  // With &= each lookup runs even after one has failed, so every member ends up either found or
  // null.
  ok &= Find(curl, "BIO_free", FreeBio, reason);
  ok &= Find(curl, "PEM_X509_INFO_read_bio", ReadBundle, reason);
  ok &= Find(curl, "PEM_read_bio_X509_AUX", ReadCertificate, reason);
  ok &= Find(curl, "d2i_X509", DecodeCertificate, reason);
  ok &= Find(curl, "d2i_X509_CRL", DecodeRevocations, reason);
  ok &= Find(curl, "X509_INFO_free", FreeInfo, reason);
  ok &= Find(curl, "X509_free", FreeCertificate, reason);
  ok &= Find(curl, "X509_CRL_free", FreeRevocations, reason);
  ok &= Find(curl, "X509_cmp", CompareCertificates, reason);
  ok &= Find(curl, "X509_get_subject_name", SubjectOf, reason);
  ok &= Find(curl, "X509_NAME_hash_ex", HashName, reason);
  ok &= Find(curl, "X509_NAME_cmp", CompareNames, reason);
  ok &= Find(curl, "OPENSSL_sk_num", StackCount, reason);
  ok &= Find(curl, "OPENSSL_sk_value", StackValue, reason);
  ok &= Find(curl, "OPENSSL_sk_free", FreeStack, reason);
  ok &= Find(curl, "X509_STORE_new", NewStore, reason);
  ok &= Find(curl, "X509_STORE_free", FreeStore, reason);
  ok &= Find(curl, "X509_STORE_add_cert", AddCertificate, reason);
  ok &= Find(curl, "X509_STORE_add_crl", AddRevocations, reason);
  ok &= Find(curl, "X509_STORE_get0_objects", StoredObjects, reason);
  ok &= Find(curl, "X509_OBJECT_get0_X509", StoredCertificate, reason);
  ok &= Find(curl, "SSL_CTX_set1_cert_store", ShareStore, reason);
  ok &= Find(curl, "ERR_get_error", TakeError, reason);
  ok &= Find(curl, "ERR_peek_last_error", PeekLastError, reason);
  ok &= Find(curl, "ERR_reason_error_string", ErrorReason, reason);
  ok &= Find(curl, "ERR_clear_error", ClearErrors, reason);
  return ok;
}

std::string OpenSslCalls::TakeReason() const
{
  // The oldest queued error is the one reported. The rest are dropped, or they would be taken for
  // the reason of a later failure.
  const unsigned long error = TakeError();
  ClearErrors();
  const char* reason = error != 0 ? ErrorReason(error) : nullptr;
  return reason != nullptr ? std::string(reason) : std::string("it cannot be read as a bundle of certificates");
}

unsigned long OpenSslCalls::Hash(const X509_NAME* name) const
{
  int ok = 0;
  const unsigned long hash = HashName(name, nullptr, nullptr, &ok);
  return ok != 0 ? hash : 0;
}

BytesAsFile::BytesAsFile(const OpenSslCalls& ssl, std::string& bytes)
  : m_ssl(ssl)
{
  // The stream reads the string's own buffer, so the string must outlive this object and not be
  // resized meanwhile. Empty or unopenable bytes leave both pointers null.
  m_pStream = !bytes.empty() ? fmemopen(&bytes[0], bytes.size(), "r") : nullptr;
  m_pBio = m_pStream != nullptr ? ssl.NewFileBio(m_pStream, BIO_NOCLOSE) : nullptr;
}

BytesAsFile::~BytesAsFile()
{
  // The BIO goes first because it still refers to the stream; BIO_NOCLOSE left closing that to us.
  if (m_pBio != nullptr)
    m_ssl.FreeBio(m_pBio);
  if (m_pStream != nullptr)
    std::fclose(m_pStream);
}

// Answers with a passphrase of length zero, where OpenSSL's default callback would prompt on the
// terminal.
int NoPassPhrase(char*, int, int, void*)
{
  return 0;
}

std::string DescribeNothingRead(const OpenSslCalls& ssl, const std::string& bytes, const char* otherwise)
{
  const auto* start = reinterpret_cast<const unsigned char*>(bytes.data());
  const long length = static_cast<long>(bytes.size());
  const unsigned char* read = start;
  std::string why = otherwise;
  // Decoding moves the read pointer, so the second attempt sets it back to the start.
  if (X509* certificate = ssl.DecodeCertificate(nullptr, &read, length))
  {
    ssl.FreeCertificate(certificate);
    why = " holds a certificate in DER form, not PEM";
  }
  else if (X509_CRL* revocations = ssl.DecodeRevocations(nullptr, &(read = start), length))
  {
    ssl.FreeRevocations(revocations);
    why = " holds a revocation list in DER form, not PEM";
  }
  ssl.ClearErrors();
  return why;
}

} // namespace Platform
