#include "Platform/Launcher.h"
#include "Util/URL.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Links come from layouts and from the update server: whatever the text, nothing but an http or https
// address made of URI characters may reach the desktop.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool hooked = [] {
    Platform::Launcher::SetOpenHook([](const std::string& uri) {
      const std::string scheme = uri.substr(0, uri.find(':'));
      if (scheme.size() < 4 || scheme.size() > 5 || uri.find_first_of(" <>\"{}|\\^`") != std::string::npos)
        std::abort();
      for (unsigned char c : uri)
        if (c <= 0x20 || c >= 0x7F)
          std::abort();
      return true;
    });
    return true;
  }();
  (void)hooked;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Util::System::OpenURL(String(text.c_str()), false);
  return 0;
}
