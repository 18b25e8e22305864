// Real XML files of the machine, read by the document model and by the streaming reader, must give
// the elements and attributes, in document order, that libxml2's own tree holds.
#include "Util/FilePath.h"
#include "Util/TinyXML/tinyxml.h"
#include "Util/XMLSAXParser.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <glob.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Name and value pairs in document order; a vector rather than a map, so that a changed order or a
// duplicate shows as a difference.
typedef std::vector<std::pair<std::string, std::string>> Attributes;

// The common form that the trees and the stream are reduced to. Namespace declarations are kept
// apart from ordinary attributes, because the readers hand them out differently.
struct Element
{
  std::string name;
  Attributes namespaces;
  Attributes attributes;

  // Vectors compare position by position, so the order of attributes counts too.
  bool operator==(const Element& other) const
  {
    return name == other.name && namespaces == other.namespaces && attributes == other.attributes;
  }
};

// GoogleTest uses this operator to print both elements when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Element& element)
{
  out << element.name;
  for (const auto& attribute : element.namespaces)
    out << " " << attribute.first << "=\"" << attribute.second << "\"";
  for (const auto& attribute : element.attributes)
    out << " " << attribute.first << "=\"" << attribute.second << "\"";
  return out;
}

// Rebuilds the name as written, such as "xlink:href", since libxml2 stores prefix and local name
// apart. An element in a default namespace has a namespace without a prefix and keeps its bare
// name.
std::string Qualified(const xmlNs* ns, const xmlChar* name)
{
  std::string text = reinterpret_cast<const char*>(name);
  if (ns != nullptr && ns->prefix != nullptr)
    text = std::string(reinterpret_cast<const char*>(ns->prefix)) + ":" + text;
  return text;
}

// Adds each element before its children, which is document order. Siblings are handled by the loop
// and only children by recursion, so the stack grows with the depth of the tree and not with its
// width.
void WalkLibxml(const xmlNode* node, std::vector<Element>& out)
{
  for (; node != nullptr; node = node->next)
  {
    if (node->type != XML_ELEMENT_NODE)
      continue;
    Element element;
    element.name = Qualified(node->ns, node->name);
    // libxml2 keeps declarations in their own list, outside the properties, so their attribute
    // names are built again here.
    for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next)
    {
      const std::string name = ns->prefix != nullptr
                                 ? "xmlns:" + std::string(reinterpret_cast<const char*>(ns->prefix))
                                 : "xmlns";
      element.namespaces.emplace_back(name, reinterpret_cast<const char*>(ns->href));
    }
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next)
    {
      // Joins the pieces of the value and replaces entities by their text. The result is a new
      // string that must be released with xmlFree, and it can be null for an empty value, which is
      // recorded as "".
      xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
      element.attributes.emplace_back(Qualified(attribute->ns, attribute->name),
                                      value != nullptr ? reinterpret_cast<const char*>(value) : "");
      xmlFree(value);
    }
    out.push_back(element);
    WalkLibxml(node->children, out);
  }
}

// Gives the reference result. Network access is switched off, and a file that cannot be parsed
// yields an empty list, which the test treats as a failure.
std::vector<Element> ReadWithLibxml(const std::string& path)
{
  std::vector<Element> elements;
  xmlDocPtr document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  if (document == nullptr)
    return elements;
  WalkLibxml(xmlDocGetRootElement(document), elements);
  // The elements hold copies of all strings, so the tree can go before they are returned.
  xmlFreeDoc(document);
  return elements;
}

// The search is pinned to position 0, which makes it a prefix test: "xmlns" and "xmlns:x" match,
// "xmlnsfoo" does not.
bool IsNamespaceDeclaration(const char* name)
{
  return std::string(name) == "xmlns" || std::string(name).rfind("xmlns:", 0) == 0;
}

// Same order as WalkLibxml. It starts from the parent, so passing the document itself makes the
// root the first element found.
void WalkDom(const hCTiXmlNode* parent, std::vector<Element>& out)
{
  for (const hCTiXmlElement* node = parent->FirstChildElement(); node != nullptr;
       node = node->NextSiblingElement())
  {
    Element element;
    element.name = node->Value();
    for (const hCTiXmlAttribute* attribute = node->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
    {
      // This model lists declarations among the attributes, so they are sorted out by name to
      // match libxml2's split.
      Attributes& list = IsNamespaceDeclaration(attribute->Name()) ? element.namespaces : element.attributes;
      list.emplace_back(attribute->Name(), attribute->Value());
    }
    out.push_back(element);
    WalkDom(node, out);
  }
}

// Records the stream in the same form, with one entry in each of its two lists per start tag, so
// an index means the same element in both.
class Collector : public Util::XMLSAXParserHandler
{
public:
  void StartElement(const char* name, const Util::XMLSAXAttributes& attributes) override
  {
    Element element;
    element.name = name;
    for (const String& attribute : attributes.GetAttributeNames())
      element.attributes.emplace_back(attribute.c_str(), attributes.GetAttribute(attribute.c_str()).c_str());
    m_elements.push_back(element);
    // The count includes namespace declarations but the list of names leaves them out, so the
    // difference is their number: for xmlns:x='u' b='1' the count is 2, one name is listed, and 1
    // is stored.
    m_declarations.push_back(attributes.GetAttributeCount() - static_cast<int>(element.attributes.size()));
  }

  std::vector<Element> m_elements;
  std::vector<int> m_declarations;
};

// A pattern without a match adds nothing, so the list may be empty on a machine without these
// packages.
std::vector<std::string> MachineXmlFiles()
{
  std::vector<std::string> files;
  for (const char* pattern :
       {"/usr/share/mime/packages/freedesktop.org.xml", "/usr/share/glib-2.0/schemas/*.gschema.xml"})
  {
    glob_t found;
    if (::glob(pattern, 0, nullptr, &found) == 0)
      for (size_t i = 0; i < found.gl_pathc; ++i)
        files.push_back(found.gl_pathv[i]);
    ::globfree(&found);
  }
  return files;
}

TEST(XmlRealFiles, DomAndStreamingReaderSeeWhatLibxmlSees)
{
  const std::vector<std::string> files = MachineXmlFiles();
  // Skipping keeps a machine without such files from looking like a passed comparison.
  if (files.empty())
    GTEST_SKIP() << "no system XML files on this machine";

  for (const std::string& path : files)
  {
    SCOPED_TRACE(path);
    const std::vector<Element> expected = ReadWithLibxml(path);
    // An empty list means libxml2 could not read the file, so there would be nothing to compare
    // against.
    ASSERT_FALSE(expected.empty());

    hCTiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(path.c_str())) << document.ErrorDesc();
    std::vector<Element> dom;
    WalkDom(&document, dom);
    // Equal sizes are required before the loop indexes both lists.
    ASSERT_EQ(expected.size(), dom.size());
    for (size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(expected[i], dom[i]) << "element " << i;

    Collector collector;
    Util::XMLSAXParser parser;
    parser.SetHandler(&collector);
    ASSERT_TRUE(parser.ParseFile(Util::FilePath(path.c_str())));
    ASSERT_EQ(expected.size(), collector.m_elements.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
      ASSERT_EQ(expected[i].name, collector.m_elements[i].name) << "element " << i;
      ASSERT_EQ(expected[i].attributes, collector.m_elements[i].attributes) << "element " << i;
      // The stream offers only the number of declarations, so their names and values are compared
      // for the document model alone.
      ASSERT_EQ(static_cast<int>(expected[i].namespaces.size()), collector.m_declarations[i]) << "element " << i;
    }
  }
}

} // namespace
