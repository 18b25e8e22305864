#include "Platform/ProxyRule.h"

#include <glib.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>

namespace Platform {
namespace {

// A variable's value, or null when it is unset or empty.
const char* ValueOf(const char* name)
{
  const char* value = secure_getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}

// Whether the first `bits` bits of two addresses agree.
bool SamePrefix(const unsigned char* a, const unsigned char* b, unsigned int bits)
{
  const unsigned int whole = bits / 8;
  if (std::memcmp(a, b, whole) != 0)
    return false;
  const unsigned int rest = bits % 8;
  if (rest == 0)
    return true;
  const unsigned char mask = static_cast<unsigned char>(0xFF << (8 - rest));
  return (a[whole] & mask) == (b[whole] & mask);
}

// Whether an address entry ("10.0.0.0/8", "::1", "[fe80::]/10") names the host's address.
bool AddressMatches(int family, const unsigned char* host, std::string entry)
{
  const unsigned int size = family == AF_INET ? 4 : 16;
  unsigned int bits = size * 8;
  const size_t slash = entry.find('/');
  if (slash != std::string::npos)
  {
    // The length as curl reads it: the number its text begins with; none, or 0, is the whole address (so
    // "10.0.0.1/" and "10.0.0.1/0" name that one address, never every address).
    const long count = std::strtol(entry.c_str() + slash + 1, nullptr, 10);
    if (count < 0 || count > long(size * 8))
      return false;
    if (count > 0)
      bits = static_cast<unsigned int>(count);
    entry.erase(slash);
  }
  if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']')
    entry = entry.substr(1, entry.size() - 2);
  unsigned char address[16];
  return inet_pton(family, entry.c_str(), address) == 1 && SamePrefix(host, address, bits);
}

// Whether a name entry ("example.com", ".example.com") names the host: itself or a name under it.
bool NameMatches(const std::string& host, std::string entry)
{
  if (!entry.empty() && entry.back() == '.')
    entry.pop_back();
  if (!entry.empty() && entry.front() == '.')
    entry.erase(0, 1);
  if (entry.empty() || entry.size() > host.size())
    return false;
  const size_t at = host.size() - entry.size();
  if (at > 0 && host[at - 1] != '.')
    return false;
  return g_ascii_strcasecmp(host.c_str() + at, entry.c_str()) == 0;
}

} // namespace

bool ProxyRule::IsExempt(const std::string& host, const std::string& noProxy)
{
  if (noProxy == "*")
    return true;
  // The host as an address, or as a name without its trailing dot.
  std::string name = host;
  int family = 0;
  unsigned char address[16];
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
  {
    name = name.substr(1, name.size() - 2);
    if (inet_pton(AF_INET6, name.c_str(), address) == 1)
      family = AF_INET6;
  }
  else if (inet_pton(AF_INET, name.c_str(), address) == 1)
  {
    family = AF_INET;
  }
  else if (!name.empty() && name.back() == '.')
  {
    name.pop_back();
  }
  size_t at = 0;
  while (at < noProxy.size())
  {
    while (at < noProxy.size() && (IsBlank(noProxy[at]) || noProxy[at] == ','))
      ++at;
    const size_t start = at;
    while (at < noProxy.size() && !IsBlank(noProxy[at]) && noProxy[at] != ',')
      ++at;
    if (at == start)
      continue;
    const std::string entry = noProxy.substr(start, at - start);
    if (family != 0 ? AddressMatches(family, address, entry) : NameMatches(name, entry))
      return true;
  }
  return false;
}

ProxyChoice ProxyRule::For(const std::string& scheme, const std::string& host)
{
  static const char* const kForHttp[] = {"http_proxy", "all_proxy", "ALL_PROXY", nullptr};
  static const char* const kForHttps[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", nullptr};
  ProxyChoice choice;
  for (const char* const* name = g_ascii_strcasecmp(scheme.c_str(), "https") == 0 ? kForHttps : kForHttp;
       *name != nullptr; ++name)
  {
    if (const char* value = ValueOf(*name))
    {
      choice.m_proxy = value;
      choice.m_variable = *name;
      break;
    }
  }
  if (!choice.IsUsed())
    return choice;
  const char* noProxy = ValueOf("no_proxy");
  if (noProxy == nullptr)
    noProxy = ValueOf("NO_PROXY");
  if (noProxy != nullptr && IsExempt(host, noProxy))
    return ProxyChoice();
  return choice;
}

} // namespace Platform
