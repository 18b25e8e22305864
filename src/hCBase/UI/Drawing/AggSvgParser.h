#pragma once

#include "UI/Drawing/AggSvgPathTokenizer.h"
#include "Util/XMLSAXParser.h"

#include <agg_color_rgba.h>

namespace agg {
namespace svg {

class path_renderer;

// Reads a small subset of SVG ("g", "path", "rect", "line", "polyline", "polygon", "title", their
// presentation attributes, styles, colours, transforms and path data) into a path renderer. The
// streaming reader reports its events through svg_xml_handler; errors are agg::svg::exception.
class parser : public Util::XMLSAXParser
{
public:
  explicit parser(path_renderer& path);

  void start_element(const char* el, const Util::XMLSAXAttributes& attr);
  void end_element(const char* el);
  void content(const char* s, int len);

  const char* title() const { return m_title; }

  // Applies one presentation attribute; false when name is not one of them.
  bool parse_attr(const char* name, const char* value);
  void parse_style(const char* str);
  bool parse_name_value(const char* nv_start, const char* nv_end);
  static rgba8 parse_color(const char* str);
  void parse_transform(const char* str);
  // Reads the numbers between '(' and ')' into args; returns the length of the text up to ')'.
  static unsigned parse_transform_args(const char* str, double* args, unsigned max_na, unsigned* na);
  void parse_path(path_tokenizer& tok);

private:
  void parse_group(const Util::XMLSAXAttributes& attr);
  void parse_path_element(const Util::XMLSAXAttributes& attr);
  void parse_rect(const Util::XMLSAXAttributes& attr);
  void parse_line(const Util::XMLSAXAttributes& attr);
  void parse_poly(const Util::XMLSAXAttributes& attr, bool close_flag);

  unsigned parse_matrix(const char* str);
  unsigned parse_translate(const char* str);
  unsigned parse_rotate(const char* str);
  unsigned parse_scale(const char* str);
  unsigned parse_skew_x(const char* str);
  unsigned parse_skew_y(const char* str);

  path_renderer& m_path;
  path_tokenizer m_tokenizer;
  char m_title[256];
  unsigned m_title_len = 0;
  bool m_title_flag = false;
  bool m_path_flag = false;
};

} // namespace svg
} // namespace agg
