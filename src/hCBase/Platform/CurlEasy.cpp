#include "Platform/CurlEasy.h"

#include <mutex>

namespace Platform {
namespace {

void InitializeOnce()
{
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlEasy::CurlEasy()
{
  InitializeOnce();
  m_pHandle = curl_easy_init();
  if (m_pHandle == nullptr)
    return;
  curl_easy_setopt(m_pHandle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(m_pHandle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(m_pHandle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(m_pHandle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(m_pHandle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(m_pHandle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(m_pHandle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(m_pHandle, CURLOPT_ERRORBUFFER, m_errorBuffer);
}

CurlEasy::~CurlEasy()
{
  if (m_pHandle != nullptr)
    curl_easy_cleanup(m_pHandle);
}

long CurlEasy::GetResponseCode() const
{
  long code = 0;
  if (m_pHandle != nullptr)
    curl_easy_getinfo(m_pHandle, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

std::string CurlEasy::DescribeError(CURLcode code) const
{
  if (m_errorBuffer[0] != '\0')
    return m_errorBuffer;
  return curl_easy_strerror(code);
}

} // namespace Platform
