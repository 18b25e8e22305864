/*
 * Each call makes its own libcurl URL handle, lets libcurl parse the text into it and releases it
 * before returning, so nothing is shared between calls. IsWellFormed checks that the library
 * loaded; the other two dereference it unchecked and need it loaded already.
 */
#include "Platform/CurlAddress.h"

#include "Platform/CurlLibrary.h"

namespace Platform {

bool CurlAddress::IsWellFormed(const std::string& url)
{
  const CurlLibrary* curl = CurlLibrary::Get();
  if (curl == nullptr)
    return false;
  CURLU* parsed = curl->Url();
  if (parsed == nullptr)
    return false;
  const bool ok = curl->UrlSet(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  curl->UrlCleanup(parsed);
  return ok;
}

bool CurlAddress::Resolve(const std::string& from, const std::string& location, std::string& target)
{
  const CurlLibrary& curl = CurlLibrary::Loaded();
  CURLU* url = curl.Url();
  if (url == nullptr)
    return false;
  char* resolved = nullptr;
  // The order counts: the second set is read against the address the first one left, so "c" seen
  // from "/a/b" becomes "/a/c". On failure target keeps its old value.
  const bool ok = curl.UrlSet(url, CURLUPART_URL, from.c_str(), 0) == CURLUE_OK &&
                  curl.UrlSet(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
                  curl.UrlGet(url, CURLUPART_URL, &resolved, 0) == CURLUE_OK && resolved != nullptr;
  if (ok)
    target = resolved;
  curl.Free(resolved);
  curl.UrlCleanup(url);
  return ok;
}

ProxyChoice CurlAddress::ProxyFor(const std::string& url)
{
  const CurlLibrary& curl = CurlLibrary::Loaded();
  CURLU* parsed = curl.Url();
  if (parsed == nullptr)
    return ProxyChoice();
  char* scheme = nullptr;
  char* host = nullptr;
  ProxyChoice choice;
  if (curl.UrlSet(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl.UrlGet(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl.UrlGet(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && scheme != nullptr && host != nullptr)
    choice = ProxyRule::For(scheme, host);
  // A chain that stopped early leaves these null, which curl_free accepts.
  curl.Free(scheme);
  curl.Free(host);
  curl.UrlCleanup(parsed);
  return choice;
}

} // namespace Platform
