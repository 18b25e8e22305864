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
  // setenv keeps every value it was ever given, so millions of inputs would grow without end; putenv
  // takes these buffers themselves, set anew for every input.
  static std::string entries[3];
  size_t start = 0;
  for (size_t i = 0; i < 3; ++i)
  {
    const char* name = names[i];
    size_t end = input.find('\n', start);
    if (end == std::string::npos)
      end = input.size();
    const std::string value = start <= input.size() ? input.substr(start, end - start) : std::string();
    entries[i] = std::string(name) + "=" + value.substr(0, value.find('\0'));
    putenv(&entries[i][0]);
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
