// A document parses a copy of its text in place and keeps its names and values as views of it, with
// its nodes in one block of memory. These tests change, copy, delete and reparse such nodes; under the
// address sanitizer a view that outlives its text, or a write through one, shows as the fault it is.
#include "Util/TinyXML/tinyxml.h"

#include "TinyXmlTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct InPlaceCase
{
  const char* text;
  const char* streamed;
};

void PrintTo(const InPlaceCase& value, std::ostream* out)
{
  *out << "\"" << value.text << "\"";
}

class TinyXmlInPlaceTest : public ::testing::TestWithParam<InPlaceCase>
{
};

// A name or value ends with a zero written over the byte behind it; that byte (a '>', a '/', the '<'
// after a text) must still be read as what it was.
TEST_P(TinyXmlInPlaceTest, TheByteBehindAValueStillCounts)
{
  hCTiXmlDocument document;
  document.Parse(GetParam().text);
  ASSERT_FALSE(document.Error()) << document.ErrorDesc();
  hCTiXmlString out;
  for (const hCTiXmlNode* node = document.FirstChild(); node != nullptr; node = node->NextSibling())
    out << *node;
  EXPECT_EQ(GetParam().streamed, std::string(out.c_str(), out.length()));
}

INSTANTIATE_TEST_SUITE_P(
  Cases, TinyXmlInPlaceTest,
  ::testing::Values(InPlaceCase{"<a>t</a>", "<a>t</a>"},
                    InPlaceCase{"<a>t<b>u</b>v</a>", "<a>t<b>u</b>v</a>"},
                    InPlaceCase{"<a x=1>t</a>", "<a x=\"1\">t</a>"},
                    InPlaceCase{"<a x=1/>", "<a x=\"1\" />"},
                    InPlaceCase{"<a x='1'y=\"2\"/>", "<a x=\"1\" y=\"2\" />"},
                    InPlaceCase{"<a x = 1 y=>z</a>", "<a x=\"1\" y=\"\">z</a>"},
                    InPlaceCase{"<a>x &amp;  &#x20AC;<!--&lt;c--></a>", "<a>x &amp; &#xE2;&#x82;&#xAC;<!--&lt;c--></a>"},
                    InPlaceCase{"<?xml version=1.0?><r/>", "<?xml version=\"1.0?\" ?><r />"},
                    InPlaceCase{"<?xml version=1.0/><r/>", "<?xml version=\"1.0\" ?><r />"},
                    InPlaceCase{"<?xml encoding='x'version=\"2\"?><r/>", "<?xml version=\"2\" encoding=\"x\" ?><r />"},
                    InPlaceCase{"<!DOCTYPE r><r><![CDATA[<x>]]></r>", "<!DOCTYPE r><r><![CDATA[<x>]]></r>"}));

// Each node parsed on its own keeps its text after the text it was read from is gone.
TEST(TinyXmlInPlace, NodesParsedAloneOwnTheirText)
{
  auto text = std::make_unique<std::string>("<e a='1' b=\"&lt;2\">t<c/></e>");
  hCTiXmlElement element("x");
  const char* end = element.Parse(text->c_str());
  ASSERT_EQ(text->c_str() + text->size(), end);
  hCTiXmlComment comment;
  auto commentText = std::make_unique<std::string>("<!-- note &amp; -->");
  comment.Parse(commentText->c_str());
  hCTiXmlDeclaration declaration;
  auto declarationText = std::make_unique<std::string>("<?xml version='1.0' encoding=UTF-8?>");
  declaration.Parse(declarationText->c_str());
  hCTiXmlAttribute attribute;
  auto attributeText = std::make_unique<std::string>("n = 'v&apos;'");
  attribute.Parse(attributeText->c_str());
  text.reset();
  commentText.reset();
  declarationText.reset();
  attributeText.reset();

  EXPECT_EQ("<e a=\"1\" b=\"&lt;2\">t<c /></e>", Streamed(element));
  EXPECT_STREQ(" note & ", comment.Value());
  EXPECT_STREQ("UTF-8?", declaration.Encoding());
  EXPECT_STREQ("n", attribute.Name());
  EXPECT_STREQ("v'", attribute.Value());
}

// Changing a parsed value gives it a buffer of its own: its neighbours in the parsed text keep theirs.
TEST(TinyXmlInPlace, ChangedValuesLeaveTheirNeighboursAlone)
{
  hCTiXmlDocument document;
  document.Parse("<r a='1' b=\"2\"><c>t</c><d/>u<e/></r>");
  hCTiXmlElement* root = document.FirstChildElement();
  ASSERT_NE(nullptr, root);
  root->SetValue("root-with-a-longer-name");
  root->SetAttribute("a", "a value much longer than the one parsed");
  root->FirstAttribute()->Next()->SetIntValue(-123456);
  root->FirstChildElement("c")->FirstChild()->SetValue("longer text");
  EXPECT_TRUE(root->RemoveChild(root->FirstChildElement("d")));
  ASSERT_NE(nullptr, root->ReplaceChild(root->LastChild(), hCTiXmlElement("f")));
  root->FirstChildElement("c")->SetAttribute("n", 1);

  EXPECT_EQ("<root-with-a-longer-name a=\"a value much longer than the one parsed\" b=\"-123456\">"
            "<c n=\"1\">longer text</c>u<f /></root-with-a-longer-name>",
            Streamed(document));
}

// A clone owns everything it holds, so it outlives the document it was copied from.
TEST(TinyXmlInPlace, ClonesOutliveTheParsedDocument)
{
  auto document = std::make_unique<hCTiXmlDocument>();
  document->Parse("<?xml version='1.0'?><r a='1'><c>t &amp; u</c><!--n--></r>");
  std::unique_ptr<hCTiXmlNode> clone(document->Clone());
  hCTiXmlElement copy("copy");
  copy.InsertEndChild(*document->FirstChildElement());
  const std::string printed = Printed(*document);
  document.reset();

  EXPECT_EQ(printed, Printed(*clone));
  EXPECT_EQ("<copy><r a=\"1\"><c>t &amp; u</c><!--n--></r></copy>", Streamed(copy));
}

// A second parse adds to the nodes of the first; a parse into a document emptied meanwhile starts
// afresh, and a text taken from the document itself may be parsed into it.
TEST(TinyXmlInPlace, ParsingAgainKeepsOrReplacesTheNodes)
{
  hCTiXmlDocument document;
  document.Parse("<a x='1'>t</a>");
  const hCTiXmlElement* first = document.FirstChildElement();
  document.Parse("<b/>");
  EXPECT_EQ(first, document.FirstChild());
  EXPECT_EQ("1", first->Attribute("x"));
  EXPECT_STREQ("t", first->FirstChild()->Value());
  EXPECT_STREQ("b", document.LastChild()->Value());

  document.Parse(first->FirstChild()->Value());
  EXPECT_EQ(2, [&] {
    int count = 0;
    for (const hCTiXmlNode* node = document.FirstChild(); node != nullptr; node = node->NextSibling())
      ++count;
    return count;
  }());

  document.Clear();
  document.Parse("<c y='2'/>");
  EXPECT_EQ(document.FirstChild(), document.LastChild());
  EXPECT_EQ("<c y=\"2\" />", Streamed(document));
  for (int i = 0; i < 3; ++i)
  {
    ASSERT_TRUE(document.LoadBuffer(9, "<d>e</d>"));
    EXPECT_EQ("<d>e</d>", Streamed(document));
  }
}

// Large documents take several chunks of the block; each node stays where it was put.
TEST(TinyXmlInPlace, LargeDocumentsKeepEveryNode)
{
  std::string text = "<r>";
  for (int i = 0; i < 20000; ++i)
    text += "<n i='" + std::to_string(i) + "'>v" + std::to_string(i) + "</n>";
  text += "</r>";
  hCTiXmlDocument document;
  ASSERT_TRUE(document.LoadBuffer(static_cast<uint32_t>(text.size()), text.c_str()));
  int i = 0;
  for (const hCTiXmlElement* node = document.FirstChildElement()->FirstChildElement(); node != nullptr;
       node = node->NextSiblingElement(), ++i)
  {
    ASSERT_EQ(std::to_string(i), node->Attribute("i"));
    ASSERT_EQ("v" + std::to_string(i), std::string(node->FirstChild()->Value()));
  }
  EXPECT_EQ(20000, i);
}

} // namespace
