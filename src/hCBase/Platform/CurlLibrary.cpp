#include "Platform/CurlLibrary.h"

#include "Util/ShownName.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace Platform {
namespace {

std::once_flag g_loadOnce;
const CurlLibrary* g_pLibrary = nullptr;
std::string g_loadError;

template <class Function>
bool Resolve(void* library, const char* name, Function& function, std::string& error)
{
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr && error.empty())
    error = std::string(CurlLibrary::kSoname) + " has no " + name;
  return function != nullptr;
}

// The TLS libraries that come with libcurl open the files these variables name with an open that waits
// for good on a FIFO or a terminal, at moments of their own: GnuTLS (which libcurl's LDAP support brings
// along) its priorities as it is loaded, OpenSSL its configuration (and whatever that includes) and
// libcurl its key log as libcurl starts. No judgement of a name would hold until then, so the variables
// go before the library is loaded, and with them a configuration or a debugging aid of the user's; the
// system's own configuration is read as usual. Programs started later do without them too.
const char* const kFileVariables[] = {"OPENSSL_CONF", "SSLKEYLOGFILE", "GNUTLS_SYSTEM_PRIORITY_FILE"};

} // namespace

void CurlLibrary::ForgetFileVariables()
{
  // Every change first, then the lines: the first line said may start the writer's thread.
  std::vector<const char*> forgotten;
  for (const char* variable : kFileVariables)
  {
    if (std::getenv(variable) == nullptr)
      continue;
    ::unsetenv(variable);
    forgotten.push_back(variable);
  }
  for (const char* variable : forgotten)
    Util::SayLine("Network transfers do not open the file that %s names", variable);
}

bool CurlLibrary::Load(std::string& error)
{
  ForgetFileVariables();
  // Never closed: handles and libcurl's global state live until the process ends.
  void* library = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr)
  {
    const char* reason = dlerror();
    error = std::string("cannot load ") + kSoname + ": " + (reason ? reason : "unknown error");
    return false;
  }
  bool ok = Resolve(library, "curl_global_init", GlobalInit, error);
  ok &= Resolve(library, "curl_easy_init", EasyInit, error);
  ok &= Resolve(library, "curl_easy_cleanup", EasyCleanup, error);
  ok &= Resolve(library, "curl_easy_setopt", EasySetopt, error);
  ok &= Resolve(library, "curl_easy_getinfo", EasyGetinfo, error);
  ok &= Resolve(library, "curl_easy_strerror", EasyStrerror, error);
  ok &= Resolve(library, "curl_multi_init", MultiInit, error);
  ok &= Resolve(library, "curl_multi_cleanup", MultiCleanup, error);
  ok &= Resolve(library, "curl_multi_setopt", MultiSetopt, error);
  ok &= Resolve(library, "curl_multi_add_handle", MultiAddHandle, error);
  ok &= Resolve(library, "curl_multi_remove_handle", MultiRemoveHandle, error);
  ok &= Resolve(library, "curl_multi_info_read", MultiInfoRead, error);
  ok &= Resolve(library, "curl_multi_perform", MultiPerform, error);
  ok &= Resolve(library, "curl_multi_poll", MultiPoll, error);
  ok &= Resolve(library, "curl_multi_wakeup", MultiWakeup, error);
  ok &= Resolve(library, "curl_multi_socket_action", MultiSocketAction, error);
  ok &= Resolve(library, "curl_slist_append", SlistAppend, error);
  ok &= Resolve(library, "curl_slist_free_all", SlistFreeAll, error);
  ok &= Resolve(library, "curl_url", Url, error);
  ok &= Resolve(library, "curl_url_cleanup", UrlCleanup, error);
  ok &= Resolve(library, "curl_url_set", UrlSet, error);
  ok &= Resolve(library, "curl_url_get", UrlGet, error);
  ok &= Resolve(library, "curl_free", Free, error);
  ok &= Resolve(library, "curl_version_info", VersionInfo, error);
  ok &= Resolve(library, "curl_global_sslset", GlobalSslSet, error);
  if (!ok)
    return false;
  const CURLcode initialized = GlobalInit(CURL_GLOBAL_DEFAULT);
  if (initialized != CURLE_OK)
  {
    error = std::string(kSoname) + " failed to initialise: " + EasyStrerror(initialized);
    return false;
  }
  const curl_version_info_data* version = VersionInfo(CURLVERSION_NOW);
  m_uVersion = version != nullptr ? version->version_num : 0;
  m_tlsLibrary = version != nullptr && version->ssl_version != nullptr ? version->ssl_version : "";
  // Once initialised, libcurl answers by the backend's identifier, which its OpenSSL backend keeps on every
  // library of that family; the version's text names the library, not the backend.
  m_bOpenSslBackend = GlobalSslSet(CURLSSLBACKEND_OPENSSL, nullptr, nullptr) == CURLSSLSET_OK;
  m_pHandle = library;
  return true;
}

void* CurlLibrary::FindSymbol(const char* name) const
{
  // Looked up through the handle, the search covers the libraries libcurl was loaded with, in the order
  // the loader placed them.
  return m_pHandle != nullptr ? dlsym(m_pHandle, name) : nullptr;
}

const CurlLibrary* CurlLibrary::Get()
{
  std::call_once(g_loadOnce, [] {
    static CurlLibrary library;
    std::string error;
    if (library.Load(error))
    {
      g_pLibrary = &library;
      return;
    }
    g_loadError = error;
    // The loader's words name the folders it looked in, which the environment may choose.
    Util::SayLine("Network transfers are unavailable: %s", Util::ShownText(error).c_str());
  });
  return g_pLibrary;
}

std::string CurlLibrary::GetLoadError()
{
  Get();
  return g_loadError;
}

} // namespace Platform
