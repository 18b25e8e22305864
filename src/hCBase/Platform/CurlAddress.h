#pragma once

#include "Platform/ProxyRule.h"

#include <string>

namespace Platform {

// Addresses as libcurl reads them (its URL interface), so that what a transfer decides of an address is
// what libcurl will make of it.
class CurlAddress
{
public:
  // Whether libcurl can read the text as an address at all; false too when libcurl could not be loaded.
  static bool IsWellFormed(const std::string& url);
  // The absolute address a Location names, seen from the address that answered; false when it names none
  // that libcurl could go to.
  static bool Resolve(const std::string& from, const std::string& location, std::string& target);
  // The proxy the environment names for the address (none for one libcurl cannot read).
  static ProxyChoice ProxyFor(const std::string& url);
};

} // namespace Platform
