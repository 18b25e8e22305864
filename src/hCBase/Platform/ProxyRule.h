#pragma once

#include <string>

namespace Platform {

// The proxy an exchange goes through, and the variable that named it.
struct ProxyChoice
{
  std::string m_proxy;    // as the variable gives it (libcurl reads the kind from its scheme); empty: none
  std::string m_variable; // http_proxy, https_proxy, HTTPS_PROXY, all_proxy or ALL_PROXY

  bool IsUsed() const { return !m_proxy.empty(); }
};

// Which proxy the environment names for an address, by the variables as libcurl and most programs read
// them. The transfer core hands libcurl the choice made here (and no list of exceptions), so that a
// failure can say whether the proxy or the server failed, and both always agree.
// - An http address: http_proxy (lower case only: a web server sets HTTP_PROXY from a client's "Proxy"
//   header for the programs it starts), else all_proxy, else ALL_PROXY.
// - An https address: https_proxy, else HTTPS_PROXY, else all_proxy, else ALL_PROXY.
// An empty variable counts as unset.
// - no_proxy, else NO_PROXY, names the hosts reached without one: "*" all of them; otherwise a list of
//   names and addresses separated by commas or blanks. A name matches itself and every name under it,
//   with or without a leading dot, ignoring case and trailing dots ("example.com" and ".example.com"
//   match "www.example.com", not "notexample.com"); an IPv4 or IPv6 address matches itself, and with a
//   "/bits" suffix every address of that prefix.
class ProxyRule
{
public:
  // scheme: "http" or "https"; host: the address's host as a URL writes it (an IPv6 address in brackets).
  static ProxyChoice For(const std::string& scheme, const std::string& host);

  // Whether noProxy (the value of no_proxy) names host.
  static bool IsExempt(const std::string& host, const std::string& noProxy);
};

} // namespace Platform
