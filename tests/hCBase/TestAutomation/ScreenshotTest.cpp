#include "../UI/FrameworkTestSupport.h"

#include "TestAutomation/Screenshot.h"
#include "UI/Controls/Box.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "Util/FilePath.h"

#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Every change of the process's file creation mask in this program, counted: the mask is shared by all
// threads, so a writer that sets it for a moment gives the files other threads create meanwhile the
// wrong mode.
std::atomic<int> g_maskChanges{0};

} // namespace

extern "C" mode_t umask(mode_t mask) noexcept
{
  ++g_maskChanges;
  static const auto real = reinterpret_cast<mode_t (*)(mode_t)>(dlsym(RTLD_NEXT, "umask"));
  return real(mask);
}

using hc::test::FrameworkScene;
using UI::Rect;

namespace {

// The PNG decoded by cairo, as 0xAARRGGBB words, with its size.
struct Decoded
{
  int m_width = 0;
  int m_height = 0;
  bool m_hasAlpha = false;
  std::vector<uint32_t> m_pixels;
};

Decoded Decode(const std::string& path)
{
  Decoded result;
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
  {
    result.m_width = cairo_image_surface_get_width(surface);
    result.m_height = cairo_image_surface_get_height(surface);
    result.m_hasAlpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < result.m_height; ++y)
      for (int x = 0; x < result.m_width; ++x)
        result.m_pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
  }
  cairo_surface_destroy(surface);
  return result;
}

std::string Temporary(const char* name)
{
  return std::string(::testing::TempDir()) + name;
}

// A 40 x 30 frame painted into memory: a blue background with a red box at (10, 5) of 8 x 6.
class ScreenshotTest : public ::testing::Test
{
protected:
  ScreenshotTest()
    : m_pSurface(new UI::MemoryDrawContext("Back buffer"))
    , m_scene(40, 30, false, m_pSurface)
  {
    m_scene.GetFrame()->SetBackgroundColor(0xFF0000FFu);
    new UI::Box(m_scene.GetFrame(), nullptr, "Red", false, 0, 0xFFFF0000u, Rect(10, 17, 5, 10));
    m_scene.GetFrame()->Paint(true);
  }

  static uint32_t Expected(int x, int y) { return x >= 10 && x <= 17 && y >= 5 && y <= 10 ? 0xFFFF0000u : 0xFF0000FFu; }

  UI::MemoryDrawContext* m_pSurface;
  FrameworkScene m_scene;
};

TEST_F(ScreenshotTest, CropIsOpaqueAndCutToTheSurface)
{
  const struct
  {
    Rect m_rect;
    int m_width;
    int m_height;
  } cases[] = {
    { Rect(8, 19, 4, 11), 12, 8 },
    // Beyond the surface (the window shrank after the rectangle was drawn): cut to it.
    { Rect(30, 59, 20, 49), 10, 10 },
    // Wholly off the surface, or empty: no picture at all.
    { Rect(50, 59, 0, 9), 0, 0 },
    { Rect(5, 4, 0, 9), 0, 0 },
  };
  for (const auto& c : cases)
  {
    boost::shared_ptr<UI::DIBits> image = UI::CropImage(m_scene.GetFrame(), c.m_rect);
    if (c.m_width == 0)
    {
      EXPECT_FALSE(image) << c.m_rect.left;
      continue;
    }
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetSize(), UI::Size(c.m_width, c.m_height));
    for (int y = 0; y < c.m_height; ++y)
      for (int x = 0; x < c.m_width; ++x)
        ASSERT_EQ(image->GetPixels()[y * image->m_nStride + x], Expected(c.m_rect.left + x, c.m_rect.top + y));
  }
}

TEST_F(ScreenshotTest, FileIsAnOpaqueRgbaPngOfTheArea)
{
  boost::shared_ptr<UI::DIBits> whole = UI::CaptureFrame(m_scene.GetFrame());
  ASSERT_TRUE(whole);
  // Transparent words on the surface still come out opaque.
  whole->GetPixels()[0] &= 0x00FFFFFFu;
  const std::string path = Temporary("shot.png");
  ASSERT_TRUE(UI::WriteScreenshotPNG(*whole, Rect(8, 19, 0, 11), path.c_str()));
  const Decoded decoded = Decode(path);
  ASSERT_EQ(decoded.m_width, 12);
  ASSERT_EQ(decoded.m_height, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      ASSERT_EQ(decoded.m_pixels[y * 12 + x], Expected(8 + x, y)) << x << "," << y;
  std::ifstream file(path, std::ios::binary);
  std::string header(26, '\0');
  file.read(&header[0], 26);
  EXPECT_EQ(header[24], 8);  // bits per sample
  EXPECT_EQ(header[25], 6);  // RGBA
  file.close();

  // An area away from both edges: each row of the file starts at the area's own row and column.
  ASSERT_TRUE(UI::WriteScreenshotPNG(*whole, Rect(6, 12, 3, 10), path.c_str()));
  const Decoded inner = Decode(path);
  ASSERT_EQ(inner.m_width, 7);
  ASSERT_EQ(inner.m_height, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 7; ++x)
      ASSERT_EQ(inner.m_pixels[y * 7 + x], Expected(6 + x, 3 + y)) << x << "," << y;

  // An area wholly off the surface writes nothing and leaves the old file as it was.
  std::ifstream before(path, std::ios::binary);
  const std::string old((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(UI::WriteScreenshotPNG(*whole, Rect(100, 120, 0, 5), path.c_str()));
  std::ifstream after(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), old);
  // A folder that does not exist: nothing, and no stray file.
  EXPECT_FALSE(UI::WriteScreenshotPNG(*whole, Rect(0, 5, 0, 5), Temporary("missing/shot.png").c_str()));
  std::remove(path.c_str());
}

// The file gets the mode a plain create would give under the process's mask, and the mask itself is
// never set, not even for a moment.
TEST_F(ScreenshotTest, FileModeFollowsTheMaskWithoutChangingIt)
{
  boost::shared_ptr<UI::DIBits> whole = UI::CaptureFrame(m_scene.GetFrame());
  ASSERT_TRUE(whole);
  const std::string path = Temporary("masked.png");
  const mode_t saved = umask(022);
  for (const mode_t mask : { mode_t(022), mode_t(027), mode_t(077) })
  {
    umask(mask);
    const int before = g_maskChanges;
    ASSERT_TRUE(UI::WriteScreenshotPNG(*whole, Rect(0, 9, 0, 9), path.c_str()));
    EXPECT_EQ(g_maskChanges - before, 0) << std::oct << mask;
    struct stat info = {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask) << std::oct << mask;
  }
  umask(saved);
  std::remove(path.c_str());
}

TEST_F(ScreenshotTest, PixelImageGoesThroughThePngWriter)
{
  boost::shared_ptr<UI::DIBits> image = UI::CropImage(m_scene.GetFrame(), Rect(8, 19, 4, 11));
  const std::string path = Temporary("written.png");
  EXPECT_EQ(UI::WritePNGFile(image, Util::FilePath(path.c_str()), nullptr, nullptr, false), 0);
  const Decoded decoded = Decode(path);
  ASSERT_EQ(decoded.m_width, 12);
  for (int y = 0; y < decoded.m_height; ++y)
    for (int x = 0; x < decoded.m_width; ++x)
      ASSERT_EQ(decoded.m_pixels[y * 12 + x] | 0xFF000000u, Expected(8 + x, 4 + y));
  std::remove(path.c_str());
}

} // namespace
