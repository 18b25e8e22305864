#include "TestAutomation/Screenshot.h"

#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Designer/Design.h"
#include "UI/Drawing/PNGBitmap.h"
#include "UI/Frame.h"
#include "Util/FilePath.h"
#include "Util/NamedFile.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace UI {

namespace {

void RepaintWithDesign(Frame* frame, bool suppressed)
{
  frame->SetDesignSuppressed(suppressed);
  frame->Invalidate(frame->GetClientRect(), false);
  frame->Paint(true);
}

// The area cut to the image; empty (right < left) when nothing of it lies on the image.
Rect CutToImage(const Rect& area, const DIBits& image)
{
  Rect cut(std::max(area.left, 0), std::min(area.right, image.m_nWidth - 1), std::max(area.top, 0),
           std::min(area.bottom, image.m_nHeight - 1));
  return cut;
}

// The process's file creation mask, read without setting it: umask() can only be read by changing it
// for a moment, and a file another thread creates in that moment would get the wrong mode. False when
// the system does not tell (kernels before 4.7).
bool ReadCreationMask(mode_t& mask)
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
  {
    if (line.compare(0, 6, "Umask:") == 0)
    {
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
      return true;
    }
  }
  return false;
}

// The picture is the user's file: the mode a plain create would give, not the private one of a
// temporary file. When the mask cannot be read the file stays private.
mode_t CreationMode()
{
  mode_t mask = 0;
  return ReadCreationMask(mask) ? 0666 & ~mask : 0600;
}

// libpng's output: the compressed picture grows in memory until it is put on disk whole.
void AppendToText(png_structp png, png_bytep data, png_size_t count)
{
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), count);
}

void FlushNothing(png_structp)
{
}

bool IsEmptyArea(const Rect& area)
{
  return area.right < area.left || area.bottom < area.top;
}

// The rows of the image inside cut, in red, green, blue, alpha order with alpha 255, through row.
void WriteOpaqueRows(png_structp png, const DIBits& image, const Rect& cut, unsigned char* row)
{
  const int width = cut.right - cut.left + 1;
  for (int r = cut.top; r <= cut.bottom; ++r)
  {
    const uint32* source = image.GetPixels() + static_cast<size_t>(r) * image.m_nStride + cut.left;
    for (int c = 0; c < width; ++c)
    {
      row[4 * c] = static_cast<unsigned char>(source[c] >> 16);
      row[4 * c + 1] = static_cast<unsigned char>(source[c] >> 8);
      row[4 * c + 2] = static_cast<unsigned char>(source[c]);
      row[4 * c + 3] = 0xff;
    }
    png_write_row(png, row);
  }
}

} // namespace

boost::shared_ptr<DIBits> CaptureFrame(Frame* frame)
{
  MemoryDrawContext* surface = frame ? dynamic_cast<MemoryDrawContext*>(frame->GetDrawContext()) : nullptr;
  if (!surface)
    return boost::shared_ptr<DIBits>();
  const bool saved = frame->IsDesignSuppressed();
  RepaintWithDesign(frame, true);
  boost::shared_ptr<DIBits> image = surface->CopyToDIBits();
  RepaintWithDesign(frame, saved);
  return image;
}

Rect GetScreenshotArea(Frame* frame)
{
  if (const Design* design = frame->GetDesign())
    return design->GetTrimRect();
  const Rect& client = frame->GetClientRect();
  return Rect(0, client.right - client.left, 0, client.bottom - client.top);
}

boost::shared_ptr<DIBits> CropImage(Frame* frame, const Rect& rect)
{
  if (IsEmptyArea(rect))
    return boost::shared_ptr<DIBits>();
  boost::shared_ptr<DIBits> image = CaptureFrame(frame);
  if (!image || image->IsEmpty())
    return boost::shared_ptr<DIBits>();
  const Rect cut = CutToImage(rect, *image);
  // A rectangle wholly off the surface gives no picture rather than one without pixels.
  if (IsEmptyArea(cut))
    return boost::shared_ptr<DIBits>();
  const int width = cut.right - cut.left + 1;
  const int height = cut.bottom - cut.top + 1;
  boost::shared_ptr<DIBits> result = DIBits::Create(Size(width, height));
  for (int r = 0; r < height; ++r)
  {
    const uint32* source = image->GetPixels() + static_cast<size_t>(cut.top + r) * image->m_nStride + cut.left;
    uint32* target = result->GetPixels() + static_cast<size_t>(r) * result->m_nStride;
    for (int c = 0; c < width; ++c)
      target[c] = source[c] | 0xff000000u;
  }
  return result;
}

int WritePNGFile(const boost::shared_ptr<DIBits>& image, const Util::FilePath& path, PNG::ProgressCallback progress,
                 void* callbackData, bool flag)
{
  if (!image || image->IsEmpty())
    return 1;
  PNG::Bitmap bitmap(image->m_nWidth, image->m_nHeight);
  for (int y = 0; y < image->m_nHeight; ++y)
  {
    const uint32* row = image->GetPixels() + static_cast<size_t>(y) * image->m_nStride;
    for (int x = 0; x < image->m_nWidth; ++x)
    {
      bitmap.m_redRows[y][x] = static_cast<float>((row[x] >> 16) & 0xff);
      bitmap.m_greenRows[y][x] = static_cast<float>((row[x] >> 8) & 0xff);
      bitmap.m_blueRows[y][x] = static_cast<float>(row[x] & 0xff);
    }
  }
  return PNG::WriteFile(path.GetStoredString(), bitmap, false, flag, progress, callbackData, PNG::WriteOptions());
}

void OnScreenshotPNGWarning(png_structp, png_const_charp message)
{
  // There is no log to keep it in.
  const std::string text = std::string("libpng warning: ") + (message ? message : "");
  (void)text;
}

void OnScreenshotPNGError(png_structp png, png_const_charp message)
{
  OnScreenshotPNGWarning(png, message);
  png_longjmp(png, 1);
}

bool WriteScreenshotPNG(const DIBits& image, const Rect& area, const String& path)
{
  if (image.IsEmpty() || IsEmptyArea(area) || path.IsEmpty())
    return false;
  const Rect cut = CutToImage(area, image);
  if (IsEmptyArea(cut))
    return false;
  const int width = cut.right - cut.left + 1;
  const int height = cut.bottom - cut.top + 1;
  // One row at a time: a copy of the whole picture would cost more in fresh memory than the rows
  // cost to convert; only the compressed picture is held whole.
  std::vector<unsigned char> row(static_cast<size_t>(width) * 4);

  std::string compressed;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnScreenshotPNGError,
                                            &OnScreenshotPNGWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Set after the jump point, so kept in memory across libpng's jump back.
  volatile bool complete = false;
  if (png && info && setjmp(png_jmpbuf(png)) == 0)
  {
    png_set_write_fn(png, &compressed, &AppendToText, &FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Screens are mostly flat areas and repeated rows: two cheap filters and zlib's fast matching
    // compress them to within a fifth of the slow settings' size in about half the time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    WriteOpaqueRows(png, image, cut, row.data());
    png_write_end(png, info);
    complete = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // Put beside the target and renamed over it whole; a name that holds anything but a regular file is
  // refused and left as it is.
  return complete && Util::NamedFile::ReplaceWhole(path, compressed.data(), compressed.size(), CreationMode()) ==
                       Util::NamedFile::State::Open;
}

} // namespace UI
