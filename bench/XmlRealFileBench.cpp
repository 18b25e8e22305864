// Our XML document model against libxml2's tree parser on the XML that Debian packages install on this
// machine: fontconfig's configuration, D-Bus policies and interfaces, GTK's files, the Wayland
// protocols and the icon theme's pictures. Each family is read into memory once and parsed whole per
// iteration; wayland.xml, the largest and most text-heavy of them, also runs alone. Before timing, both
// parsers must give the same tree of every file: elements, attributes, namespaces, non-blank texts
// (white space condensed, as our model keeps them), CDATA sections and comments. Read the ratio of each
// family from one run; the families' geometric mean is the figure for real files.
#include "Util/TinyXML/tinyxml.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <fstream>
#include <glob.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The name becomes the middle part of the benchmark's name; the patterns are shell globs.
struct Family
{
  const char* name;
  std::vector<const char*> patterns;
};

// Lives until the program ends. A file that two patterns of a family reach is read and parsed
// twice, equally for both parsers.
const std::vector<Family>& Families()
{
  static const std::vector<Family> families = {
    {"fontconfig", {"/etc/fonts/fonts.conf", "/etc/fonts/conf.d/*.conf", "/usr/share/fontconfig/conf.avail/*.conf"}},
    {"dbus",
     {"/usr/share/dbus-1/*.conf", "/usr/share/dbus-1/system.d/*.conf", "/etc/dbus-1/system.d/*.conf",
      "/etc/dbus-1/session.d/*.conf", "/usr/share/dbus-1/interfaces/*.xml"}},
    {"gtk", {"/usr/share/gtk-3.0/*.rng", "/usr/share/glib-2.0/schemas/org.gtk.*.xml"}},
    {"wayland", {"/usr/share/wayland/wayland.xml", "/usr/share/wayland-protocols/*/*/*.xml"}},
    {"icon-theme", {"/usr/share/icons/*/scalable/*/*.svg"}},
    {"wayland.xml", {"/usr/share/wayland/wayland.xml"}},
  };
  return families;
}

// Reads the bytes unchanged. A file that can't be opened gives an empty string, which Texts drops.
std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Keeps the order of the patterns and, within each, the sorted order of glob, so both parsers get
// the same sequence. A pattern without matches adds nothing, and a family without files gives an
// empty vector.
std::vector<std::string> Texts(const Family& family)
{
  std::vector<std::string> texts;
  for (const char* pattern : family.patterns)
  {
    glob_t found;
    if (::glob(pattern, 0, nullptr, &found) == 0)
      for (size_t i = 0; i < found.gl_pathc; ++i)
      {
        std::string text = ReadFile(found.gl_pathv[i]);
        // libxml2 makes no tree from an empty text, so keeping one would fail the whole family in
        // Disagreement.
        if (!text.empty())
          texts.push_back(std::move(text));
      }
    ::globfree(&found);
  }
  return texts;
}

// ---- one canonical dump for both trees ----------------------------------------------------------

bool IsBlank(char c)
{
  // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. Bytes of UTF-8
  // sequences never match, whether char is signed or not.
  return c == ' ' || (c >= 9 && c <= 13);
}

// Turns each inner run of white space into one blank and drops it at both ends: " a \n b " becomes
// "a b", and a text of white space alone becomes empty.
std::string Condensed(const char* text)
{
  std::string out;
  bool blank = false;
  for (; *text != '\0'; ++text)
  {
    if (IsBlank(*text))
    {
      // White space is only remembered here and written before the next character. Leading white
      // space is not remembered, and trailing white space has no next character.
      blank = !out.empty();
      continue;
    }
    if (blank)
      out += ' ';
    blank = false;
    out += *text;
  }
  return out;
}

// libxml2 turns each tab, line feed and carriage return in an attribute value into a blank, as XML
// wants of a validating reader; our model keeps the bytes.
std::string Normalized(const char* value)
{
  std::string out = value;
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return out;
}

// rfind from position 0 can only match at the start, so this is a prefix test: "xmlns:x" passes
// and "xmlnsx" doesn't.
bool IsNamespaceDeclaration(const std::string& name)
{
  return name == "xmlns" || name.rfind("xmlns:", 0) == 0;
}

// Writes the children of parent in document order, one line each: E opens an element, /E closes
// it, and T, C and D stand for text, comment and CDATA. It must write exactly what DumpLibxml
// writes, since the dumps are compared as strings. Node types without a case leave no line.
void DumpOurs(const hCTiXmlNode* parent, std::string& out)
{
  for (const hCTiXmlNode* node = parent->FirstChild(); node != nullptr; node = node->NextSibling())
  {
    const std::string value = node->Value();
    switch (node->Type())
    {
    case hCTiXmlNode::ELEMENT: {
      out += "E " + value + "\n";
      // libxml2 keeps namespace declarations apart from attributes, so they are gathered apart
      // here and written first: x="1" xmlns="u" gives xmlns=u, then x=1.
      std::string namespaces, attributes;
      for (const hCTiXmlAttribute* attribute = static_cast<const hCTiXmlElement*>(node)->FirstAttribute();
           attribute != nullptr; attribute = attribute->Next())
      {
        const std::string name = attribute->Name();
        (IsNamespaceDeclaration(name) ? namespaces : attributes) += name + "=" + Normalized(attribute->Value()) + "\n";
      }
      out += namespaces + attributes;
      DumpOurs(node, out);
      out += "/E\n";
      break;
    }
    case hCTiXmlNode::TEXT:
      out += "T " + value + "\n";
      break;
    case hCTiXmlNode::COMMENT:
      out += "C " + value + "\n";
      break;
    case hCTiXmlNode::UNKNOWN:
      // The value holds the 8 characters "![CDATA[" before the content and 2 after it, hence the
      // 10. "![CDATA[hi]]" is 12 long and gives "hi". Other unknown nodes are left out, as in
      // DumpLibxml's default case.
      if (value.rfind("![CDATA[", 0) == 0 && value.size() >= 10)
        out += "D " + value.substr(8, value.size() - 10) + "\n";
      break;
    }
  }
}

// libxml2 splits a prefix from its name, so it is put back to match our model's names: xs and
// element give "xs:element". A default namespace has no prefix and leaves the name alone.
std::string Qualified(const xmlNs* ns, const xmlChar* name)
{
  std::string text = reinterpret_cast<const char*>(name);
  if (ns != nullptr && ns->prefix != nullptr)
    text = std::string(reinterpret_cast<const char*>(ns->prefix)) + ":" + text;
  return text;
}

// Starts at a node and goes on through its later siblings, where DumpOurs takes the parent. A null
// node writes nothing, which ends the recursion at elements without children.
void DumpLibxml(const xmlNode* node, std::string& out)
{
  for (; node != nullptr; node = node->next)
  {
    const char* content = reinterpret_cast<const char*>(node->content);
    switch (node->type)
    {
    case XML_ELEMENT_NODE:
      out += "E " + Qualified(node->ns, node->name) + "\n";
      for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next)
        out += (ns->prefix != nullptr ? "xmlns:" + std::string(reinterpret_cast<const char*>(ns->prefix))
                                      : std::string("xmlns")) +
               "=" + reinterpret_cast<const char*>(ns->href) + "\n";
      for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next)
      {
        // Joins the pieces of the value with entities replaced. An empty value may come back as
        // null and is then written as nothing; the string is a new one and has to be released with
        // xmlFree.
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        out += Qualified(attribute->ns, attribute->name) + "=" +
               (value != nullptr ? reinterpret_cast<const char*>(value) : "") + "\n";
        xmlFree(value);
      }
      DumpLibxml(node->children, out);
      out += "/E\n";
      break;
    case XML_TEXT_NODE:
      // libxml2 keeps texts as they stand, so they are condensed here; blank ones are dropped
      // because our model has no node for them.
      if (!Condensed(content).empty())
        out += "T " + Condensed(content) + "\n";
      break;
    case XML_COMMENT_NODE:
      out += "C " + std::string(content) + "\n";
      break;
    case XML_CDATA_SECTION_NODE:
      out += "D " + std::string(content) + "\n";
      break;
    default:
      break;
    }
  }
}

// Used by the check and by the timed runs, so what is timed is what was checked. CDATA sections
// are not merged into text, which the dump relies on.
const int kLibxmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Empty when both parsers agree on every text, else what the first difference is.
std::string Disagreement(const std::vector<std::string>& texts)
{
  for (const std::string& text : texts)
  {
    hCTiXmlDocument ours;
    // A refusal by either parser ends the check at once, before any dumps are compared.
    if (!ours.LoadBuffer(static_cast<uint32_t>(text.size()), text.c_str()))
      return std::string("our model refuses a file: ") + ours.ErrorDesc();
    std::string dumpOurs;
    DumpOurs(&ours, dumpOurs);

    xmlDoc* theirs = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kLibxmlOptions);
    if (theirs == nullptr)
      return "libxml2 refuses a file";
    std::string dumpTheirs;
    // Starts at the document's first child rather than its root element, so comments outside the
    // root are compared too.
    DumpLibxml(theirs->children, dumpTheirs);
    xmlFreeDoc(theirs);

    if (dumpOurs != dumpTheirs)
    {
      const auto at = std::mismatch(dumpOurs.begin(), dumpOurs.end(), dumpTheirs.begin(), dumpTheirs.end());
      // Goes back from the first difference to the start of its line; on the first line rfind
      // finds nothing and npos + 1 is 0. For "E a\nT x\n" against "E a\nT y\n" the difference is
      // at 6, the line starts at 4, and the message shows "T x" and "T y".
      const size_t line = dumpOurs.rfind('\n', static_cast<size_t>(at.first - dumpOurs.begin())) + 1;
      const auto lineOf = [line](const std::string& dump) { return dump.substr(line, dump.find('\n', line) - line); };
      return "the trees differ: [" + lineOf(dumpOurs) + "] against libxml2's [" + lineOf(dumpTheirs) + "]";
    }
  }
  return std::string();
}

// Counts what lies below parent but not parent itself, so passing the document gives the full
// count.
int CountElements(const hCTiXmlNode* parent)
{
  int count = 0;
  for (const hCTiXmlElement* element = parent->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement())
    count += 1 + CountElements(element);
  return count;
}

// Counts node and its later siblings with all below them. Called with the document's children it
// gives the same total as the overload above.
int CountElements(const xmlNode* node)
{
  int count = 0;
  for (; node != nullptr; node = node->next)
    if (node->type == XML_ELEMENT_NODE)
      count += 1 + CountElements(node->children);
  return count;
}

// Setup shared by both sides: the texts, and whether the parsers agree on them.
bool Prepare(benchmark::State& state, const Family& family, std::vector<std::string>& texts)
{
  // Reading and checking happen before the timing loop, so neither disk nor dumps are in the
  // measured time.
  texts = Texts(family);
  if (texts.empty())
  {
    // The benchmark is reported as skipped with this text, and the caller must then return without
    // timing.
    state.SkipWithError("no such files on this machine");
    return false;
  }
  const std::string problem = Disagreement(texts);
  if (!problem.empty())
  {
    state.SkipWithError(problem.c_str());
    return false;
  }
  size_t bytes = 0;
  for (const std::string& text : texts)
    bytes += text.size();
  state.counters["files"] = static_cast<double>(texts.size());
  state.counters["bytes"] = static_cast<double>(bytes);
  return true;
}

// Needs the finished loop, since the rate is the bytes of one pass times all iterations. elements
// is the count of the last pass.
void Finish(benchmark::State& state, const std::vector<std::string>& texts, int elements)
{
  size_t bytes = 0;
  for (const std::string& text : texts)
    bytes += text.size();
  state.counters["elements"] = elements;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Parses every text of the family per iteration; parse answers the elements of one text's tree.
template <class Parse>
void RunOnRealFiles(benchmark::State& state, const Family& family, Parse parse)
{
  std::vector<std::string> texts;
  if (!Prepare(state, family, texts))
    return;
  int elements = 0;
  for (auto _ : state)
  {
    // Set back for each pass, so the counter shows one pass and not the sum over the iterations.
    elements = 0;
    for (const std::string& text : texts)
      elements += parse(text);
    benchmark::DoNotOptimize(elements);
  }
  Finish(state, texts, elements);
}

void BM_OurModelOnRealFiles(benchmark::State& state, const Family& family)
{
  // The document is destroyed when the lambda returns, so freeing the tree is timed here as
  // xmlFreeDoc is for libxml2.
  RunOnRealFiles(state, family, [](const std::string& text) {
    hCTiXmlDocument document;
    document.LoadBuffer(static_cast<uint32_t>(text.size()), text.c_str());
    return CountElements(&document);
  });
}

void BM_Libxml2OnRealFiles(benchmark::State& state, const Family& family)
{
  RunOnRealFiles(state, family, [](const std::string& text) {
    xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kLibxmlOptions);
    // The tree can't be tested for null here: Prepare has already parsed the same text with the
    // same options and stops the run on a refusal.
    const int elements = CountElements(document->children);
    xmlFreeDoc(document);
    return elements;
  });
}

// Registers both parsers of a family next to each other, so their times are taken close together.
const bool kRegistered = [] {
  for (const Family& family : Families())
  {
    benchmark::RegisterBenchmark((std::string("BM_XmlRealFiles/") + family.name + "/ours").c_str(),
                                 BM_OurModelOnRealFiles, family);
    benchmark::RegisterBenchmark((std::string("BM_XmlRealFiles/") + family.name + "/libxml2").c_str(),
                                 BM_Libxml2OnRealFiles, family);
  }
  return true;
}();

} // namespace
