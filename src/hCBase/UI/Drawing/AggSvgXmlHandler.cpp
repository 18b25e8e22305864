/*
 * Forwards each reader event to the parser held by reference; text is measured up to its
 * terminating zero because content() takes a length.
 */
#include "UI/Drawing/AggSvgXmlHandler.h"

#include "UI/Drawing/AggSvgParser.h"

#include <cstring>

namespace agg {
namespace svg {

void svg_xml_handler::StartElement(const char* name, const Util::XMLSAXAttributes& attributes)
{
  m_parser.start_element(name, attributes);
}

void svg_xml_handler::EndElement(const char* name) { m_parser.end_element(name); }

void svg_xml_handler::Characters(const char* text)
{
  m_parser.content(text, static_cast<int>(std::strlen(text)));
}

} // namespace svg
} // namespace agg
