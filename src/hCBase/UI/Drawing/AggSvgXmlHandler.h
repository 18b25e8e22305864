#pragma once

#include "Util/XMLSAXParser.h"

namespace agg {
namespace svg {

class parser;

// Hands the streaming reader's events to the SVG parser.
class svg_xml_handler : public Util::XMLSAXParserHandler
{
public:
  explicit svg_xml_handler(parser& p) : m_parser(p) {}

  void StartElement(const char* name, const Util::XMLSAXAttributes& attributes) override;
  void EndElement(const char* name) override;
  void Characters(const char* text) override;

private:
  parser& m_parser;
};

} // namespace svg
} // namespace agg
