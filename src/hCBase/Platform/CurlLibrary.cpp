#include "Platform/CurlLibrary.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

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

// OpenSSL reads the configuration file OPENSSL_CONF names while libcurl initialises it, with a plain open
// that waits for good on a FIFO or a terminal (so does every file such a configuration includes), and it
// reads it again whenever it likes: judging the name first would not hold. So a configuration named there
// is not read at all; secure connections keep OpenSSL's defaults and this program's own settings. The
// system's configuration, which only its administrator can change, is read as usual.
void KeepOutTheNamedOpenSslConfiguration()
{
  const char* named = std::getenv("OPENSSL_CONF");
  if (named == nullptr || *named == '\0')
    return;
  // libcurl's TLS library is loaded with it by now; one built on another TLS library reads no such file.
  static const char* const kSonames[] = {"libssl.so.3", "libssl.so.1.1"};
  for (const char* soname : kSonames)
  {
    void* ssl = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (ssl == nullptr)
      continue;
    using InitSsl = int (*)(uint64_t, const void*);
    const auto init = reinterpret_cast<InitSsl>(dlsym(ssl, "OPENSSL_init_ssl"));
    // OpenSSL settles its configuration once: "none" now keeps libcurl's later "load" from reading one.
    const uint64_t kNoLoadConfig = 0x00000080;
    if (init != nullptr && init(kNoLoadConfig, nullptr) == 1)
      std::fprintf(stderr, "Network transfers do not read the OpenSSL configuration that OPENSSL_CONF names\n");
    dlclose(ssl);
    return;
  }
}

// libcurl appends the TLS secrets of every connection to the file SSLKEYLOGFILE names, opening it as it
// initialises with an open that waits for good on a FIFO. A crash upload's secrets are nobody's to log,
// and no judgement of the name would hold until libcurl opens it: the variable goes before libcurl looks.
// Programs started later do without it too; it is a debugging aid.
void KeepOutTheKeyLogFile()
{
  const char* named = std::getenv("SSLKEYLOGFILE");
  if (named == nullptr)
    return;
  ::unsetenv("SSLKEYLOGFILE");
  std::fprintf(stderr, "Network transfers do not log TLS keys to the file that SSLKEYLOGFILE names\n");
}

} // namespace

bool CurlLibrary::Load(std::string& error)
{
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
  if (!ok)
    return false;
  KeepOutTheNamedOpenSslConfiguration();
  KeepOutTheKeyLogFile();
  const CURLcode initialized = GlobalInit(CURL_GLOBAL_DEFAULT);
  if (initialized != CURLE_OK)
  {
    error = std::string(kSoname) + " failed to initialise: " + EasyStrerror(initialized);
    return false;
  }
  const curl_version_info_data* version = VersionInfo(CURLVERSION_NOW);
  m_uVersion = version != nullptr ? version->version_num : 0;
  return true;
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
    std::fprintf(stderr, "Network transfers are unavailable: %s\n", error.c_str());
  });
  return g_pLibrary;
}

std::string CurlLibrary::GetLoadError()
{
  Get();
  return g_loadError;
}

} // namespace Platform
