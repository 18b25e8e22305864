#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/EmbeddedPNG.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

// The embedded-image decoder on arbitrary bytes: no crash, no read past the data, and an image it
// returns is whole (stride = width, a block for every pixel).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > INT_MAX)
    return 0;
  // A copy of exactly the input, so that a read past it is caught.
  const std::vector<char> bytes(data, data + size);
  boost::shared_ptr<UI::DIBits> image = UI::DecodePNG(static_cast<int>(size), bytes.data(), size % 2 ? 40.0f : 0.0f);
  if (image && (image->m_nWidth <= 0 || image->m_nHeight <= 0 || image->m_nStride != image->m_nWidth || !image->m_pPixels))
    std::abort();
  if (image)
  {
    uint32 sum = 0;
    for (int i = 0; i < image->m_nWidth * image->m_nHeight; ++i)
      sum += image->m_pPixels[i];
    (void)sum;
  }
  return 0;
}
