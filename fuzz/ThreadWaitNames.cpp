#include "Platform/ThreadWait.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// The environment's names for the display and the buses, as a waiting thread's peers are matched with
// them: DISPLAY, DBUS_SESSION_BUS_ADDRESS and AT_SPI_BUS_ADDRESS of any bytes, one a line. They are read
// whole, and a thread that runs is said as nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string input(reinterpret_cast<const char*>(data), size);
  const char* const names[] = {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"};
  size_t start = 0;
  for (const char* name : names)
  {
    size_t end = input.find('\n', start);
    if (end == std::string::npos)
      end = input.size();
    const std::string value = start <= input.size() ? input.substr(start, end - start) : std::string();
    setenv(name, value.c_str(), 1);
    start = end + 1;
  }
  Platform::ThreadWait wait(Platform::ThreadWait::CallingThread());
  wait.Sample();
  const char* display = std::getenv("DISPLAY");
  if (wait.GetDisplayName() != (display != nullptr ? display : "") || !wait.Describe().empty() ||
      wait.WaitsForDisplay())
    std::abort();
  return 0;
}
