/*
 * Builds, copies, crops and recolours images that each hold a block of stride x height words.
 * Block sizes go through AllocateWords, which throws rather than return a short block, and
 * WordCount then gives the same size for copying or filling. The copy constructor duplicates the
 * pixels, and assignment, Clone and Tint are built on it, so their results can be changed without
 * touching the source. SetRGB is the exception that writes into the image it is given.
 */
#include "UI/Drawing/DIBits.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace UI {

namespace {

// A block of count words; sizes are multiplied in 64 bits, and a block that could not be addressed
// fails like any other allocation instead of coming out short.
uint32* AllocateWords(int64_t stride, int64_t height)
{
  // A zero or negative size still yields a non-null block, so a 0 x 5 image owns a pointer yet
  // counts as empty by its width.
  if (stride <= 0 || height <= 0)
    return new uint32[0];
  const uint64_t count = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
  if (count > static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(uint32))
    throw std::bad_alloc();
  return new uint32[static_cast<size_t>(count)];
}

// Where this sizes a copy or a fill, AllocateWords has already accepted the same two numbers, so
// the product fits.
size_t WordCount(int stride, int height)
{
  if (stride <= 0 || height <= 0)
    return 0;
  return static_cast<size_t>(stride) * static_cast<size_t>(height);
}

// The single-precision value nearest 1/255.
float OneOver255()
{
  const uint32_t bits = 0x3B808081u;
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

} // namespace

DIBits::DIBits() = default;

DIBits::DIBits(const DIBits& other)
  : m_nStride(other.m_nStride)
  , m_nWidth(other.m_nWidth)
  , m_nHeight(other.m_nHeight)
  , m_bHasTransparency(other.m_bHasTransparency)
{
  if (other.m_pPixels)
  {
    // The whole stride is copied, including the words right of the width, so the source block must
    // really hold stride x height words.
    m_pPixels.reset(AllocateWords(m_nStride, m_nHeight));
    const size_t count = WordCount(m_nStride, m_nHeight);
    if (count > 0)
      std::memcpy(m_pPixels.get(), other.m_pPixels.get(), count * sizeof(uint32));
  }
}

DIBits& DIBits::operator=(const DIBits& other)
{
  if (this != &other)
  {
    // The copy is made before any member changes, so a failed allocation leaves this image as it
    // was. The local copy then drops its share of the block, and this object remains the owner.
    DIBits copy(other);
    m_pPixels = copy.m_pPixels;
    m_nStride = copy.m_nStride;
    m_nWidth = copy.m_nWidth;
    m_nHeight = copy.m_nHeight;
    m_bHasTransparency = copy.m_bHasTransparency;
  }
  return *this;
}

DIBits::~DIBits() = default;

boost::shared_ptr<DIBits> DIBits::Create(const Size& size, checked_value<uint32> fillColor)
{
  boost::shared_ptr<DIBits> image(new DIBits());
  if (size.width < 0 || size.height < 0)
  {
    image->m_nWidth = image->m_nHeight = image->m_nStride = -1;
    return image;
  }
  image->m_nWidth = size.width;
  image->m_nHeight = size.height;
  image->m_nStride = size.width;
  image->m_pPixels.reset(AllocateWords(size.width, size.height));
  // Without a fill colour the words stay uninitialised. The transparency flag stays false whatever
  // alpha the fill has, so a caller that needs it sets it, as DecodePNG does.
  if (fillColor.m_bValid)
  {
    uint32* pixels = image->m_pPixels.get();
    const size_t count = WordCount(size.width, size.height);
    for (size_t i = 0; i < count; ++i)
      pixels[i] = fillColor.m_val;
  }
  return image;
}

boost::shared_ptr<DIBits> DIBits::Clone(const DIBits& image)
{
  return boost::shared_ptr<DIBits>(new DIBits(image));
}

// Only the block is replaced: the caller sets width, height, stride and the transparency flag to
// match. The block is later freed with delete[].
void DIBits::SetPixels(uint32* block)
{
  m_pPixels.reset(block);
}

DIBits DIBits::Crop(const DIBits& image, const Rect& rect)
{
  DIBits result;
  const Rect area = Rect::Intersect(rect, image.GetRect());
  if (area.IsEmpty() || !image.m_pPixels)
    return result;
  result.m_nWidth = area.Width();
  result.m_nHeight = area.Height();
  result.m_nStride = result.m_nWidth;
  // The flag is inherited without looking at the pixels, so an opaque part cut from a translucent
  // image is still marked transparent.
  result.m_bHasTransparency = image.m_bHasTransparency;
  result.m_pPixels.reset(AllocateWords(result.m_nStride, result.m_nHeight));
  for (int y = 0; y < result.m_nHeight; ++y)
  {
    // Source rows advance by the source's stride, result rows by the new width. With stride 16,
    // top 2 and left 3, row y = 1 is read from word (2 + 1) x 16 + 3 = 51.
    const uint32* from = image.m_pPixels.get() + static_cast<size_t>(area.top + y) * image.m_nStride + area.left;
    std::memcpy(result.m_pPixels.get() + static_cast<size_t>(y) * result.m_nStride, from,
                static_cast<size_t>(result.m_nWidth) * sizeof(uint32));
  }
  return result;
}

boost::shared_ptr<DIBits> DIBits::Crop(const boost::shared_ptr<DIBits>& image, const Rect& rect)
{
  // A null image gives an empty image here, not a null pointer.
  if (!image)
    return boost::shared_ptr<DIBits>(new DIBits());
  return boost::shared_ptr<DIBits>(new DIBits(Crop(*image, rect)));
}

DIBits DIBits::Tint(const DIBits& image, uint32 color, bool scaleAlpha)
{
  DIBits result(image);
  if (result.m_nWidth < 0 || result.m_nHeight < 0 || WordCount(result.m_nWidth, result.m_nHeight) == 0 ||
      !result.m_pPixels)
    return result;
  // Colour alpha 128 gives a factor of about 0.502, so a pixel alpha of 200 becomes 100.39 and is
  // cut to 100. Colour alpha 255 gives exactly 1 and leaves the alphas alone.
  const float factor = scaleAlpha ? static_cast<float>(color >> 24) * OneOver255() : 1.0f;
  const uint32 rgb = color & 0x00FFFFFFu;
  for (int y = 0; y < result.m_nHeight; ++y)
  {
    uint32* row = result.m_pPixels.get() + static_cast<size_t>(y) * result.m_nStride;
    for (int x = 0; x < result.m_nWidth; ++x)
    {
      const float alpha = static_cast<float>(row[x] >> 24) * factor;
      row[x] = (static_cast<uint32>(alpha) << 24) | rgb;
    }
  }
  return result;
}

void DIBits::SetRGB(DIBits* image, uint32 color)
{
  if (image == nullptr || image->m_nWidth < 0 || image->m_nHeight < 0 ||
      WordCount(image->m_nWidth, image->m_nHeight) == 0 || !image->m_pPixels)
    return;
  // Only the low 24 bits of each word change, so the transparency flag stays as true as it was.
  // Words between the width and the stride are not touched.
  const uint32 rgb = color & 0x00FFFFFFu;
  for (int y = 0; y < image->m_nHeight; ++y)
  {
    uint32* row = image->m_pPixels.get() + static_cast<size_t>(y) * image->m_nStride;
    for (int x = 0; x < image->m_nWidth; ++x)
      row[x] = (row[x] & 0xFF000000u) | rgb;
  }
}

} // namespace UI
