#include "UI/Drawing/PNGBitmap.h"
#include "UI/Drawing/PNGFile.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

// The planar PNG reader on arbitrary bytes: no crash, no read past the data, and a bitmap it fills has
// planes and rows of its size and no alpha.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > INT_MAX)
    return 0;
  const std::vector<char> bytes(data, data + size);
  UI::PNG::Bitmap bitmap(1, 1);
  const int result = UI::PNG::ReadMemory(bytes.data(), static_cast<int>(size), bitmap);
  if (result != 0 && result != 2)
    std::abort();
  if (result == 0)
  {
    const size_t count = static_cast<size_t>(bitmap.m_uWidth) * bitmap.m_uHeight;
    if (bitmap.HasAlpha() || bitmap.m_red.size() != count || bitmap.m_blueRows.size() != bitmap.m_uHeight)
      std::abort();
    for (float value : bitmap.m_green)
      if (!(value >= 0.0f && value <= 255.0f))
        std::abort();
  }
  return 0;
}
