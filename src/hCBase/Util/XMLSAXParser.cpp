#include "Util/XMLSAXParser.h"

#include "Util/FilePath.h"
#include "Util/NamedFile.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <memory>
#include <string>

namespace Util {
namespace {

// libxml2 reports problems on stderr unless told otherwise; a malformed document is an answer of
// false here, not a message.
void IgnoreError(void*, const char*, ...) {}
void IgnoreStructuredError(void*, xmlErrorPtr) {}
void IgnoreReaderError(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

// Silences the calling thread's libxml2 error channels for one call into the library. They are
// per-thread, so other threads and the handlers' own use of libxml2 are unaffected.
class QuietErrors
{
public:
  QuietErrors()
    : m_generic(xmlGenericError), m_genericContext(xmlGenericErrorContext),
      m_structured(xmlStructuredError), m_structuredContext(xmlStructuredErrorContext)
  {
    xmlSetGenericErrorFunc(nullptr, IgnoreError);
    xmlSetStructuredErrorFunc(nullptr, IgnoreStructuredError);
  }
  ~QuietErrors()
  {
    xmlSetGenericErrorFunc(m_genericContext, m_generic);
    xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

private:
  xmlGenericErrorFunc m_generic;
  void* m_genericContext;
  xmlStructuredErrorFunc m_structured;
  void* m_structuredContext;
};

// The largest document ParseFile reads: far above any drawing or description this program reads,
// and small enough to hold in memory whole.
const unsigned long long kMostDocumentBytes = 16ull * 1024 * 1024;

struct XmlFree
{
  void operator()(xmlChar* text) const { xmlFree(text); }
};

const char* Text(const xmlChar* text)
{
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

// ---- XMLSAXAttributes ---------------------------------------------------------------------------

bool XMLSAXAttributes::HasAttribute(const char* name) const
{
  if (name == nullptr)
    return false;
  std::unique_ptr<xmlChar, XmlFree> value(xmlTextReaderGetAttribute(m_pReader, BAD_CAST name));
  return value != nullptr;
}

String XMLSAXAttributes::GetAttribute(const char* name) const
{
  if (name == nullptr || xmlTextReaderMoveToAttribute(m_pReader, BAD_CAST name) != 1)
    return String();
  String value(Text(xmlTextReaderConstValue(m_pReader)));
  xmlTextReaderMoveToElement(m_pReader);
  return value;
}

String XMLSAXAttributes::GetAttribute(int index) const
{
  if (xmlTextReaderMoveToAttributeNo(m_pReader, index) != 1)
    return String();
  String value(Text(xmlTextReaderConstValue(m_pReader)));
  xmlTextReaderMoveToElement(m_pReader);
  return value;
}

int XMLSAXAttributes::GetAttributeCount() const
{
  return xmlTextReaderAttributeCount(m_pReader);
}

std::vector<String> XMLSAXAttributes::GetAttributeNames() const
{
  std::vector<String> names;
  xmlNodePtr node = xmlTextReaderCurrentNode(m_pReader);
  if (node == nullptr || node->type != XML_ELEMENT_NODE)
    return names;
  for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next)
  {
    String name(Text(attribute->name));
    if (attribute->ns != nullptr && attribute->ns->prefix != nullptr)
      name = String(Text(attribute->ns->prefix)) + ":" + name;
    names.push_back(name);
  }
  return names;
}

// ---- XMLSAXParser -------------------------------------------------------------------------------

XMLSAXParser::XMLSAXParser() : m_iOptions(XML_PARSE_NOENT | XML_PARSE_NONET)
{
}

XMLSAXParser::~XMLSAXParser()
{
  FreeReader();
}

void XMLSAXParser::FreeReader()
{
  if (m_pReader == nullptr)
    return;
  xmlFreeTextReader(m_pReader);
  m_pReader = nullptr;
}

bool XMLSAXParser::Start(_xmlTextReader* reader)
{
  FreeReader();
  if (reader == nullptr)
    return false;
  m_pReader = reader;
  xmlTextReaderSetErrorHandler(m_pReader, IgnoreReaderError, nullptr);
  return Run();
}

bool XMLSAXParser::ParseFile(const FilePath& path)
{
  // The whole document is read first, through the primitive and within the bound, and parsed from
  // memory: the reader never opens anything by name itself. The name stays the document's base.
  const String name = path.GetStoredString();
  std::string bytes;
  const bool read = NamedFile::ReadWhole(name, kMostDocumentBytes, bytes) == NamedFile::State::Open;
  // The reader made before may still point into the document it read.
  FreeReader();
  m_document.swap(bytes);
  if (!read)
    return false;
  return ParseMemory(m_document.data(), static_cast<int>(m_document.size()), name.c_str());
}

bool XMLSAXParser::ParseDocument(const String& text, const String& baseURL)
{
  return ParseDocument(text.c_str(), baseURL.IsEmpty() ? nullptr : baseURL.c_str());
}

bool XMLSAXParser::ParseDocument(const char* text, const char* baseURL)
{
  xmlTextReaderPtr reader = nullptr;
  if (text != nullptr)
  {
    QuietErrors quiet;
    reader = xmlReaderForDoc(BAD_CAST text, baseURL, nullptr, m_iOptions);
  }
  return Start(reader);
}

bool XMLSAXParser::ParseMemory(const char* buffer, int size, const char* baseURL)
{
  xmlTextReaderPtr reader = nullptr;
  if (buffer != nullptr && size >= 0)
  {
    QuietErrors quiet;
    reader = xmlReaderForMemory(buffer, size, baseURL, nullptr, m_iOptions);
  }
  return Start(reader);
}

bool XMLSAXParser::Run()
{
  if (m_pReader == nullptr)
    return false;
  XMLSAXParserHandler ignoreAll;
  XMLSAXParserHandler& handler = m_pHandler != nullptr ? *m_pHandler : ignoreAll;
  const XMLSAXAttributes attributes(m_pReader);

  // Entity references stay references (and are not reported): with substitution off the reader
  // never loads an external entity, so a document cannot pull in any file it names.
  xmlTextReaderSetParserProp(m_pReader, XML_PARSER_SUBST_ENTITIES, 0);
  for (;;)
  {
    int result;
    {
      QuietErrors quiet;
      result = xmlTextReaderRead(m_pReader);
    }
    if (result == 0)
      return true;
    if (result != 1)
      return false;

    switch (xmlTextReaderNodeType(m_pReader))
    {
    case XML_READER_TYPE_ELEMENT:
    {
      const bool empty = xmlTextReaderIsEmptyElement(m_pReader) == 1;
      const std::unique_ptr<xmlChar, XmlFree> name(xmlTextReaderName(m_pReader));
      handler.StartElement(Text(name.get()), attributes);
      if (empty)
        handler.EndElement(Text(name.get()));
      break;
    }
    case XML_READER_TYPE_END_ELEMENT:
      handler.EndElement(Text(xmlTextReaderConstName(m_pReader)));
      break;
    case XML_READER_TYPE_TEXT:
      handler.Characters(Text(xmlTextReaderConstValue(m_pReader)));
      break;
    default:
      break;
    }
  }
}

const char* XMLSAXParser::GetEntityContent(const char* name) const
{
  if (m_pReader == nullptr || name == nullptr)
    return nullptr;
  xmlNodePtr node = xmlTextReaderCurrentNode(m_pReader);
  if (node == nullptr || node->doc == nullptr)
    return nullptr;
  xmlEntityPtr entity = xmlGetDocEntity(node->doc, BAD_CAST name);
  if (entity == nullptr || entity->content == nullptr)
    return nullptr;
  return reinterpret_cast<const char*>(entity->content);
}

} // namespace Util
