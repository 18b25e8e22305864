/*
 * Reads an SVG file into a path store and draws it through an AGG renderer. Load parses first and
 * then measures the paths; ComputeTransform takes its centre from that box, so it depends on an
 * earlier Load. Both draw methods pass the whole image to RenderSVG.
 */
#include "UI/Drawing/SVGImage.h"

#include "UI/Drawing/AGGRenderer.h"
#include "UI/Drawing/AggSvgException.h"
#include "Util/FilePath.h"

#include <string>

namespace UI {

SVGImage::SVGImage()
  : m_parser(m_path)
  , m_handler(m_parser)
  , m_sTooLargeError(String("The drawing needs more than ") +
                     std::to_string(agg::svg::path_renderer::max_vertices).c_str() +
                     " vertices; it was drawn up to there")
{
  // Handler and parser refer to each other, so this half of the link waits until both are
  // constructed.
  m_parser.SetHandler(&m_handler);
}

SVGImage::SVGImage(const String& path) : SVGImage()
{
  Load(path.IsNull() ? "" : path.c_str());
}

bool SVGImage::Load(const char* path)
{
  m_sLoadError = String("");
  bool parsed = false;
  try
  {
    parsed = m_parser.ParseFile(Util::FilePath(path));
    if (!parsed)
      m_sLoadError = String("The file cannot be read or is not well-formed XML: ") + path;
  }
  catch (const agg::svg::exception& e)
  {
    m_sLoadError = String(e.msg());
  }
  // The drawing keeps the winding its author gave it: turning every polygon one way would fill the
  // holes of the non-zero rule.
  const bool drawn = m_path.bounding_rect(&m_dX1, &m_dY1, &m_dX2, &m_dY2);
  // The box is measured even after a failed parse, so the paths read before the error can still be
  // placed.
  return parsed && drawn;
}

const String& SVGImage::GetLoadError() const
{
  // A load error takes precedence over the vertex limit.
  return m_sLoadError.IsEmpty() && m_path.budget_exhausted() ? m_sTooLargeError : m_sLoadError;
}

void SVGImage::ComputeTransform(agg::trans_affine& mtx) const
{
  const double cx = (m_dX1 + m_dX2) / 2.0;
  const double cy = (m_dY1 + m_dY2) / 2.0;
  // Box (0, 0, 100, 50), scale 2, no rotation, x offset 10: corner (0, 0) goes to (-50, -25),
  // (-100, -50), then (-40, -25).
  mtx *= agg::trans_affine_translation(-cx, -cy);
  mtx *= agg::trans_affine_scaling(m_dScale);
  mtx *= agg::trans_affine_rotation(m_dRotation * agg::pi / 180.0);
  mtx *= agg::trans_affine_translation(cx + m_dOffsetX, cy + m_dOffsetY);
}

void SVGImage::Draw(DrawContext* target) const
{
  AGGRenderer renderer("SVG Renderer", target);
  renderer.RenderSVG(*this, Rect());
}

void SVGImage::DrawWithRenderer(AGGRenderer& renderer) const { renderer.RenderSVG(*this, Rect()); }

void SVGImage::GetBoundingBox(double* x1, double* y1, double* x2, double* y2) const
{
  *x1 = m_dX1;
  *y1 = m_dY1;
  *x2 = m_dX2;
  *y2 = m_dY2;
}

} // namespace UI
