// The streaming reader on arbitrary bytes, with a handler that asks for everything an element offers.
#include "Util/XMLSAXParser.h"

#include <cstddef>
#include <cstdint>
#include <climits>

namespace {

class Inquisitive : public Util::XMLSAXParserHandler
{
public:
  explicit Inquisitive(Util::XMLSAXParser& parser) : m_parser(parser) {}

  void StartElement(const char* name, const Util::XMLSAXAttributes& attributes) override
  {
    const int count = attributes.GetAttributeCount();
    // Runs from one below the first index to one past the last: with two attributes it asks for
    // -1, 0, 1 and 2, so each element also tries lookups out of range.
    for (int i = -1; i <= count; ++i)
      m_bytes += attributes.GetAttribute(i).Length();
    for (const String& attribute : attributes.GetAttributeNames())
      m_bytes += attributes.GetAttribute(attribute.c_str()).Length() + attributes.HasAttribute(attribute.c_str());
    // The element's name doubles as an entity name, which sends a lookup back into the parser
    // while it is still parsing.
    m_bytes += m_parser.GetEntityContent(name) != nullptr;
  }
  void EndElement(const char* name) override { m_bytes += name[0] != '\0'; }
  void Characters(const char* text) override { m_bytes += text[0] != '\0'; }

  Util::XMLSAXParser& m_parser;
  size_t m_bytes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // ParseMemory takes the length as an int, so a larger size would not survive the cast below.
  if (size > INT_MAX)
    return 0;
  Util::XMLSAXParser parser;
  Inquisitive handler(parser);
  parser.SetHandler(&handler);
  parser.ParseMemory(reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr);
  return 0;
}
