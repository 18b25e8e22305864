#include "Platform/CurlEasy.h"

#include "Platform/CurlLibrary.h"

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
  curl->EasySetopt(m_pHandle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl->EasySetopt(m_pHandle, CURLOPT_FOLLOWLOCATION, 1L);
  curl->EasySetopt(m_pHandle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl->EasySetopt(m_pHandle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl->EasySetopt(m_pHandle, CURLOPT_SSL_VERIFYHOST, 2L);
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

std::string CurlEasy::DescribeError(CURLcode code) const
{
  if (m_errorBuffer[0] != '\0')
    return m_errorBuffer;
  if (m_pHandle == nullptr && CurlLibrary::Get() == nullptr)
    return CurlLibrary::GetLoadError();
  return CurlLibrary::Loaded().EasyStrerror(code);
}

} // namespace Platform
