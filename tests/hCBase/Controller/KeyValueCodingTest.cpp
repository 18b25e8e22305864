#include "Controller/FloatParam.h"
#include "Controller/KeyValueCoding.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A table of published values that logs every key it is asked for.
class Table : public Controller::KeyValueCoding
{
public:
  boost::any ValueForKey(const String& key) override
  {
    m_asked.push_back(key.c_str() ? key.c_str() : "");
    auto found = m_values.find(key.c_str() ? key.c_str() : "");
    return found == m_values.end() ? boost::any() : found->second;
  }

  std::map<std::string, boost::any> m_values;
  std::vector<std::string> m_asked;
};

// Implements the interface but is published under its own type: not followed.
class Derived : public Table
{
};

std::string Text(const boost::any& value)
{
  if (value.empty())
    return "<empty>";
  if (value.type() == typeid(std::string))
    return boost::any_cast<std::string>(value);
  return "<other>";
}

} // namespace

TEST(KeyValueCodingTest, ABareLookupGivesNothing)
{
  Controller::KeyValueCoding bare;
  EXPECT_TRUE(bare.ValueForKey("a").empty());
  EXPECT_TRUE(bare.ValueForKeyPath("a").empty());
  EXPECT_TRUE(bare.ValueForKeyPath("a.b.c").empty());
}

TEST(KeyValueCodingTest, PathsWalkNestedTablesSplittingAtTheFirstDot)
{
  Table root, middle, leaf;
  root.m_values["mixer"] = static_cast<Controller::KeyValueCoding*>(&middle);
  middle.m_values["track"] = static_cast<Controller::KeyValueCoding*>(&leaf);
  leaf.m_values["gain"] = std::string("leaf gain");
  middle.m_values["a.b"] = std::string("dotted key");
  root.m_values[""] = static_cast<Controller::KeyValueCoding*>(&middle);
  middle.m_values[""] = std::string("middle empty");

  struct Case
  {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
    { "mixer.track.gain", "leaf gain" },
    // Only the first dot splits; the rest goes whole to the nested table, which splits it again.
    { "mixer.a.b", "<empty>" },
    { "mixer.track.missing", "<empty>" },
    { "missing.track", "<empty>" },
    // A path ending in a dot asks the nested table for the empty path.
    { "mixer.", "middle empty" },
    // A path starting with a dot takes the nested table from the empty key.
    { ".track.gain", "leaf gain" },
    // The empty path is the empty key of this table: the nested table's pointer itself.
    { "", "<other>" },
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(root.ValueForKeyPath(c.path)), c.expected) << c.path;

  root.m_asked.clear();
  root.ValueForKeyPath("");
  EXPECT_EQ(root.m_asked, std::vector<std::string>{ "" });
}

TEST(KeyValueCodingTest, OnlyAnExactKeyValueCodingPointerIsFollowed)
{
  Table root;
  Derived nested;
  nested.m_values["x"] = std::string("x");
  root.m_values["derived"] = static_cast<Table*>(&nested);
  root.m_values["null"] = static_cast<Controller::KeyValueCoding*>(nullptr);
  root.m_values["text"] = std::string("not a table");
  EXPECT_EQ(Text(root.ValueForKeyPath("derived.x")), "<empty>");
  EXPECT_EQ(Text(root.ValueForKeyPath("null.x")), "<empty>");
  EXPECT_EQ(Text(root.ValueForKeyPath("text.x")), "<empty>");
  EXPECT_TRUE(nested.m_asked.empty());
}
