/*
 * The constructor fixes the options every transfer shares, and the owner then runs the handle and
 * asks here how it went. After an answer, JudgeRedirect gives the target and a verdict, and
 * FollowRedirect readies the same handle for the next run. The redirect count and the error buffer
 * carry over between those runs.
 */
#include "Platform/CurlEasy.h"

#include "Platform/CurlLibrary.h"

#include <cstdlib>

namespace Platform {

CurlEasy::CurlEasy()
{
  const CurlLibrary* curl = CurlLibrary::Get();
  if (curl == nullptr)
    return;
  m_pHandle = curl->EasyInit();
  if (m_pHandle == nullptr)
    return;
  curl->EasySetopt(m_pHandle, CURLOPT_NOSIGNAL, 1L);
  curl->EasySetopt(m_pHandle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->EasySetopt(m_pHandle, CURLOPT_FOLLOWLOCATION, 0L);
  curl->EasySetopt(m_pHandle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl->EasySetopt(m_pHandle, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl reads only the bundle it was built with; OpenSSL's own programs honour this variable.
  const char* certificates = secure_getenv("SSL_CERT_FILE");
  // A variable set to empty text counts as unset, leaving libcurl's own bundle in place.
  if (certificates != nullptr && *certificates != '\0')
    curl->EasySetopt(m_pHandle, CURLOPT_CAINFO, certificates);
  // libcurl keeps this pointer and writes through it during transfers, so the buffer must live as
  // long as the handle; a copied object would break that.
  curl->EasySetopt(m_pHandle, CURLOPT_ERRORBUFFER, m_errorBuffer);
}

CurlEasy::~CurlEasy()
{
  if (m_pHandle != nullptr)
    CurlLibrary::Loaded().EasyCleanup(m_pHandle);
}

long CurlEasy::GetResponseCode() const
{
  long code = 0;
  if (m_pHandle != nullptr)
    CurlLibrary::Loaded().EasyGetinfo(m_pHandle, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

std::string CurlEasy::GetInfoText(CURLINFO info) const
{
  char* text = nullptr;
  // The text belongs to the handle, so it is returned as a copy.
  if (m_pHandle == nullptr || CurlLibrary::Loaded().EasyGetinfo(m_pHandle, info, &text) != CURLE_OK || text == nullptr)
    return std::string();
  return text;
}

bool CurlEasy::IsRedirectAnswer() const
{
  // A redirect status without a Location has no redirect address and counts as a final answer.
  return RedirectRule::IsRedirectStatus(GetResponseCode()) && !GetInfoText(CURLINFO_REDIRECT_URL).empty();
}

RedirectRule::Verdict CurlEasy::JudgeRedirect(bool posting, std::string& target) const
{
  target = GetInfoText(CURLINFO_REDIRECT_URL);
  // The count holds the redirects already followed, so it is 0 when the first one is judged.
  return RedirectRule::Judge(GetInfoText(CURLINFO_EFFECTIVE_URL), target, GetResponseCode(), posting, m_iRedirects);
}

void CurlEasy::FollowRedirect(const std::string& target)
{
  ++m_iRedirects;
  // DescribeError prefers this buffer, so words from the previous hop must not linger.
  m_errorBuffer[0] = '\0';
  CurlLibrary::Loaded().EasySetopt(m_pHandle, CURLOPT_URL, target.c_str());
}

UrlFailure CurlEasy::Classify(CURLcode code)
{
  // Codes not listed give Other, a time-out and CURLE_OK included.
  switch (code)
  {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return UrlFailure::BadAddress;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return UrlFailure::Unreachable;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return UrlFailure::Insecure;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return UrlFailure::ConnectionLost;
    default:
      return UrlFailure::Other;
  }
}

bool CurlEasy::HasConnected() const
{
  curl_off_t connected = 0;
  if (m_pHandle != nullptr)
    CurlLibrary::Loaded().EasyGetinfo(m_pHandle, CURLINFO_CONNECT_TIME_T, &connected);
  return connected > 0;
}

std::string CurlEasy::DescribeError(CURLcode code) const
{
  if (m_errorBuffer[0] != '\0')
    return m_errorBuffer;
  // Without a handle the library itself may be absent, and Loaded() would then dereference null.
  if (m_pHandle == nullptr && CurlLibrary::Get() == nullptr)
    return CurlLibrary::GetLoadError();
  return CurlLibrary::Loaded().EasyStrerror(code);
}

} // namespace Platform
