#include "UI/Drawing/PNGBitmap.h"
#include "UI/Drawing/PNGFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The planar PNG reader on a file of arbitrary bytes, strict and lenient: it reads no more than the
// file holds, and a bitmap it fills has planes and rows of its size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = "/tmp/hcfuzz-png-" + std::to_string(::getpid()) + ".png";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  for (bool lenient : {false, true})
  {
    UI::PNG::Bitmap bitmap(1, 1);
    const int result = UI::PNG::ReadFile(path.c_str(), bitmap, lenient);
    if (result != 0 && result != 2)
      std::abort();
    const size_t count = static_cast<size_t>(bitmap.m_uWidth) * bitmap.m_uHeight;
    if (result == 0 && (bitmap.m_red.size() != count || bitmap.m_blueRows.size() != bitmap.m_uHeight))
      std::abort();
  }
  ::unlink(path.c_str());
  return 0;
}
