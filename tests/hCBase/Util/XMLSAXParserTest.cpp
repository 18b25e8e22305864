/*
 * Feeds small documents to the streaming XML parser and compares what its handler receives with a
 * written-out expectation. Recorder turns the callbacks into a list of strings, so one list
 * comparison checks events, text and order together; Events wraps a whole parse around it. The
 * probes instead ask questions while StartElement runs, because attributes and entities are
 * answered from the reader's current position. The other cases cover failing input, reuse of one
 * parser, external references, silence on stderr and a handler that throws.
 */
#include "Util/Exception.h"
#include "Util/FilePath.h"
#include "Util/XMLSAXParser.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Util::XMLSAXAttributes;
using Util::XMLSAXParser;
using Util::XMLSAXParserHandler;

// Writes every event as one line: "<name a=1 b=2", ">name", or the text.
class Recorder : public XMLSAXParserHandler
{
public:
  // The values are looked up by the names the parser itself lists, so the line follows document
  // order and shows prefixes as written.
  void StartElement(const char* name, const XMLSAXAttributes& attributes) override
  {
    std::string line = std::string("<") + name;
    for (const String& attribute : attributes.GetAttributeNames())
      line += std::string(" ") + attribute.c_str() + "=" + attributes.GetAttribute(attribute.c_str()).c_str();
    m_events.push_back(line);
  }
  void EndElement(const char* name) override { m_events.push_back(std::string(">") + name); }
  void Characters(const char* text) override { m_events.push_back(text); }

  std::vector<std::string> m_events;
};

// Runs one document through a fresh parser and returns the recorded events, which are kept even
// when the parse fails. The recorder is declared before the parser and so outlives it, since the
// parser holds a pointer to it.
std::vector<std::string> Events(const char* document, bool* result = nullptr)
{
  Recorder recorder;
  XMLSAXParser parser;
  parser.SetHandler(&recorder);
  const bool ok = parser.ParseDocument(document, nullptr);
  if (result != nullptr)
    *result = ok;
  return recorder.m_events;
}

typedef std::vector<std::string> LineList;

TEST(XMLSAXParser, ReportsElementsAttributesAndText)
{
  // Starts at the opposite of the expected result, so the check proves that the parse set it.
  bool ok = false;
  const LineList events = Events("<?xml version='1.0'?>\n<r a='1' b=\"two\">hello <i>big</i> world</r>", &ok);
  EXPECT_TRUE(ok);
  // Spaces next to tags belong to the text and must survive, while the line break before the root
  // gives no event.
  EXPECT_EQ((LineList{"<r a=1 b=two", "hello ", "<i", "big", ">i", " world", ">r"}), events);
}

TEST(XMLSAXParser, EmptyElementGivesStartAndEndAtOnce)
{
  // An element without content produces the same pair of events in both spellings, so a handler
  // can rely on an end for each start.
  EXPECT_EQ((LineList{"<r", "<e x=1", ">e", "<f", ">f", ">r"}), Events("<r><e x='1'/><f></f></r>"));
}

TEST(XMLSAXParser, CommentsCDataAndProcessingInstructionsAreNotReported)
{
  // The text inside the CDATA section is dropped as well, so only the two elements around it show
  // up.
  EXPECT_EQ((LineList{"<r", "<a", ">a", "<b", ">b", ">r"}),
            Events("<r><a/><!-- note --><![CDATA[ raw <x> ]]><?pi data?><b/></r>"));
}

TEST(XMLSAXParser, PredefinedEntitiesAreDecoded)
{
  // The numeric reference U+20AC arrives as its three UTF-8 bytes, E2 82 AC. The decoded
  // characters stay joined to the text around them in a single event.
  EXPECT_EQ((LineList{"<r v=<&>", "a & b \xE2\x82\xAC", ">r"}), Events("<r v='&lt;&amp;&gt;'>a &amp; b &#x20AC;</r>"));
}

// The reader works through its input in pieces, so the error sits far behind the first element.
TEST(XMLSAXParser, SyntaxErrorStopsAfterTheEventsBeforeIt)
{
  // The 2000 fillers of four bytes each put the mismatched end tag more than 8000 bytes behind the
  // first element, so the early events are delivered before the reader meets it.
  std::string document = "<r><a>text</a>";
  for (int i = 0; i < 2000; ++i)
    document += "<k/>";
  document += "<b></r>";
  bool ok = true;
  const LineList events = Events(document.c_str(), &ok);
  EXPECT_FALSE(ok);
  // Must be fatal, because the next check builds a range reaching four events past the beginning.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ((LineList{"<r", "<a", "text", ">a"}), LineList(events.begin(), events.begin() + 4));
  // The root is never closed properly, so its end must not be reported.
  EXPECT_EQ(events.end(), std::find(events.begin(), events.end(), ">r"));
}

// Takes one parser through each way of giving it input, then through failing ones. The recorder is
// cleared between the groups, so each list holds just the events of its own group.
TEST(XMLSAXParser, ParseVariantsAndMissingInput)
{
  Recorder recorder;
  XMLSAXParser parser;
  parser.SetHandler(&recorder);
  // No input has been set yet, so there is nothing to run.
  EXPECT_FALSE(parser.Run());

  // A length of 4 covers exactly "<m/>". The parse succeeds only if the length is respected, since
  // the bytes after it are not well-formed.
  const char memory[] = "<m/><<trailing garbage";
  EXPECT_TRUE(parser.ParseMemory(memory, 4, nullptr));
  EXPECT_TRUE(parser.ParseDocument(String("<d/>"), String()));
  EXPECT_EQ((LineList{"<m", ">m", "<d", ">d"}), recorder.m_events);

  const std::string path = hc::test::TempDir() + "/doc.xml";
  hc::test::WriteFileBytes(path, "<f k='v'/>");
  recorder.m_events.clear();
  EXPECT_TRUE(parser.ParseFile(Util::FilePath(path.c_str())));
  EXPECT_EQ((LineList{"<f k=v", ">f"}), recorder.m_events);

  // A missing file, a negative length and a null document must each return false without calling
  // the handler.
  recorder.m_events.clear();
  EXPECT_FALSE(parser.ParseFile(Util::FilePath((hc::test::TempDir() + "/missing.xml").c_str())));
  EXPECT_FALSE(parser.ParseMemory(memory, -1, nullptr));
  EXPECT_FALSE(parser.ParseDocument(static_cast<const char*>(nullptr), nullptr));
  EXPECT_TRUE(recorder.m_events.empty());
  // The failed attempts leave no input behind that Run could pick up.
  EXPECT_FALSE(parser.Run());
}

// Well-formedness is still checked to the end when nobody listens: the second document fails on
// its mismatched end tag.
TEST(XMLSAXParser, RunWithoutHandlerReadsTheWholeDocument)
{
  XMLSAXParser parser;
  EXPECT_TRUE(parser.ParseDocument("<r><a/>text</r>", nullptr));
  EXPECT_FALSE(parser.ParseDocument("<r><a></r>", nullptr));
}

// Each parse frees the reader of the one before; the leak checker of the sanitizer build watches.
TEST(XMLSAXParser, ParsesAgainOnTheSameObject)
{
  // The handler stays set across parses, so all events collect in one recorder. Three good parses
  // give two events each, the unfinished "<a>" adds none and "<b/>" adds two, which makes 8.
  Recorder recorder;
  XMLSAXParser parser;
  parser.SetHandler(&recorder);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(parser.ParseDocument("<a/>", nullptr));
  EXPECT_FALSE(parser.ParseDocument("<a>", nullptr));
  EXPECT_TRUE(parser.ParseDocument("<b/>", nullptr));
  EXPECT_EQ(8u, recorder.m_events.size());
}

// Does its lookups inside StartElement and keeps the answers for the test to check after the
// parse. The starting values of the count and the two flags differ from the expected ones, so a
// callback that never ran cannot pass.
class AttributeProbe : public XMLSAXParserHandler
{
public:
  void StartElement(const char* name, const XMLSAXAttributes& attributes) override
  {
    // The root only declares the prefix p; ignoring it keeps its answers from mixing with those of
    // "e".
    if (std::strcmp(name, "e") != 0)
      return;
    m_count = attributes.GetAttributeCount();
    m_first = attributes.GetAttribute(0);
    m_second = attributes.GetAttribute(1);
    m_pastTheEnd = attributes.GetAttribute(10);
    m_missing = attributes.GetAttribute("missing");
    m_hasMissing = attributes.HasAttribute("missing");
    m_hasZ = attributes.HasAttribute("z");
    m_empty = attributes.GetAttribute("empty");
    m_prefixed = attributes.GetAttribute("p:q");
    for (const String& name : attributes.GetAttributeNames())
      m_names.push_back(name.c_str());
    // After the lookups the reader stands on the element again.
    m_again = attributes.GetAttribute("z");
  }

  int m_count = -1;
  String m_first, m_second, m_pastTheEnd, m_missing, m_empty, m_prefixed, m_again;
  bool m_hasMissing = true;
  bool m_hasZ = false;
  std::vector<std::string> m_names;
};

// Tells a missing attribute from an empty one: an unknown name or an index past the end gives a
// null String, while empty='' gives one that is empty but not null. Names come back in document
// order, not sorted.
TEST(XMLSAXParser, AttributeLookups)
{
  AttributeProbe probe;
  XMLSAXParser parser;
  parser.SetHandler(&probe);
  ASSERT_TRUE(parser.ParseDocument("<r xmlns:p='urn:p'><e z='26' a='1' empty='' p:q='pq'/></r>", nullptr));
  EXPECT_EQ(4, probe.m_count);
  EXPECT_STREQ("26", probe.m_first.c_str());
  EXPECT_STREQ("1", probe.m_second.c_str());
  EXPECT_TRUE(probe.m_pastTheEnd.IsNull());
  EXPECT_TRUE(probe.m_missing.IsNull());
  EXPECT_FALSE(probe.m_hasMissing);
  EXPECT_TRUE(probe.m_hasZ);
  EXPECT_FALSE(probe.m_empty.IsNull());
  EXPECT_TRUE(probe.m_empty.IsEmpty());
  EXPECT_STREQ("pq", probe.m_prefixed.c_str());
  EXPECT_STREQ("26", probe.m_again.c_str());
  EXPECT_EQ((std::vector<std::string>{"z", "a", "empty", "p:q"}), probe.m_names);
}

// Asks for entities from within StartElement, while the document that declares them is being read.
// It needs the parser itself for that, because the callback arguments do not carry it.
class EntityProbe : public Recorder
{
public:
  explicit EntityProbe(XMLSAXParser& parser) : m_parser(parser) {}
  void StartElement(const char* name, const XMLSAXAttributes& attributes) override
  {
    Recorder::StartElement(name, attributes);
    const char* content = m_parser.GetEntityContent("greeting");
    // A std::string cannot be built from a null pointer, so a missing entity is stored as a
    // visible marker.
    m_content = content != nullptr ? content : "<null>";
    m_unknown = m_parser.GetEntityContent("unknown") == nullptr;
  }

  XMLSAXParser& m_parser;
  std::string m_content;
  bool m_unknown = false;
};

TEST(XMLSAXParser, GetEntityContentAnswersFromTheDocumentBeingRead)
{
  XMLSAXParser parser;
  // Before any parse there is no document to ask, and the answer is null.
  EXPECT_EQ(nullptr, parser.GetEntityContent("greeting"));
  EntityProbe probe(parser);
  parser.SetHandler(&probe);
  ASSERT_TRUE(parser.ParseDocument("<!DOCTYPE r [<!ENTITY greeting 'hello'>]><r>&greeting;</r>", nullptr));
  EXPECT_EQ("hello", probe.m_content);
  EXPECT_TRUE(probe.m_unknown);
  // The entity reference itself is not reported as text.
  EXPECT_EQ((LineList{"<r", ">r"}), probe.m_events);
}

// Nothing outside the document is ever read: neither an external entity nor an external DTD.
TEST(XMLSAXParser, NeverLoadsExternalEntitiesOrDtds)
{
  // Both files really exist and hold marker words, so a parser that followed a reference would
  // bring a marker into the events.
  const std::string secret = hc::test::TempDir() + "/secret.txt";
  hc::test::WriteFileBytes(secret, "SECRET-CONTENT");
  const std::string dtd = hc::test::TempDir() + "/outside.dtd";
  // The DTD can leak in two ways: through the entity's text, or through the default attribute it
  // adds to "r", which would appear in the recorded start line.
  hc::test::WriteFileBytes(dtd, "<!ENTITY fromdtd 'DTD-CONTENT'><!ATTLIST r added CDATA 'DEFAULT'>");

  // The references are a general entity by URL and by plain path, an external DTD, and a parameter
  // entity that pulls the DTD into the internal subset.
  const std::string documents[] = {
    "<!DOCTYPE r [<!ENTITY x SYSTEM 'file://" + secret + "'>]><r>&x;</r>",
    "<!DOCTYPE r [<!ENTITY x SYSTEM '" + secret + "'>]><r a='1'>before &x; after</r>",
    "<!DOCTYPE r SYSTEM 'file://" + dtd + "'><r>&fromdtd;</r>",
    "<!DOCTYPE r [<!ENTITY % p SYSTEM '" + dtd + "'> %p;]><r>&fromdtd;</r>",
  };
  for (const std::string& document : documents)
  {
    Recorder recorder;
    XMLSAXParser parser;
    parser.SetHandler(&recorder);
    // The result is ignored on purpose: whether such a document counts as an error is not the
    // point, only what reached the handler.
    parser.ParseDocument(document.c_str(), nullptr);
    for (const std::string& event : recorder.m_events)
    {
      EXPECT_EQ(std::string::npos, event.find("SECRET")) << document;
      EXPECT_EQ(std::string::npos, event.find("DTD-CONTENT")) << document;
      EXPECT_EQ(std::string::npos, event.find("DEFAULT")) << document;
    }
  }
}

// By default libxml2 writes its errors to stderr. Each input here provokes a different one: a
// mismatched tag, an undefined entity, a UTF-16 byte order mark before single-byte text, a missing
// file and a missing DTD.
TEST(XMLSAXParser, PrintsNothingForBadInput)
{
  ::testing::internal::CaptureStderr();
  XMLSAXParser parser;
  parser.ParseDocument("<r><a></r>", nullptr);
  parser.ParseDocument("<r>&undefined;</r>", nullptr);
  parser.ParseDocument("\xFF\xFE<r/>", nullptr);
  parser.ParseFile(Util::FilePath((hc::test::TempDir() + "/missing.xml").c_str()));
  const std::string dtd = hc::test::TempDir() + "/none.dtd";
  parser.ParseDocument(("<!DOCTYPE r SYSTEM '" + dtd + "'><r/>").c_str(), nullptr);
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
}

// Throws from inside a callback, with the parse still under way, and counts the starts seen up to
// then.
class Abandoning : public XMLSAXParserHandler
{
public:
  void StartElement(const char* name, const XMLSAXAttributes&) override
  {
    ++m_starts;
    if (std::strcmp(name, "stop") == 0)
      HC_THROW(Util::Exception::XMLReader, String("stopped"));
  }
  int m_starts = 0;
};

TEST(XMLSAXParser, HandlerExceptionReachesTheCaller)
{
  Abandoning handler;
  XMLSAXParser parser;
  parser.SetHandler(&handler);
  EXPECT_THROW(parser.ParseDocument("<r><a/><stop/><b/></r>", nullptr), Util::Exception::XMLReader);
  // The starts are r, a and stop; b comes after the throw and must not be reported.
  EXPECT_EQ(3, handler.m_starts);
  // The parser stays usable.
  EXPECT_TRUE(parser.ParseDocument("<r/>", nullptr));
}

} // namespace
