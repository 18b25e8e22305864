// The start-up check of the main window's layout on arbitrary bytes: a resources file is outside
// input, and the check runs before anything else looks at it.
#include "CrashReporter/App/MainWindowLayout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // An exact copy, so that the sanitizer sees every read past the end.
  const std::vector<char> bytes(data, data + size);
  const String problem = UI::CheckMainWindowLayout(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return static_cast<int>(problem.Length() & 0);
}
