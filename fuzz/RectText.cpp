#include "Util/Rect.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Window geometry is read back from preference files, which anyone can edit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::string text(reinterpret_cast<const char*>(data), size);
  bool ok = false;
  UI::Rect rect = UI::Rect::FromString(String(text.c_str()), &ok);
  if (ok)
  {
    bool again = false;
    if (UI::Rect::FromString(rect.ToString(), &again) != rect || !again)
      std::abort();
  }
  else if (rect != UI::Rect())
  {
    std::abort();
  }
  return 0;
}
