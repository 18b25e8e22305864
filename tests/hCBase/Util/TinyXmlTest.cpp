/*
 * Pins down how the hCTiXml classes parse, print, load, save and edit XML, mostly by feeding in
 * short texts and comparing the nodes or the text that comes back. Streamed gives the compact form
 * of a node and Printed the indented one. Tables of cases drive the error and entity tests, while
 * the round-trip tests print a built tree, parse the result and compare values. Trees come either
 * from Parse or from LinkEndChild, which hands a heap node over to its parent, so linked nodes are
 * not deleted here. The locale test changes state of the whole process and must reset it before it
 * ends.
 */
#include "Util/String.h"
#include "Util/TinyXML/tinyxml.h"

#include "TestEnvironment.h"
#include "TinyXmlTestUtil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A missing node turns into readable text, so a comparison fails with a message instead of reading
// through a null pointer.
std::string TextOf(const hCTiXmlNode* node)
{
  return node != nullptr ? std::string(node->Value()) : std::string("<null>");
}

// Skips declarations, comments and unknown nodes ahead of the root element. The result is null
// when the document holds no element.
const hCTiXmlElement* Root(const hCTiXmlDocument& document)
{
  return document.FirstChildElement();
}

// ---- parsing ------------------------------------------------------------------------------------

TEST(TinyXmlParse, BuildsTheTreeOfADocument)
{
  hCTiXmlDocument document;
  document.Parse("<?xml version=\"1.0\" standalone='yes'?>\n"
                 "<!-- note -->\n"
                 "<root a=\"1\" b='two'>\n"
                 "  <child>text</child>\n"
                 "  <empty/>\n"
                 "  <!DOCTYPE-like thing>\n"
                 "</root>\n");
  ASSERT_FALSE(document.Error()) << document.ErrorDesc();

  const hCTiXmlNode* node = document.FirstChild();
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(hCTiXmlNode::DECLARATION, node->Type());
  const auto* declaration = static_cast<const hCTiXmlDeclaration*>(node);
  EXPECT_STREQ("1.0", declaration->Version());
  // A part that the declaration leaves out reads as an empty string, not as null.
  EXPECT_STREQ("", declaration->Encoding());
  EXPECT_STREQ("yes", declaration->Standalone());

  node = node->NextSibling();
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(hCTiXmlNode::COMMENT, node->Type());
  EXPECT_STREQ(" note ", node->Value());

  const hCTiXmlElement* root = Root(document);
  ASSERT_NE(nullptr, root);
  EXPECT_STREQ("root", root->Value());
  // The line break between the comment and the root makes no text node, so the two are direct
  // siblings.
  EXPECT_EQ(root, node->NextSibling());
  EXPECT_EQ("1", root->Attribute("a"));
  EXPECT_EQ("two", root->Attribute("b"));

  const hCTiXmlElement* child = root->FirstChildElement("child");
  ASSERT_NE(nullptr, child);
  EXPECT_EQ(hCTiXmlNode::TEXT, child->FirstChild()->Type());
  EXPECT_STREQ("text", child->FirstChild()->Value());
  const hCTiXmlElement* empty = child->NextSiblingElement();
  ASSERT_NE(nullptr, empty);
  EXPECT_STREQ("empty", empty->Value());
  EXPECT_EQ(nullptr, empty->FirstChild());
  ASSERT_NE(nullptr, empty->NextSibling());
  // Markup that opens with "<!" but is no comment is kept as an unknown node, whose value is all
  // that stands between the outer angle brackets.
  EXPECT_EQ(hCTiXmlNode::UNKNOWN, empty->NextSibling()->Type());
  EXPECT_STREQ("!DOCTYPE-like thing", empty->NextSibling()->Value());
  EXPECT_EQ(&document, child->GetDocument());
}

TEST(TinyXmlParse, EndTagMayDifferInLetterCase)
{
  hCTiXmlDocument document;
  // The end tag is matched without regard to case, and the element keeps the spelling of its start
  // tag.
  document.Parse("<Item>x</ITEM>");
  EXPECT_FALSE(document.Error());
  ASSERT_NE(nullptr, Root(document));
  EXPECT_STREQ("Item", Root(document)->Value());
}

TEST(TinyXmlParse, DeclarationInCapitalsIsAnUnknownNode)
{
  hCTiXmlDocument document;
  // Only the lower-case form makes a declaration. Here the value keeps both question marks, since
  // just the angle brackets are taken off.
  document.Parse("<?XML version=\"1.0\"?><a/>");
  EXPECT_FALSE(document.Error());
  ASSERT_NE(nullptr, document.FirstChild());
  EXPECT_EQ(hCTiXmlNode::UNKNOWN, document.FirstChild()->Type());
  EXPECT_STREQ("?XML version=\"1.0\"?", document.FirstChild()->Value());
}

TEST(TinyXmlParse, WhiteSpaceInTextIsCondensed)
{
  hCTiXmlDocument document;
  // Blanks at both ends go, and each run of blanks, tabs and line breaks inside shrinks to one
  // blank.
  document.Parse("<a>\n   two \t\n\n  words   \n</a>");
  ASSERT_FALSE(document.Error());
  EXPECT_EQ("two words", TextOf(Root(document)->FirstChild()));
}

TEST(TinyXmlParse, UnquotedValueEndsAtWhiteSpaceSlashOrBracket)
{
  hCTiXmlDocument quoted;
  quoted.Parse("<a x=\"1\" y=\"two\"><b z=\"3\"/></a>");
  hCTiXmlDocument unquoted;
  // In "z=3/>" the slash ends the value and still closes the tag, so b must come out as an empty
  // element, as in the quoted text.
  unquoted.Parse("<a x=1 y=two><b z=3/></a>");
  ASSERT_FALSE(quoted.Error());
  ASSERT_FALSE(unquoted.Error());
  EXPECT_EQ(Streamed(quoted), Streamed(unquoted));
}

TEST(TinyXmlParse, RepeatedAttributeKeepsTheLastValue)
{
  hCTiXmlDocument document;
  document.Parse("<a x='1' x='2'/>");
  ASSERT_FALSE(document.Error());
  EXPECT_EQ("2", Root(document)->Attribute("x"));
  // First and last being the same attribute shows that the second x replaced the value of the
  // first and added no entry.
  EXPECT_EQ(Root(document)->FirstAttribute(), Root(document)->LastAttribute());
}

TEST(TinyXmlParse, TextAfterTheLastNodeIsIgnored)
{
  hCTiXmlDocument document;
  document.Parse("<a/> trailing words <b/>");
  EXPECT_FALSE(document.Error());
  // Text at document level ends the parse without an error, so the b element behind it is not read
  // and one node remains.
  EXPECT_EQ(document.FirstChild(), document.LastChild());
}

// A CDATA section may hold '<' and '>', and a document type declaration an internal subset with
// '>' inside brackets, quotes and comments; both stay one node each, printed back as they were.
TEST(TinyXmlParse, CDataAndInternalSubsetStayWhole)
{
  // The subset holds a ']' and a '>' inside a comment and again inside a quoted value. Neither may
  // end the declaration, which closes at the last "]>" before the root.
  const char* text = "<!DOCTYPE r [\n<!ELEMENT r (x)+>\n<!-- a \"quoted\" ] > -->\n"
                     "<!ATTLIST r v CDATA \"a>b]\">\n]>\n"
                     "<r><x><![CDATA[['<Super>Home','<Alt>]']]]></x></r>";
  hCTiXmlDocument document;
  document.Parse(text);
  ASSERT_FALSE(document.Error()) << document.ErrorDesc();
  const hCTiXmlNode* doctype = document.FirstChild();
  ASSERT_EQ(hCTiXmlNode::UNKNOWN, doctype->Type());
  EXPECT_EQ(std::string("!DOCTYPE r [\n<!ELEMENT r (x)+>\n<!-- a \"quoted\" ] > -->\n"
                        "<!ATTLIST r v CDATA \"a>b]\">\n]"),
            doctype->Value());
  const hCTiXmlElement* x = Root(document)->FirstChildElement("x");
  ASSERT_NE(nullptr, x);
  ASSERT_EQ(x->FirstChild(), x->LastChild());
  EXPECT_EQ(hCTiXmlNode::UNKNOWN, x->FirstChild()->Type());
  // The content itself ends in ']', so three brackets stand before the final '>', and the last two
  // belong to the end mark. Ending the node at the first '>' would cut it after "<Super".
  EXPECT_STREQ("![CDATA[['<Super>Home','<Alt>]']]]", x->FirstChild()->Value());
  EXPECT_EQ("<r><x><![CDATA[['<Super>Home','<Alt>]']]]></x></r>", Streamed(*Root(document)));
}

// One row of the error table. An id of 0 stands for a parse without error, and the description
// must then be "No error".
struct ErrorCase
{
  const char* text;
  int id;
  const char* description;
};

// GoogleTest finds this overload through the type of its argument and shows the XML text for a
// failing case instead of the raw bytes of the struct.
void PrintTo(const ErrorCase& value, std::ostream* out)
{
  *out << "\"" << value.text << "\"";
}

class TinyXmlErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(TinyXmlErrorTest, SetsTheErrorOfTheTable)
{
  hCTiXmlDocument document;
  document.Parse(GetParam().text);
  EXPECT_EQ(GetParam().id != 0, document.Error());
  EXPECT_EQ(GetParam().id, document.ErrorId());
  EXPECT_STREQ(GetParam().description, document.ErrorDesc());
}

// Some neighbouring rows differ on purpose. Empty text is error 13, but text of blanks alone is no
// error. An end tag with a blank before its bracket is refused, whereas a declaration cut off
// before its end mark passes. Unknown and decimal references count as plain text and raise
// nothing.
INSTANTIATE_TEST_SUITE_P(
  Cases, TinyXmlErrorTest,
  ::testing::Values(ErrorCase{"", 13, "Error document empty."},
                    ErrorCase{"   \n\t ", 0, "No error"},
                    ErrorCase{"<a>", 6, "Error reading Element value."},
                    ErrorCase{"<a><b>text</a>", 6, "Error reading Element value."},
                    ErrorCase{"<a x='1", 4, "Error parsing Element."},
                    ErrorCase{"<a x>", 4, "Error parsing Element."},
                    ErrorCase{"<a /x>", 8, "Error: empty tag."},
                    ErrorCase{"<a>x</b>", 9, "Error reading end tag."},
                    ErrorCase{"<a>x</a >", 9, "Error reading end tag."},
                    ErrorCase{"<a", 7, "Error reading Attributes."},
                    ErrorCase{"<!-- never closed", 11, "Error parsing Comment."},
                    ErrorCase{"<?xml version ?><a/>", 12, "Error parsing Declaration."},
                    ErrorCase{"<?xml version='1.0'", 0, "No error"},
                    ErrorCase{"<a>&bogus; &#65; &</a>", 0, "No error"}));

// The error text always reads as the table's entry of the error id, a new document included.
TEST(TinyXmlParse, ErrorTextIsTheEntryOfTheId)
{
  hCTiXmlDocument unnamed;
  hCTiXmlDocument named("file.xml");
  for (const hCTiXmlDocument* document : {&unnamed, &named})
  {
    EXPECT_FALSE(document->Error());
    EXPECT_EQ(0, document->ErrorId());
    EXPECT_STREQ("No error", document->ErrorDesc());
  }
  unnamed.Parse("");
  EXPECT_STREQ("Error document empty.", unnamed.ErrorDesc());
  unnamed.Parse("<a/>");
  EXPECT_STREQ("No error", unnamed.ErrorDesc());
}

TEST(TinyXmlParse, BlankTextYieldsNoNode)
{
  hCTiXmlDocument document;
  document.Parse("  \n ");
  EXPECT_FALSE(document.Error());
  EXPECT_EQ(nullptr, document.FirstChild());
}

TEST(TinyXmlParse, NodesBuiltBeforeAnErrorStay)
{
  hCTiXmlDocument document;
  // Neither a nor c is closed. The error does not undo the tree, so a root element being present
  // does not mean that the parse succeeded; callers have to ask Error().
  document.Parse("<a><b/><c>");
  EXPECT_EQ(6, document.ErrorId());
  ASSERT_NE(nullptr, Root(document));
  EXPECT_NE(nullptr, Root(document)->FirstChildElement("b"));
  EXPECT_NE(nullptr, Root(document)->FirstChildElement("c"));
}

TEST(TinyXmlParse, ErrorIsClearedByTheNextParseAndLoad)
{
  hCTiXmlDocument document;
  document.Parse("<a>");
  ASSERT_TRUE(document.Error());
  document.Parse("<b/>");
  EXPECT_FALSE(document.Error());
  EXPECT_EQ(0, document.ErrorId());

  document.Parse("");
  ASSERT_TRUE(document.Error());
  // The length comes first and counts bytes: "<c/>" has four.
  EXPECT_TRUE(document.LoadBuffer(4, "<c/>"));
  EXPECT_FALSE(document.Error());

  const std::string path = hc::test::TempDir() + "/good.xml";
  hc::test::WriteFileBytes(path, "<d/>");
  document.Parse("<e>");
  ASSERT_TRUE(document.Error());
  EXPECT_TRUE(document.LoadFile(path.c_str()));
  EXPECT_FALSE(document.Error());
  // Parse adds to the nodes already there, while LoadFile empties the document first. Without that
  // the root would still be the c loaded earlier.
  EXPECT_STREQ("d", Root(document)->Value());
}

TEST(TinyXmlParse, NestingUpToTheLimitParses)
{
  // The root counts as the first level, so exactly kMaxNestingDepth elements inside one another
  // are still accepted.
  const int depth = hCTiXmlBase::kMaxNestingDepth;
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += "<e>";
  for (int i = 0; i < depth; ++i)
    text += "</e>";
  hCTiXmlDocument document;
  document.Parse(text.c_str());
  EXPECT_FALSE(document.Error());
}

TEST(TinyXmlParse, NestingPastTheLimitIsAnError)
{
  // One level too many is the boundary case. The much larger depth could exhaust the stack of a
  // parser that recursed without a bound.
  for (int depth : {hCTiXmlBase::kMaxNestingDepth + 1, 200000})
  {
    std::string text;
    for (int i = 0; i < depth; ++i)
      text += "<e>";
    hCTiXmlDocument document;
    document.Parse(text.c_str());
    EXPECT_TRUE(document.Error()) << depth;
    EXPECT_EQ(6, document.ErrorId()) << depth;
  }
}

// ---- entities and references --------------------------------------------------------------------

struct EntityCase
{
  const char* text;
  const char* expected;
};

void PrintTo(const EntityCase& value, std::ostream* out)
{
  *out << "\"" << value.text << "\"";
}

class TinyXmlEntityTest : public ::testing::TestWithParam<EntityCase>
{
};

// Each text is parsed as the content of an element and as an attribute value; the text ends right
// after the reference in the attribute case, so a reference cut short meets the end of the text.
TEST_P(TinyXmlEntityTest, DecodesWellFormedReferencesOnly)
{
  // The same text serves as element content and as a value between apostrophes. A new case must
  // therefore hold no plain '<' or apostrophe, and no outer or doubled blanks, because content
  // condenses them and its result would differ from the attribute's.
  const std::string content = GetParam().text;
  hCTiXmlDocument document;
  document.Parse(("<a>" + content + "</a>").c_str());
  ASSERT_FALSE(document.Error()) << content;
  EXPECT_EQ(std::string(GetParam().expected), TextOf(Root(document)->FirstChild())) << content;

  hCTiXmlDocument attribute;
  attribute.Parse(("<a v='" + content + "'/>").c_str());
  ASSERT_FALSE(attribute.Error()) << content;
  EXPECT_EQ(std::string(GetParam().expected), Root(attribute)->Attribute("v")) << content;

  // Cuts the text after each of its bytes and leaves out the end tag, so "&lt;" is tried as "&",
  // "&l", "&lt" and "&lt;". The element stays open each time, hence error 6 for all cuts.
  for (size_t cut = 1; cut <= content.size(); ++cut)
  {
    const std::string truncated = "<a>" + content.substr(0, cut);
    // The buffer ends right behind the terminating zero, so under an address checker a read past a
    // shortened reference is reported instead of landing in spare capacity.
    std::unique_ptr<char[]> exact(new char[truncated.size() + 1]);
    std::copy(truncated.begin(), truncated.end(), exact.get());
    exact[truncated.size()] = '\0';
    hCTiXmlDocument cutShort;
    cutShort.Parse(exact.get());
    EXPECT_EQ(6, cutShort.ErrorId()) << truncated;
  }
}

// Hexadecimal references up to 0xFF give one raw byte, so C3 and A9 together form one UTF-8
// character. Larger values are encoded as UTF-8: 20AC becomes E2 82 AC. Up to six digits are read;
// 0000041 has seven and stays text. Zero, the surrogate D800, values above 10FFFF, decimal
// references, a capital X and a missing semicolon are likewise left as written.
INSTANTIATE_TEST_SUITE_P(
  Cases, TinyXmlEntityTest,
  ::testing::Values(EntityCase{"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
                    EntityCase{"&#x41;", "A"},
                    EntityCase{"&#x0041;", "A"},
                    EntityCase{"&#xc3;&#xA9;", "\xC3\xA9"},
                    EntityCase{"&#x20AC;", "\xE2\x82\xAC"},
                    EntityCase{"&#x1F600;", "\xF0\x9F\x98\x80"},
                    EntityCase{"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
                    EntityCase{"&#65;", "&#65;"},
                    EntityCase{"&#x;", "&#x;"},
                    EntityCase{"&#x41", "&#x41"},
                    EntityCase{"&#x4", "&#x4"},
                    EntityCase{"&#x", "&#x"},
                    EntityCase{"&#x0000041;", "&#x0000041;"},
                    EntityCase{"&#x110000;", "&#x110000;"},
                    EntityCase{"&#xD800;", "&#xD800;"},
                    EntityCase{"&#x0;", "&#x0;"},
                    EntityCase{"&#xG1;", "&#xG1;"},
                    EntityCase{"&#X41;", "&#X41;"},
                    EntityCase{"&AMP;", "&AMP;"},
                    EntityCase{"&", "&"}));

TEST(TinyXmlPrint, DecimalReferencePrintsWithItsAmpersandEscaped)
{
  hCTiXmlDocument document;
  // The decimal reference is not decoded, so the value is the five characters as they stand.
  // Escaping the ampersand lets a later parse return those same characters.
  document.Parse("<a>&#65;</a>");
  EXPECT_EQ("<a>&amp;#65;</a>", Printed(*Root(document)));
}

// ---- printing -----------------------------------------------------------------------------------

TEST(TinyXmlPrint, EscapesEveryByteOutsidePrintableAscii)
{
  hCTiXmlElement element("a");
  element.SetAttribute("v", "\xC3\xA9\t<&>");
  // Escaping goes byte by byte: the two bytes of the accented letter give two references, which
  // the parser turns back into the same two bytes.
  EXPECT_EQ("<a v=\"&#xC3;&#xA9;&#x09;&lt;&amp;&gt;\" />", Printed(element));
}

TEST(TinyXmlPrint, ValueWithADoubleQuoteStandsBetweenApostrophes)
{
  hCTiXmlElement element("a");
  element.SetAttribute("v", "say \"hi\" 'x'");
  // The double quotes in the value switch the delimiter to an apostrophe. Both kinds of quote are
  // escaped as well, so neither can end the value early.
  EXPECT_EQ("<a v='say &quot;hi&quot; &apos;x&apos;' />", Printed(element));
}

TEST(TinyXmlPrint, SingleTextChildStaysOnOneLine)
{
  hCTiXmlDocument document;
  document.Parse("<a><b>text</b></a>");
  EXPECT_EQ("<b>text</b>", Printed(*Root(document)->FirstChildElement()));
  // The inline form applies to an element whose single child is text. Here the child is an
  // element, so it gets a line of its own. Printing an element on its own adds no line break at
  // the end.
  EXPECT_EQ("<a>\n    <b>text</b>\n</a>", Printed(*Root(document)));
}

TEST(TinyXmlPrint, ChildrenGoOnTheirOwnLinesIndentedFourBlanksMore)
{
  hCTiXmlDocument document;
  document.Parse("<?xml version='1.0' standalone='yes'?><a x='1'><b/><!--c--><d>t<e/></d></a>");
  ASSERT_FALSE(document.Error());
  // In d the leading text stays on the line of the start tag, while the element after it moves to
  // a new one. The document ends each top-level node with a line break.
  EXPECT_EQ("<?xml version=\"1.0\" standalone=\"yes\" ?>\n"
            "<a x=\"1\">\n"
            "    <b />\n"
            "    <!--c-->\n"
            "    <d>t\n"
            "        <e />\n"
            "    </d>\n"
            "</a>\n",
            Printed(document));
  // The second argument is the nesting depth at which printing starts, so depth 1 gives four
  // blanks.
  EXPECT_EQ("    <b />", Printed(*Root(document)->FirstChild(), 1));
}

TEST(TinyXmlPrint, StreamOutIsCompactAndStopsAfterTheFirstElement)
{
  hCTiXmlDocument document;
  document.Parse("<?xml version='1.0'?><!--n--><a x='1'><b>t</b><c/></a><z/>");
  ASSERT_FALSE(document.Error());
  // The nodes ahead of the root are kept, but z, a second top-level element, is dropped. A round
  // trip through the compact form therefore holds one root.
  EXPECT_EQ("<?xml version=\"1.0\" ?><!--n--><a x=\"1\"><b>t</b><c /></a>", Streamed(document));
}

// Whatever bytes a value holds, printing and parsing it again gives the same bytes.
TEST(TinyXmlPrint, ValuesSurviveAPrintAndAParse)
{
  std::string everyByte;
  // Starts at 1 because a zero byte would end the C string; the text holds the 255 other byte
  // values.
  for (int c = 1; c < 256; ++c)
    everyByte += static_cast<char>(c);
  const std::vector<std::string> values = {
    "a&b", "&#x41;", "&amp;", "&#65;", "<>\"'", "\t\n\r", "\xC3\xA9\xE2\x82\xAC", "  padded  ", everyByte,
  };
  for (const std::string& value : values)
  {
    hCTiXmlDocument document;
    hCTiXmlElement* root = static_cast<hCTiXmlElement*>(document.LinkEndChild(new hCTiXmlElement("r")));
    root->SetAttribute("v", value.c_str());
    hCTiXmlComment comment;
    comment.SetValue(value.c_str());
    // The comment is a local object, so it is copied in; linking it would hand a stack object to
    // the parent. Comments and attributes keep blanks as they are, which is why "  padded  " can
    // be tested here but not as element text.
    root->InsertEndChild(comment);

    hCTiXmlDocument again;
    const std::string printed = Printed(document);
    again.Parse(printed.c_str());
    ASSERT_FALSE(again.Error()) << printed;
    EXPECT_EQ(value, Root(again)->Attribute("v")) << printed;
    EXPECT_EQ(value, TextOf(Root(again)->FirstChild())) << printed;

    hCTiXmlDocument streamed;
    // The temporary text is gone after this statement. Reading the attribute afterwards works
    // because the document parses a copy.
    streamed.Parse(Streamed(document).c_str());
    EXPECT_EQ(value, Root(streamed)->Attribute("v"));
  }
}

TEST(TinyXmlPrint, TextWithoutOuterOrDoubledBlanksSurvivesAPrintAndAParse)
{
  // The line break survives although text is condensed: it prints as a reference, and a decoded
  // reference is not treated as blank space. Single blanks between words are left alone.
  const char* value = "a&b <c> \"d\" &#x41; \xC3\xA9 e\nf";
  hCTiXmlDocument document;
  hCTiXmlNode* root = document.LinkEndChild(new hCTiXmlElement("r"));
  root->LinkEndChild(new hCTiXmlText(value));
  hCTiXmlDocument again;
  again.Parse(Printed(document).c_str());
  EXPECT_EQ(value, TextOf(Root(again)->FirstChild()));
}

// ---- files --------------------------------------------------------------------------------------

TEST(TinyXmlFile, SaveAndLoad)
{
  const std::string path = hc::test::TempDir() + "/layout.xml";
  // The name given here is the path that SaveFile and LoadFile use when called without one.
  hCTiXmlDocument document(path.c_str());
  document.LinkEndChild(new hCTiXmlDeclaration("1.0", "", "yes"));
  hCTiXmlElement* root = static_cast<hCTiXmlElement*>(document.LinkEndChild(new hCTiXmlElement("hCCanvasLayout-1")));
  root->SetAttribute("Name", "main");
  root->SetAttribute("X", 12);
  ASSERT_TRUE(document.SaveFile());
  // The empty encoding is left out of the printed declaration instead of appearing as an empty
  // value.
  EXPECT_EQ("<?xml version=\"1.0\" standalone=\"yes\" ?>\n<hCCanvasLayout-1 Name=\"main\" X=\"12\" />\n",
            hc::test::ReadFileBytes(path));

  hCTiXmlDocument loaded(path.c_str());
  ASSERT_TRUE(loaded.LoadFile());
  EXPECT_STREQ(path.c_str(), loaded.Value());
  int x = 0;
  // This form returns the text and also stores its integer value through the pointer.
  EXPECT_EQ("12", Root(loaded)->Attribute("X", &x));
  EXPECT_EQ(12, x);
}

TEST(TinyXmlFile, LoadingAFileOfZeroBytesFailsWithoutAnError)
{
  const std::string path = hc::test::TempDir() + "/empty.xml";
  hc::test::WriteFileBytes(path, "");
  hCTiXmlDocument document;
  // The false result is the sole sign of failure here, as no error id is set. An empty buffer
  // differs: LoadBuffer with length 0 reports error 13.
  EXPECT_FALSE(document.LoadFile(path.c_str()));
  EXPECT_FALSE(document.Error());
}

TEST(TinyXmlFile, LoadingWhatCannotBeReadSetsError2)
{
  // The second path is the folder itself. On Linux a folder can be opened for reading but yields
  // no data, so a failed read has to give the same error as a failed open.
  for (const std::string& path : {hc::test::TempDir() + "/missing.xml", hc::test::TempDir()})
  {
    hCTiXmlDocument document;
    EXPECT_FALSE(document.LoadFile(path.c_str())) << path;
    EXPECT_EQ(2, document.ErrorId()) << path;
    EXPECT_STREQ("Failed to open file", document.ErrorDesc());
  }
}

TEST(TinyXmlFile, LoadingAMalformedFileReportsTheParseError)
{
  const std::string path = hc::test::TempDir() + "/bad.xml";
  hc::test::WriteFileBytes(path, "<a><b></a>");
  hCTiXmlDocument document;
  EXPECT_FALSE(document.LoadFile(path.c_str()));
  EXPECT_EQ(6, document.ErrorId());
}

TEST(TinyXmlFile, SaveReportsFailedOpensWritesAndCloses)
{
  hCTiXmlDocument document;
  document.LinkEndChild(new hCTiXmlElement("a"));
  EXPECT_FALSE(document.SaveFile((hc::test::TempDir() + "/no/such/folder/x.xml").c_str()));
  // Writing to /dev/full succeeds into the buffer and fails when it is flushed.
  if (FILE* probe = std::fopen("/dev/full", "w"))
  {
    // The probe just finds out whether the device exists; nothing is written through it.
    std::fclose(probe);
    EXPECT_FALSE(document.SaveFile("/dev/full"));
  }
  EXPECT_FALSE(document.SaveFile(nullptr));
}

TEST(TinyXmlFile, LoadBufferStopsAtTheLengthOrAZeroByte)
{
  hCTiXmlDocument document("name");
  EXPECT_TRUE(document.LoadBuffer(4, "<a/><b/>"));
  // Loading from a buffer also clears the name that the document was built with.
  EXPECT_STREQ("", document.Value());
  EXPECT_EQ(document.FirstChild(), document.LastChild());

  const char withZero[] = "<c/>\0<d/>";
  // The array has ten bytes: four for c, a zero, four for d and the terminator. Parsing stops at
  // the inner zero although the length reaches further.
  EXPECT_TRUE(document.LoadBuffer(sizeof withZero, withZero));
  EXPECT_STREQ("c", Root(document)->Value());
  EXPECT_EQ(document.FirstChild(), document.LastChild());

  EXPECT_FALSE(document.LoadBuffer(0, "<a/>"));
  EXPECT_EQ(13, document.ErrorId());
  // All eight bytes are read, but a is not closed within them, hence error 6 and not 13.
  EXPECT_FALSE(document.LoadBuffer(8, "<a><b/>x"));
  EXPECT_EQ(6, document.ErrorId());
}

// Numbers in attributes belong to the file format: a comma locale must change neither how they are
// written nor how they are read.
TEST(TinyXmlFile, FloatAttributesIgnoreTheUserLocale)
{
  const std::string locales = hc::test::MakeTempSubdir("locales");
  // Builds the locale in the temporary folder, since the machine may not have it installed. Output
  // is discarded; the exit status alone decides whether the test is skipped.
  const std::string command = "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0)
    GTEST_SKIP() << "cannot build a locale with a decimal comma here";
  ::setenv("LOCPATH", locales.c_str(), 1);
  // LOCPATH has to be set before this call, because glibc looks there for the locale just built.
  const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (set == nullptr)
  {
    ::unsetenv("LOCPATH");
    GTEST_SKIP() << "the decimal-comma locale does not load";
  }
  char probe[16];
  // Confirms that the comma is in force. Otherwise the checks below would pass without showing
  // anything.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ("1,5", probe);

  hCTiXmlElement element("a");
  element.SetAttribute("f", 1.5f);
  EXPECT_EQ("1.500000", element.Attribute("f"));
  element.SetAttribute("d", 0.25);
  EXPECT_EQ("0.250000", element.Attribute("d"));
  element.RemoveAttribute("d");
  element.FirstAttribute()->SetDoubleValue(-2.25);
  EXPECT_STREQ("-2.250000", element.FirstAttribute()->Value());
  // Reading with the comma locale would stop at the point and give -2.
  EXPECT_DOUBLE_EQ(-2.25, element.FirstAttribute()->DoubleValue());

  // The locale and the environment belong to the process, so both are reset for the tests that
  // follow.
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");
}

// ---- tree operations ----------------------------------------------------------------------------

TEST(TinyXmlTree, InsertionsCopyAndLinkingAdopts)
{
  hCTiXmlElement parent("p");
  hCTiXmlElement model("m");
  model.SetAttribute("k", "v");
  model.LinkEndChild(new hCTiXmlText("inner"));

  hCTiXmlNode* first = parent.InsertEndChild(model);
  ASSERT_NE(nullptr, first);
  // A different address shows that the parent received a copy. The copy is deep: the streamed form
  // below includes the attribute and the inner text.
  EXPECT_NE(&model, first);
  EXPECT_EQ(&parent, first->Parent());
  EXPECT_EQ("<m k=\"v\">inner</m>", Streamed(*first));

  // The temporaries die with the statement, so the returned pointer is the way to reach the
  // inserted copy.
  hCTiXmlNode* before = parent.InsertBeforeChild(first, hCTiXmlElement("b"));
  hCTiXmlNode* after = parent.InsertAfterChild(first, hCTiXmlElement("c"));
  hCTiXmlNode* last = parent.InsertAfterChild(after, hCTiXmlElement("d"));
  EXPECT_EQ("<p><b /><m k=\"v\">inner</m><c /><d /></p>", Streamed(parent));
  EXPECT_EQ(before, parent.FirstChild());
  EXPECT_EQ(last, parent.LastChild());

  // Takes the old node out of the tree, so its pointer must not be used from here on. The same
  // holds for the node removed below.
  hCTiXmlNode* replaced = parent.ReplaceChild(after, hCTiXmlText("t"));
  ASSERT_NE(nullptr, replaced);
  EXPECT_EQ("<p><b /><m k=\"v\">inner</m>t<d /></p>", Streamed(parent));
  EXPECT_TRUE(parent.RemoveChild(before));
  EXPECT_EQ("<p><m k=\"v\">inner</m>t<d /></p>", Streamed(parent));

  hCTiXmlNode* adopted = new hCTiXmlElement("x");
  // Linking returns the very pointer it was given and makes the parent its owner, so the test does
  // not delete it.
  EXPECT_EQ(adopted, parent.LinkEndChild(adopted));
  EXPECT_EQ(adopted, parent.LastChild());
  EXPECT_EQ(nullptr, parent.LinkEndChild(nullptr));
  parent.Clear();
  EXPECT_EQ(nullptr, parent.FirstChild());
  EXPECT_EQ(nullptr, parent.LastChild());
}

// Operations given a node that is not a child refuse and change nothing.
TEST(TinyXmlTree, ForeignNodesAreRefused)
{
  hCTiXmlElement parent("p");
  hCTiXmlNode* child = parent.LinkEndChild(new hCTiXmlElement("c"));
  hCTiXmlElement other("o");
  // A valid node with another parent, so a refusal must come from checking the parent and not just
  // from a null test.
  hCTiXmlNode* stranger = other.LinkEndChild(new hCTiXmlElement("s"));

  EXPECT_FALSE(parent.RemoveChild(stranger));
  EXPECT_FALSE(parent.RemoveChild(nullptr));
  EXPECT_EQ(nullptr, parent.InsertBeforeChild(stranger, hCTiXmlElement("x")));
  EXPECT_EQ(nullptr, parent.InsertAfterChild(nullptr, hCTiXmlElement("x")));
  EXPECT_EQ(nullptr, parent.ReplaceChild(stranger, hCTiXmlElement("x")));
  EXPECT_EQ(nullptr, parent.IterateChildren(stranger));
  EXPECT_EQ(nullptr, parent.IterateChildren("s", stranger));
  EXPECT_EQ("<p><c /></p>", Streamed(parent));
  EXPECT_EQ("<o><s /></o>", Streamed(other));
  // Null starts the iteration at the first child, and passing the last child ends it with null. A
  // loop can thus feed each result into the next call.
  EXPECT_EQ(child, parent.IterateChildren(nullptr));
  EXPECT_EQ(nullptr, parent.IterateChildren(child));
}

TEST(TinyXmlTree, LookupsByValue)
{
  hCTiXmlDocument document;
  document.Parse("<r><a/>x<b/><a n='2'/><!--a--><b/></r>");
  hCTiXmlElement* root = document.FirstChildElement();
  ASSERT_NE(nullptr, root);
  hCTiXmlNode* firstA = root->FirstChild("a");
  hCTiXmlNode* lastA = root->LastChild("a");
  ASSERT_NE(nullptr, firstA);
  // Lookup by value covers all node types, so the comment whose text is "a" is the last match. The
  // lookups for elements pass over it, and over the text "x" further down.
  EXPECT_EQ(hCTiXmlNode::COMMENT, lastA->Type());
  EXPECT_EQ("2", static_cast<hCTiXmlElement*>(firstA->NextSibling("a"))->Attribute("n"));
  EXPECT_EQ("2", firstA->NextSiblingElement("a")->Attribute("n"));
  EXPECT_EQ(nullptr, lastA->NextSiblingElement("a"));
  // From the comment, the first step back reaches the second a element and the next one the first.
  EXPECT_EQ(firstA, lastA->PreviousSibling("a")->PreviousSibling("a"));
  EXPECT_STREQ("b", firstA->NextSiblingElement()->Value());
  EXPECT_EQ(root->FirstChild("b"), root->IterateChildren("b", nullptr));
  EXPECT_EQ(root->LastChild("b"), root->IterateChildren("b", root->FirstChild("b")));
  EXPECT_EQ(nullptr, root->FirstChild("missing"));
  EXPECT_EQ(nullptr, root->FirstChildElement("x"));
}

TEST(TinyXmlTree, GetDocumentFindsTheNearestDocument)
{
  hCTiXmlElement loose("l");
  hCTiXmlNode* inner = loose.LinkEndChild(new hCTiXmlElement("i"));
  EXPECT_EQ(nullptr, inner->GetDocument());
  hCTiXmlDocument document;
  // Inserts a copy, so the loose tree stays without a document while the copy's inner node finds
  // one by climbing through its parents.
  hCTiXmlNode* copy = document.InsertEndChild(loose);
  EXPECT_EQ(&document, copy->FirstChild()->GetDocument());
  EXPECT_EQ(&document, document.GetDocument());
}

TEST(TinyXmlTree, CloneIsDeep)
{
  hCTiXmlDocument document("doc.xml");
  // The unfinished last tag makes the parse fail on purpose, so that there is an error id and text
  // for the clone to carry over.
  document.Parse("<?xml version='1.0' encoding='UTF-8'?><r a='1'><c b='2'>t</c><!--x--><?pi?></r><bad");
  ASSERT_TRUE(document.Error());
  // The caller owns the clone, which is why it goes straight into a unique_ptr.
  std::unique_ptr<hCTiXmlNode> clone(document.Clone());
  ASSERT_EQ(hCTiXmlNode::DOCUMENT, clone->Type());
  auto* copy = static_cast<hCTiXmlDocument*>(clone.get());
  EXPECT_STREQ("doc.xml", copy->Value());
  EXPECT_EQ(document.ErrorId(), copy->ErrorId());
  EXPECT_STREQ(document.ErrorDesc(), copy->ErrorDesc());
  EXPECT_EQ(Printed(document), Printed(*copy));
  EXPECT_NE(document.FirstChild(), copy->FirstChild());

  hCTiXmlDeclaration declaration("1.0", "UTF-8", "no");
  std::unique_ptr<hCTiXmlNode> declarationCopy(declaration.Clone());
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>", Streamed(*declarationCopy));
}

// ---- attributes ---------------------------------------------------------------------------------

TEST(TinyXmlAttributes, SetReplaceRemoveAndIterate)
{
  hCTiXmlElement element("e");
  element.SetAttribute("a", "1");
  element.SetAttribute("b", 2);
  element.SetAttribute("c", "3");
  // Setting an existing name changes its value in place, so "a" is still first in the order
  // checked below.
  element.SetAttribute("a", "one");
  element.SetAttribute("", "refused");
  element.SetAttribute(nullptr, "refused");
  // A null value is refused as quietly as an empty or null name, so "n" is absent from the list.
  element.SetAttribute("n", nullptr);

  std::vector<std::string> seen;
  for (const hCTiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
       attribute = attribute->Next())
    seen.push_back(std::string(attribute->Name()) + "=" + attribute->Value());
  EXPECT_EQ((std::vector<std::string>{"a=one", "b=2", "c=3"}), seen);
  EXPECT_EQ(nullptr, element.FirstAttribute()->Previous());
  EXPECT_STREQ("b", element.LastAttribute()->Previous()->Name());

  element.RemoveAttribute("b");
  element.RemoveAttribute("missing");
  EXPECT_EQ("<e a=\"one\" c=\"3\" />", Streamed(element));
  // Starts at a value other than 0 to show that the number is written even for a missing
  // attribute. Text that is no number, such as "one", gives 0 too.
  int number = 7;
  EXPECT_EQ("", element.Attribute("missing", &number));
  EXPECT_EQ(0, number);
  EXPECT_EQ("one", element.Attribute("a", &number));
  EXPECT_EQ(0, number);
}

TEST(TinyXmlAttributes, NumbersAreFormattedAsDecimalText)
{
  hCTiXmlElement element("e");
  element.SetAttribute("i", -42);
  element.SetAttribute("f", 2.5f);
  // Floating-point values print with six decimals and without an exponent, even when large.
  element.SetAttribute("d", 123456789.125);
  EXPECT_EQ("<e i=\"-42\" f=\"2.500000\" d=\"123456789.125000\" />", Streamed(element));
}

TEST(TinyXmlAttributes, NumericValues)
{
  // Leading blanks are skipped and reading stops at the first character that is no digit.
  hCTiXmlAttribute attribute("n", "  42xyz");
  EXPECT_EQ(42, attribute.IntValue());
  attribute.SetIntValue(-17);
  EXPECT_STREQ("-17", attribute.Value());
  attribute.SetValue("99999999999");
  // The text is too large for an int and is held at the maximum instead of wrapping round.
  EXPECT_EQ(2147483647, attribute.IntValue());
  attribute.SetValue("1.25e2");
  EXPECT_DOUBLE_EQ(125.0, attribute.DoubleValue());
  attribute.SetValue("junk");
  EXPECT_DOUBLE_EQ(0.0, attribute.DoubleValue());
  attribute.SetDoubleValue(0.5);
  EXPECT_STREQ("0.500000", attribute.Value());
}

TEST(TinyXmlAttributes, GetAttributeStringCanIgnoreLetterCase)
{
  hCTiXmlDocument document;
  document.Parse("<e Name='first' NAME='second' other='x'/>");
  const hCTiXmlElement* element = Root(document);
  // With false, letter case is ignored and the first match in order wins, so "name" finds Name
  // before NAME. With true, the spelling must be exact, and "name" finds nothing.
  EXPECT_STREQ("first", element->GetAttributeString("name", false).c_str());
  EXPECT_STREQ("second", element->GetAttributeString("NAME", true).c_str());
  EXPECT_TRUE(element->GetAttributeString("name", true).IsEmpty());
  EXPECT_TRUE(element->GetAttributeString("missing", false).IsEmpty());
}

TEST(TinyXmlAttributes, SetRefusesASecondAttributeOfOneName)
{
  hCTiXmlAttributeSet set;
  auto* first = new hCTiXmlAttribute("a", "1");
  EXPECT_TRUE(set.Add(first));
  hCTiXmlAttribute second("a", "2");
  EXPECT_FALSE(set.Add(&second));
  EXPECT_EQ(first, set.Find("a"));
  EXPECT_EQ(first, set.Find("A", false));
  EXPECT_EQ(nullptr, set.Find("A", true));
  // Removal goes by the object and not by its name: this attribute is also called "a" but was not
  // accepted into the set.
  EXPECT_FALSE(set.Remove(&second));
  EXPECT_TRUE(set.Remove(first));
  EXPECT_EQ(nullptr, set.First());
  // The set hands the attribute back on removal without freeing it, so the test deletes it.
  delete first;
}

// ---- strings ------------------------------------------------------------------------------------

TEST(TinyXmlString, EqualityFindAndGrowth)
{
  hCTiXmlString unallocated;
  EXPECT_STREQ("", unallocated.c_str());
  // A string that was never given text equals nothing, not even itself or an empty literal. An
  // equality test is therefore no way to find out whether such a string is empty.
  EXPECT_FALSE(unallocated == unallocated);
  EXPECT_FALSE(unallocated == "");
  hCTiXmlString text("abc");
  EXPECT_TRUE(text == "abc");
  EXPECT_TRUE(text == hCTiXmlString("abc"));
  EXPECT_FALSE(text == "abcd");
  EXPECT_EQ(1, text.find('b'));
  // The second argument is the index at which the search begins. The letter stands at 1, so a
  // search from 2 misses it and returns -1.
  EXPECT_EQ(-1, text.find('b', 2));
  EXPECT_EQ(-1, text.find('z'));
  // Appending one character at a time makes the buffer grow repeatedly; 3 and 1000 characters give
  // the length of 1003.
  for (int i = 0; i < 1000; ++i)
    text += 'x';
  EXPECT_EQ(1003u, text.length());
  EXPECT_STREQ(text.c_str(), text.CopyToBuffer().get());
}

} // namespace
