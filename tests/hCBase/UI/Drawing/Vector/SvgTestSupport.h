#pragma once

#include "UI/Drawing/AggSvgException.h"
#include "UI/Drawing/AggSvgParser.h"
#include "UI/Drawing/AggSvgPathRenderer.h"
#include "UI/Drawing/AggSvgXmlHandler.h"

#include <cstdio>
#include <string>

namespace SvgTest {

// Parses a document into path; answers the error text, or "" when the parse went through.
inline std::string Parse(agg::svg::path_renderer& path, const std::string& document)
{
  agg::svg::parser parser(path);
  agg::svg::svg_xml_handler handler(parser);
  parser.SetHandler(&handler);
  try
  {
    if (!parser.ParseDocument(document.c_str(), nullptr))
      return "malformed";
  }
  catch (const agg::svg::exception& e)
  {
    return e.msg();
  }
  return "";
}

// The stored entries as text: "M x y", "L x y", "Q x y" (each curve3 point), "C x y" (each curve4
// point), "Z" (closed end of polygon), "E" (open end), "|" (stop).
inline std::string Dump(const agg::svg::path_renderer& path)
{
  std::string text;
  const agg::path_storage& storage = path.storage();
  for (unsigned i = 0; i < storage.total_vertices(); ++i)
  {
    double x, y;
    const unsigned cmd = storage.vertex(i, &x, &y);
    char buffer[96];
    const char* name = "?";
    if (agg::is_stop(cmd))
      name = "|";
    else if (agg::is_move_to(cmd))
      name = "M";
    else if (cmd == agg::path_cmd_line_to)
      name = "L";
    else if (cmd == agg::path_cmd_curve3)
      name = "Q";
    else if (cmd == agg::path_cmd_curve4)
      name = "C";
    else if (agg::is_end_poly(cmd))
      name = agg::is_closed(cmd) ? "Z" : "E";
    if (agg::is_vertex(cmd))
      std::snprintf(buffer, sizeof(buffer), "%s%s %g %g", text.empty() ? "" : " ", name, x, y);
    else
      std::snprintf(buffer, sizeof(buffer), "%s%s", text.empty() ? "" : " ", name);
    text += buffer;
  }
  return text;
}

inline std::string Svg(const std::string& body)
{
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">" + body + "</svg>";
}

// A black 4 x 4 square, then a zigzag of 5000 points turning back at each, far from any clip and
// stroked a million pixels wide with round joins: each join is an arc of about three hundred steps, over
// a million vertices in all, more than one render reads.
inline std::string SquareThenTooManyVertices()
{
  std::string points;
  for (int i = 0; i < 5000; ++i)
    points += std::to_string(i % 2 == 0 ? 0 : 100) + " " + std::to_string(i / 100.0) + " ";
  return "<rect width='4' height='4'/><g transform='translate(1e6 0)'><polyline fill='none' stroke='red'"
         " stroke-width='2e6' stroke-linejoin='round' points='" +
         points + "'/></g>";
}

inline std::string PathDoc(const std::string& d) { return Svg("<path d=\"" + d + "\"/>"); }

} // namespace SvgTest
