#pragma once

#include "Platform/RequestReach.h"

#include <ostream>

namespace Platform {

// A reach by its name in a test's failure.
inline void PrintTo(RequestReach reach, std::ostream* out)
{
  const char* const names[] = {"Short", "Refused", "Unsent", "Uncounted", "Sent", "Arrived"};
  *out << names[int(reach)];
}

} // namespace Platform
