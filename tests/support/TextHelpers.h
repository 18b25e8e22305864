#pragma once

#include "Util/String.h"

#include <string>

namespace hc::test {

// A framework string as a standard one, every byte kept, for comparisons that print readably.
inline std::string Std(const String& text)
{
  return std::string(text.c_str(), text.Length());
}

// How many times pattern occurs in text, overlapping occurrences counted.
inline size_t CountOf(const std::string& text, const std::string& pattern)
{
  size_t count = 0;
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1))
    ++count;
  return count;
}

} // namespace hc::test
