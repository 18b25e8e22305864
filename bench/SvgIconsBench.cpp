// SVG images against librsvg on the Adwaita symbolic icons that lie inside our subset (16 x 16,
// fill-only, no arcs, no element or property we do not read), loaded from their files and drawn. Before
// timing, the two renderings are compared per icon: at most 40 levels apart and 4 on average.
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Drawing/SVGImage.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kIcons = "/usr/share/icons/Adwaita/scalable";

// Cheap tests on the file's text come first; only an icon that passes them is loaded by SVGImage,
// which has the last word.
bool InsideSubset(const std::string& path)
{
  // A file that cannot be opened leaves the text empty; the width is then not found and the icon
  // is left out.
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  static const std::regex width("width=\"16(px)?\""), height("height=\"16(px)?\"");
  // The white space before d= keeps id="..." from matching, and [^"]* keeps the search inside the
  // path's own quotes.
  static const std::regex arcs("\\sd=\"[^\"]*[Aa]");
  // The character before opacity may be neither a hyphen nor a small letter: opacity="0.5" after a
  // space rules an icon out, fill-opacity="0.5" does not.
  static const std::regex unread("(^|[^-a-z])opacity\\s*[=:]|rgb\\(|currentColor|url\\(");
  // Only a letter or a colon may follow the bracket, so closing tags, comments and the XML
  // declaration are not taken for elements.
  static const std::regex element("<([a-zA-Z:]+)");
  // The word stroke anywhere in the text rules the icon out, even as stroke:none.
  if (!std::regex_search(text, width) || !std::regex_search(text, height) || text.find("stroke") != std::string::npos ||
      std::regex_search(text, arcs) || std::regex_search(text, unread))
    return false;
  // One element outside this list rejects the whole icon.
  for (std::sregex_iterator it(text.begin(), text.end(), element), end; it != end; ++it)
  {
    const std::string name = (*it)[1];
    if (name != "svg" && name != "path" && name != "g" && name != "rect" && name != "title" && name != "line" &&
        name != "polyline" && name != "polygon")
      return false;
  }
  UI::SVGImage image(String(path.c_str()));
  return image.GetLoadError().IsEmpty();
}

// The folders are scanned on the first call only. Callers ask for the list before their timed
// loops, so the scan is not timed. Without the icon folder the list is empty.
const std::vector<std::string>& Icons()
{
  static const std::vector<std::string> icons = [] {
    std::vector<std::string> found;
    if (DIR* top = ::opendir(kIcons))
    {
      while (dirent* folder = ::readdir(top))
      {
        // Leaves out "." and "..", which would lead the scan back to this folder and its parent.
        if (folder->d_name[0] == '.')
          continue;
        const std::string sub = std::string(kIcons) + "/" + folder->d_name;
        if (DIR* dir = ::opendir(sub.c_str()))
        {
          while (dirent* entry = ::readdir(dir))
          {
            const std::string name = entry->d_name;
            // The length test comes first because size() - 4 would wrap around for a shorter name.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".svg") == 0 && InsideSubset(sub + "/" + name))
              found.push_back(sub + "/" + name);
          }
          ::closedir(dir);
        }
      }
      ::closedir(top);
    }
    // readdir promises no order; sorting keeps the runs, and the icon named as the worst,
    // repeatable.
    std::sort(found.begin(), found.end());
    return found;
  }();
  return icons;
}

// Our rendering at size x size; scale 4 puts the drawing's box where a 64-pixel viewport would.
std::vector<uint32_t> Ours(UI::MemoryDrawContext& context, const std::string& path, int size)
{
  UI::SVGImage image(String(path.c_str()));
  const double scale = size / 16.0;
  if (scale != 1.0)
  {
    // The offset moves the box's centre c to scale * c. For a box from 2 to 14 at scale 4, c is 8
    // and the offset 3 * 16 / 2 = 24, so the centre lands on 32, the middle of 64 pixels.
    double x1, y1, x2, y2;
    image.GetBoundingBox(&x1, &y1, &x2, &y2);
    image.m_dScale = scale;
    image.m_dOffsetX = (scale - 1.0) * (x1 + x2) / 2.0;
    image.m_dOffsetY = (scale - 1.0) * (y1 + y2) / 2.0;
  }
  image.Draw(&context);
  std::vector<uint32_t> pixels;
  const auto& surface = *context.GetDIBSection();
  // Copied row by row to drop any padding. The stride here counts pixels, whereas cairo's in Rsvg
  // counts bytes.
  for (int y = 0; y < size; ++y)
    pixels.insert(pixels.end(), surface.GetPixels() + y * surface.GetStride(),
                  surface.GetPixels() + y * surface.GetStride() + size);
  return pixels;
}

// Draws on a white ground, since a new ARGB32 surface starts transparent. A file librsvg cannot
// load leaves the page white, and Compare then sees that as its rendering.
std::vector<uint32_t> Rsvg(const std::string& path, int size)
{
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), nullptr);
  const RsvgRectangle viewport = {0, 0, static_cast<double>(size), static_cast<double>(size)};
  if (handle != nullptr)
  {
    rsvg_handle_render_document(handle, cr, &viewport, nullptr);
    g_object_unref(handle);
  }
  // Cairo requires a flush before the pixels are read directly.
  cairo_surface_flush(surface);
  std::vector<uint32_t> pixels;
  // The data belongs to the surface, so the rows are copied out before it is destroyed.
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < size; ++y)
    pixels.insert(pixels.end(), reinterpret_cast<const uint32_t*>(data + y * stride),
                  reinterpret_cast<const uint32_t*>(data + y * stride) + size);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return pixels;
}

// The worst figures over all icons of one size. The largest difference and the largest mean may
// come from different icons; worstIcon goes with the former.
struct Agreement
{
  int worstMax = 0;
  double worstMean = 0.0;
  // Counts icons, not pixels: one beyond either limit adds one.
  int failing = 0;
  std::string worstIcon;
};

Agreement Compare(int size)
{
  Agreement result;
  UI::MemoryDrawContext context{String("Compare")};
  context.SetSize(UI::Size(size, size));
  for (const std::string& icon : Icons())
  {
    // Both lists hold size * size pixels without padding, so the same index is the same pixel.
    const std::vector<uint32_t> ours = Ours(context, icon, size), theirs = Rsvg(icon, size);
    int most = 0;
    double sum = 0.0;
    for (size_t i = 0; i < ours.size(); ++i)
      for (int shift = 0; shift < 24; shift += 8)
      {
        // Shifts 0, 8 and 16 take the three colour bytes and leave out alpha. The casts to int
        // come before the subtraction, as 10 - 250 would wrap around in unsigned arithmetic.
        const int d = std::abs(static_cast<int>((ours[i] >> shift) & 0xFF) - static_cast<int>((theirs[i] >> shift) & 0xFF));
        most = std::max(most, d);
        sum += d;
      }
    // At size 16 this divides by 768. A single byte off by 41 gives a mean of only 0.05 but still
    // fails by the maximum.
    const double mean = sum / (ours.size() * 3);
    if (most > result.worstMax)
    {
      result.worstMax = most;
      result.worstIcon = icon;
    }
    result.worstMean = std::max(result.worstMean, mean);
    // The whole "or" is the condition of the choice, so an icon that breaks both limits is counted
    // once.
    result.failing += most > 40 || mean > 4.0 ? 1 : 0;
    if (std::getenv("HC_BENCH_VERBOSE") != nullptr && (most > 40 || mean > 4.0))
    {
      std::fprintf(stderr, "%s at %d: max %d, mean %.2f\n", icon.c_str(), size, most, mean);
      // The pixels are printed at size 16 only, the lowest byte of each: ours on the left,
      // librsvg's on the right.
      for (int y = 0; y < size && size == 16; ++y)
      {
        for (int x = 0; x < size; ++x)
          std::fprintf(stderr, "%3d", static_cast<int>(ours[y * size + x] & 0xFF));
        std::fprintf(stderr, "   ");
        for (int x = 0; x < size; ++x)
          std::fprintf(stderr, "%3d", static_cast<int>(theirs[y * size + x] & 0xFF));
        std::fprintf(stderr, "\n");
      }
    }
  }
  return result;
}

bool CheckAgreement(benchmark::State& state, int size)
{
  const Agreement agreement = Compare(size);
  state.counters["icons"] = static_cast<double>(Icons().size());
  state.counters["max_diff"] = agreement.worstMax;
  state.counters["worst_mean"] = agreement.worstMean;
  state.counters["disagreeing"] = agreement.failing;
  // Only size 16 must agree. At 64 the differences are reported in the counters and the timing
  // goes on.
  if (size == 16 && agreement.failing > 0)
  {
    state.SkipWithError(("renderings disagree, worst " + agreement.worstIcon).c_str());
    return false;
  }
  return !Icons().empty();
}

void BM_SvgIconsOurs(benchmark::State& state)
{
  const int size = static_cast<int>(state.range(0));
  if (!CheckAgreement(state, size))
    return;
  UI::MemoryDrawContext context{String("Icons")};
  context.SetSize(UI::Size(size, size));
  const double scale = size / 16.0;
  // Each round loads every file anew, so reading and parsing are timed along with drawing.
  for (auto _ : state)
    for (const std::string& icon : Icons())
    {
      UI::SVGImage image(String(icon.c_str()));
      image.m_dScale = scale;
      image.Draw(&context);
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Icons().size()));
  // The rate is icons * 1e-6 * iterations / seconds, and its inverse is microseconds per icon: 100
  // icons in 2 ms give 0.05, inverted 20.
  state.counters["us_per_icon"] =
    benchmark::Counter(static_cast<double>(Icons().size()) * 1e-6,
                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SvgIconsRsvg(benchmark::State& state)
{
  const int size = static_cast<int>(state.range(0));
  if (Icons().empty())
    return;
  // Surface and context are made once, outside the timing; the icons are drawn over one another.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport = {0, 0, static_cast<double>(size), static_cast<double>(size)};
  for (auto _ : state)
    for (const std::string& icon : Icons())
    {
      RsvgHandle* handle = rsvg_handle_new_from_file(icon.c_str(), nullptr);
      rsvg_handle_render_document(handle, cr, &viewport, nullptr);
      g_object_unref(handle);
    }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Icons().size()));
  state.counters["us_per_icon"] =
    benchmark::Counter(static_cast<double>(Icons().size()) * 1e-6,
                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The argument is the side in pixels: 16 draws at scale 1, 64 at scale 4.
BENCHMARK(BM_SvgIconsOurs)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgIconsRsvg)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
