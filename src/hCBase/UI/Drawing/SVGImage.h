#pragma once

#include "UI/Drawing/AggSvgParser.h"
#include "UI/Drawing/AggSvgPathRenderer.h"
#include "UI/Drawing/AggSvgXmlHandler.h"
#include "Util/String.h"

namespace UI {

class AGGRenderer;
class DrawContext;

// A vector image read from an SVG file (the subset the parser knows), drawn at its own coordinates and
// size times m_dScale, turned by m_dRotation degrees about its centre and moved by the offsets.
class SVGImage
{
public:
  SVGImage();
  // Loads the file; a failure leaves what was read before it (see GetLoadError).
  explicit SVGImage(const String& path);
  SVGImage(const SVGImage&) = delete;
  SVGImage& operator=(const SVGImage&) = delete;

  // Adds the document's paths. False when the file cannot be read, is not well-formed XML or holds
  // something the parser rejects (the paths read before the error stay and are drawn), and when the
  // drawing is empty.
  bool Load(const char* path);
  // Why the last Load failed; empty after a load that read the whole document. A document too large to
  // draw shows only when it is drawn at its placement: after a draw that stopped at the path renderer's
  // vertex limit this tells so.
  const String& GetLoadError() const;

  // Appends the placement to mtx: about the drawing's centre, scaled, then turned, then moved.
  void ComputeTransform(agg::trans_affine& mtx) const;
  // Draws through a renderer named "SVG Renderer" over target (a memory draw context).
  void Draw(DrawContext* target) const;
  void DrawWithRenderer(AGGRenderer& renderer) const;

  // The box of the drawing found by Load: (0, 0, 0, 0) until then.
  void GetBoundingBox(double* x1, double* y1, double* x2, double* y2) const;
  // The paths; rendering keeps working state in them, hence not const.
  agg::svg::path_renderer& GetPathRenderer() const { return m_path; }

  double m_dOffsetX = 0.0;
  double m_dOffsetY = 0.0;
  double m_dRotation = 0.0;
  double m_dScale = 1.0;

private:
  mutable agg::svg::path_renderer m_path;
  agg::svg::parser m_parser;
  agg::svg::svg_xml_handler m_handler;
  double m_dX1 = 0.0;
  double m_dX2 = 0.0;
  double m_dY1 = 0.0;
  double m_dY2 = 0.0;
  String m_sLoadError;
  String m_sTooLargeError;
};

} // namespace UI
