#include "UI/Drawing/DIBSection.h"

#include "UI/Drawing/DIBits.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace UI {
namespace Native {

namespace {

// A block this large is mapped with its pages already in place. A window's buffer is written whole at
// its first paint, and taking its pages one fault at a time costs more than writing them. Under the
// address sanitizer every block stays on the heap, where writes past its end are caught.
#if defined(__SANITIZE_ADDRESS__)
const uint64_t kMappedBytes = UINT64_MAX;
#else
const uint64_t kMappedBytes = 256 * 1024;
#endif

uint64_t WordCount(int stride, int height)
{
  if (stride <= 0 || height <= 0)
    return 0;
  return static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
}

} // namespace

DIBSection::DIBSection(const Size& size)
  : m_size(size)
{
  if (size.width < 0 || size.height < 0)
    return;
  m_nStride = RoundStride(size.width);
  const uint64_t count = WordCount(m_nStride, size.height);
  // A row of the largest width rounds past int; so would a block past what can be addressed.
  if (m_nStride < size.width || count > static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(uint32))
  {
    m_nStride = 0;
    throw std::bad_alloc();
  }
  if (count == 0)
    return;
  const uint64_t bytes = count * sizeof(uint32);
  if (bytes >= kMappedBytes)
  {
    // Fresh anonymous pages read as zero, as calloc's do.
    void* pages = ::mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages != MAP_FAILED)
    {
      m_pPixels = static_cast<uint32*>(pages);
      m_uMappedBytes = static_cast<size_t>(bytes);
      return;
    }
  }
  m_pPixels = static_cast<uint32*>(std::calloc(static_cast<size_t>(count), sizeof(uint32)));
  if (m_pPixels == nullptr)
    throw std::bad_alloc();
}

DIBSection::~DIBSection()
{
  if (m_uMappedBytes != 0)
    ::munmap(m_pPixels, m_uMappedBytes);
  else
    std::free(m_pPixels);
}

int DIBSection::RoundStride(int width)
{
  if (width <= 0)
    return 0;
  const int rest = width % 16;
  if (rest == 0)
    return width;
  if (width > INT32_MAX - 16)
    return -1;
  return width + (16 - rest);
}

cairo_t* DIBSection::CreateBitmapContext() const
{
  cairo_surface_t* surface = CreateCGImage();
  if (surface == nullptr)
    return nullptr;
  cairo_t* context = cairo_create(surface);
  // The context keeps its own reference to the surface.
  cairo_surface_destroy(surface);
  return context;
}

boost::shared_ptr<DIBits> DIBSection::CopyToDIBits() const
{
  boost::shared_ptr<DIBits> copy(new DIBits());
  copy->m_nWidth = m_size.width;
  copy->m_nHeight = m_size.height;
  copy->m_nStride = m_nStride;
  const uint64_t count = WordCount(m_nStride, m_size.height);
  copy->m_pPixels.reset(new uint32[static_cast<size_t>(count)]);
  if (count > 0)
    std::memcpy(copy->m_pPixels.get(), m_pPixels, static_cast<size_t>(count) * sizeof(uint32));
  return copy;
}

cairo_surface_t* DIBSection::CreateCGImage() const
{
  if (m_pPixels == nullptr)
    return nullptr;
  // RGB24 reads the same little-endian 0xAARRGGBB words and ignores the alpha byte.
  cairo_surface_t* surface =
    cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(m_pPixels), CAIRO_FORMAT_RGB24,
                                        m_size.width, m_size.height, m_nStride * 4);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

GdkPixbuf* DIBSection::CreateAlphaCGImage() const
{
  if (m_pPixels == nullptr)
    return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, m_size.width, m_size.height);
  if (pixbuf == nullptr)
    throw std::bad_alloc();
  const int rowBytes = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* bytes = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < m_size.height; ++y)
  {
    const uint32* row = m_pPixels + static_cast<size_t>(y) * m_nStride;
    guchar* out = bytes + static_cast<size_t>(y) * rowBytes;
    for (int x = 0; x < m_size.width; ++x)
    {
      const uint32 pixel = row[x];
      out[4 * x + 0] = static_cast<guchar>(pixel >> 16);
      out[4 * x + 1] = static_cast<guchar>(pixel >> 8);
      out[4 * x + 2] = static_cast<guchar>(pixel);
      out[4 * x + 3] = static_cast<guchar>(pixel >> 24);
    }
  }
  return pixbuf;
}

} // namespace Native
} // namespace UI
