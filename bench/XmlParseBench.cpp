// Our XML document model against libxml2's tree parser on the same document; both must see the same
// number of elements, so the ratio compares like with like.
#include "Util/TinyXML/tinyxml.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <random>
#include <string>

namespace {

// A layout-like document of nested elements with attributes, the same for every run.
const std::string& SampleDocument()
{
  // Built on the first call, which each benchmark makes before its loop, so generating the text is
  // not timed.
  static const std::string text = [] {
    std::mt19937 random(2024);
    std::string out = "<?xml version=\"1.0\" ?>\n<hCCanvasLayout-1>\n";
    // 400 windows of 1 + 5 elements and the root make 2401 elements, the count both parsers should
    // report.
    for (int window = 0; window < 400; ++window)
    {
      out += "<Window name=\"w" + std::to_string(window) + "\" rect=\"[(" +
             std::to_string(random() % 500) + "," + std::to_string(random() % 500) + ")-(600,600) 1x1]\">";
      // The &amp; gives each parser an entity to decode in each Property value.
      for (int child = 0; child < 5; ++child)
        out += "<Property key=\"k" + std::to_string(child) + "\" value=\"v &amp; " +
               std::to_string(random()) + "\"/>";
      out += "</Window>\n";
    }
    out += "</hCCanvasLayout-1>\n";
    return out;
  }();
  return text;
}

// Counts the element, its later siblings and all below them; null gives 0. A lone window with five
// properties gives 6.
int CountElements(const hCTiXmlElement* element)
{
  int count = 0;
  for (; element != nullptr; element = element->NextSiblingElement())
    count += 1 + CountElements(element->FirstChildElement());
  return count;
}

// Steps over nodes that aren't elements, such as the line feeds between windows, which libxml2
// keeps as text nodes.
int CountElements(xmlNode* node)
{
  int count = 0;
  for (; node != nullptr; node = node->next)
    if (node->type == XML_ELEMENT_NODE)
      count += 1 + CountElements(node->children);
  return count;
}

void BM_OurDocumentModel(benchmark::State& state)
{
  const std::string& text = SampleDocument();
  int elements = 0;
  for (auto _ : state)
  {
    // The document lives inside the loop, so its destruction is timed, as xmlFreeDoc is on the
    // other side. The counting walk is timed on both.
    hCTiXmlDocument document;
    document.LoadBuffer(static_cast<uint32_t>(text.size()), text.c_str());
    elements = CountElements(document.FirstChildElement());
    benchmark::DoNotOptimize(elements);
  }
  state.counters["elements"] = elements;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Libxml2Tree(benchmark::State& state)
{
  const std::string& text = SampleDocument();
  int elements = 0;
  for (auto _ : state)
  {
    xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    elements = CountElements(xmlDocGetRootElement(document));
    // The tree belongs to the caller and must be freed in each iteration, after the count.
    xmlFreeDoc(document);
    benchmark::DoNotOptimize(elements);
  }
  state.counters["elements"] = elements;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Both parsers must agree before their times mean anything.
void BM_ParsersAgree(benchmark::State& state)
{
  const std::string& text = SampleDocument();
  hCTiXmlDocument ours;
  ours.LoadBuffer(static_cast<uint32_t>(text.size()), text.c_str());
  xmlDoc* theirs = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
  int a = CountElements(ours.FirstChildElement());
  int b = CountElements(xmlDocGetRootElement(theirs));
  xmlFreeDoc(theirs);
  // A differing count or a parse error of ours marks this benchmark as failed; the two timed ones
  // still run.
  if (a != b || ours.Error())
    state.SkipWithError("the two parsers see different documents");
  for (auto _ : state)
    benchmark::DoNotOptimize(a);
}

} // namespace

// One iteration is enough, since this is a check and its time means nothing.
BENCHMARK(BM_ParsersAgree)->Iterations(1);
BENCHMARK(BM_OurDocumentModel);
BENCHMARK(BM_Libxml2Tree);
