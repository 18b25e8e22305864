#pragma once

#include <curl/curl.h>

#include <string>

namespace Platform {

// libcurl, loaded on first use instead of at start-up: the library and its TLS, GSS-API, LDAP and SSH
// dependencies are some thirty shared objects that the dynamic linker would otherwise map and relocate
// before the first window can show, though most runs never open a connection. Only the entry points
// the platform layer calls are resolved; each has the exact type of the libcurl declaration.
class CurlLibrary
{
public:
  static constexpr const char* kSoname = "libcurl.so.4";

  // The loaded and globally initialised library, or nullptr when it cannot be loaded or lacks an entry
  // point (then the reason is in GetLoadError() and was written once to standard error). Loads on the
  // first call from any thread, under a lock; later calls only read.
  static const CurlLibrary* Get();

  // The library where a libcurl handle already exists, so loading has succeeded.
  static const CurlLibrary& Loaded() { return *Get(); }

  // Why the library could not be loaded (loading it first if need be); empty when it is loaded.
  static std::string GetLoadError();

  // Takes out of the environment the variables that would make the TLS libraries open a file of their
  // choosing while libcurl loads, saying one line for each. Loading does it too; a program calls it
  // early as well, while it has one thread, since no other thread may read the environment meanwhile.
  static void ForgetFileVariables();

  decltype(&curl_global_init) GlobalInit = nullptr;
  decltype(&curl_easy_init) EasyInit = nullptr;
  decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
  decltype(&curl_easy_setopt) EasySetopt = nullptr;
  decltype(&curl_easy_getinfo) EasyGetinfo = nullptr;
  decltype(&curl_easy_strerror) EasyStrerror = nullptr;
  decltype(&curl_multi_init) MultiInit = nullptr;
  decltype(&curl_multi_cleanup) MultiCleanup = nullptr;
  decltype(&curl_multi_setopt) MultiSetopt = nullptr;
  decltype(&curl_multi_add_handle) MultiAddHandle = nullptr;
  decltype(&curl_multi_remove_handle) MultiRemoveHandle = nullptr;
  decltype(&curl_multi_info_read) MultiInfoRead = nullptr;
  decltype(&curl_multi_perform) MultiPerform = nullptr;
  decltype(&curl_multi_poll) MultiPoll = nullptr;
  decltype(&curl_multi_wakeup) MultiWakeup = nullptr;
  decltype(&curl_multi_socket_action) MultiSocketAction = nullptr;
  decltype(&curl_slist_append) SlistAppend = nullptr;
  decltype(&curl_slist_free_all) SlistFreeAll = nullptr;
  decltype(&curl_url) Url = nullptr;
  decltype(&curl_url_cleanup) UrlCleanup = nullptr;
  decltype(&curl_url_set) UrlSet = nullptr;
  decltype(&curl_url_get) UrlGet = nullptr;
  decltype(&curl_free) Free = nullptr;
  decltype(&curl_version_info) VersionInfo = nullptr;
  decltype(&curl_global_sslset) GlobalSslSet = nullptr;

  // The version of the library loaded (0xMMmmpp): options newer than the oldest library this program
  // runs with are set only where it has them.
  unsigned int GetVersion() const { return m_uVersion; }
  // The TLS library libcurl was built with, as libcurl names it ("OpenSSL/3.0.19"); empty without one.
  const std::string& GetTlsLibrary() const { return m_tlsLibrary; }
  // Whether libcurl's TLS backend is its OpenSSL one, whatever library of that family it runs on (OpenSSL,
  // or a library that offers its interface under another name): then its contexts are that library's.
  bool HasOpenSslBackend() const { return m_bOpenSslBackend; }
  // A function of libcurl or of a library it depends on (its TLS library among them); null without one.
  void* FindSymbol(const char* name) const;

private:
  CurlLibrary() = default;
  // Opens the library and resolves every entry point; false with the reason otherwise.
  bool Load(std::string& error);

  void* m_pHandle = nullptr;
  unsigned int m_uVersion = 0;
  std::string m_tlsLibrary;
  bool m_bOpenSslBackend = false;
};

} // namespace Platform
