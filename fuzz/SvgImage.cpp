// The SVG parser on arbitrary bytes, then whatever it stored rendered into a 32 x 32 surface. A parse
// may fail; it must never crash, leak or hang, and the render must stay inside the surface.
#include "UI/Drawing/AGGRenderHelperRGBA.h"
#include "UI/Drawing/AggSvgException.h"
#include "UI/Drawing/AggSvgParser.h"
#include "UI/Drawing/AggSvgPathRenderer.h"
#include "UI/Drawing/AggSvgXmlHandler.h"

#include <agg_scanline_p.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > INT_MAX)
    return 0;
  agg::svg::path_renderer path;
  agg::svg::parser parser(path);
  agg::svg::svg_xml_handler handler(parser);
  parser.SetHandler(&handler);
  try
  {
    parser.ParseMemory(reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr);
  }
  catch (const agg::svg::exception&)
  {
  }
  double x1, y1, x2, y2;
  path.bounding_rect(&x1, &y1, &x2, &y2);

  std::vector<uint32_t> pixels(32 * 32, 0xFFFFFFFFu);
  UI::AGGRenderHelperRGBA helper(pixels.data(), UI::Size(32, 32), 32, UI::Rect(0, 31, 0, 31));
  agg::scanline_p8 scanline;
  path.render(helper.GetRasterizer(), scanline, helper.GetSolidRenderer(), agg::trans_affine(),
              agg::rect_i(0, 0, 31, 31), 1.0);
  return 0;
}
