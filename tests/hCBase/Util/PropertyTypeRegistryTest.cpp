/*
 * Moves property values between a holder and text through a registry that knows each type by its
 * C++ type and by a name, and checks who may write a property. The fixture registers the standard
 * types, and its helpers send one value at a time through a throwaway holder. What steers the
 * later tests is a property's origin: it starts absent, becomes 0 once a layout text of a
 * registered type is tried on it, and 1 when code claims it. Origin 0 shuts out SetProperty, and
 * origin 1 shuts out Serialize and Deserialize.
 */
#include "Util/Point.h"
#include "Util/PropertyHolder.h"
#include "Util/PropertyTypeRegistry.h"
#include "Util/Rect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Util::PropertyHolder;
using Util::PropertyTypeRegistry;

namespace {

// GoogleTest builds a new fixture for each test, so a type registered in one test, such as long,
// is unknown again in the next.
class PropertyTypeRegistryTest : public ::testing::Test
{
protected:
  void SetUp() override { m_registry.RegisterStandardTypes(); }

  // Deserializes into a fresh holder's property of type T and answers the result and the value.
  template <class T>
  bool Read(const char* typeName, const char* text, T initial, T& out)
  {
    // A new holder leaves the origin absent, so no earlier read can influence this one.
    PropertyHolder holder;
    holder.AddProperty<T>("p", initial);
    bool result = m_registry.Deserialize(holder, "p", typeName, text);
    // The value is fetched even after a refusal, so callers can check that a bad text left the
    // initial value in place.
    out = holder.GetProperty<T>("p").GetValue();
    return result;
  }

  // Answers the type name and the text joined by a colon, so one comparison covers both outputs of
  // Serialize.
  template <class T>
  std::string Write(T value)
  {
    PropertyHolder holder;
    holder.AddProperty<T>("p", value);
    String name, typeName, text;
    // The holder has exactly one property, so begin() is that property and may be dereferenced.
    if (!m_registry.Serialize(*holder.GetProperties().begin(), name, typeName, text))
      return "<failed>";
    return std::string(typeName.c_str()) + ":" + text.c_str();
  }

  PropertyTypeRegistry m_registry;
};

} // namespace

TEST_F(PropertyTypeRegistryTest, IntTexts)
{
  struct Case
  {
    const char* text;
    bool ok;
    int value;
  };
  // Blanks around the number and a plus sign are accepted, and an empty text counts as 0. A
  // fraction or a second number refuses the whole text instead of using its leading digits: "1.5"
  // leaves 99, not 1.
  const Case cases[] = { { "10", true, 10 }, { " -7 ", true, -7 }, { "+3", true, 3 }, { "", true, 0 },
                         { "1.5", false, 99 }, { "abc", false, 99 }, { "1,2", false, 99 } };
  for (const Case& c : cases)
  {
    int value = 0;
    EXPECT_EQ(Read<int>("Int", c.text, 99, value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  EXPECT_EQ(Write<int>(-42), "Int:-42");
}

TEST_F(PropertyTypeRegistryTest, PointTexts)
{
  struct Case
  {
    const char* text;
    bool ok;
    UI::Point value;
  };
  // A point needs exactly one comma. An empty part reads as 0, so "5," gives (5, 0), while one
  // part or three parts are refused and (-1, -1) stays.
  const Case cases[] = {
    { "10, 20", true, UI::Point(10, 20) }, { "10,20", true, UI::Point(10, 20) },
    { "5,", true, UI::Point(5, 0) },       { "1", false, UI::Point(-1, -1) },
    { "1,2,3", false, UI::Point(-1, -1) }, { "a,2", false, UI::Point(-1, -1) },
  };
  for (const Case& c : cases)
  {
    UI::Point value;
    EXPECT_EQ(Read<UI::Point>("Point", c.text, UI::Point(-1, -1), value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  EXPECT_EQ(Write(UI::Point(3, -4)), "Point:3, -4");
}

TEST_F(PropertyTypeRegistryTest, RectTextsHoldLeftTopWidthHeight)
{
  UI::Rect value;
  EXPECT_TRUE(Read<UI::Rect>("Rect", "5, 6, 10, 20", UI::Rect(), value));
  // The text holds sizes but Rect takes left, right, top, bottom with inclusive edges: right is 5
  // + 10 - 1 = 14 and bottom is 6 + 20 - 1 = 25.
  EXPECT_EQ(value, UI::Rect(5, 14, 6, 25));
  EXPECT_EQ(Write(UI::Rect(5, 14, 6, 25)), "Rect:5, 6, 10, 20");
  EXPECT_FALSE(Read<UI::Rect>("Rect", "5, 6, 10", UI::Rect(1, 1, 1, 1), value));
  EXPECT_EQ(value, UI::Rect(1, 1, 1, 1));
  // A default Rect has its right and bottom edges at -1, which makes both sizes 0.
  EXPECT_EQ(Write(UI::Rect()), "Rect:0, 0, 0, 0");
}

TEST_F(PropertyTypeRegistryTest, StringFloatAndBoolTexts)
{
  String text;
  // String text is taken as it stands: the blanks at both ends and the comma survive.
  EXPECT_TRUE(Read<String>("String", "  any, text ", String("x"), text));
  EXPECT_STREQ(text.c_str(), "  any, text ");
  EXPECT_EQ(Write(String("caption")), "String:caption");

  EXPECT_EQ(Write(0.5f), "Float:0.500000");
  EXPECT_EQ(Write(-2.0f), "Float:-2.000000");
  struct FloatCase
  {
    const char* text;
    bool ok;
    float value;
  };
  // A comma serves as the decimal sign too, so "0,25" is 0.25, although Int refuses "1,2".
  const FloatCase floats[] = { { "0.500000", true, 0.5f }, { "0,25", true, 0.25f }, { "-3", true, -3.0f },
                               { "half", false, 9.0f } };
  for (const FloatCase& c : floats)
  {
    float value = 0;
    EXPECT_EQ(Read<float>("Float", c.text, 9.0f, value), c.ok) << c.text;
    EXPECT_FLOAT_EQ(value, c.value) << c.text;
  }

  EXPECT_EQ(Write(true), "Bool:true");
  EXPECT_EQ(Write(false), "Bool:false");
  struct BoolCase
  {
    const char* text;
    bool ok;
    bool value;
  };
  // Only the two words count, in upper or lower case. The refused texts start from true, so a
  // parser that turned them into false would be noticed.
  const BoolCase bools[] = { { "TRUE", true, true }, { "False", true, false }, { "yes", false, true },
                             { "1", false, true }, { "", false, true } };
  for (const BoolCase& c : bools)
  {
    bool value = false;
    EXPECT_EQ(Read<bool>("Bool", c.text, true, value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(PropertyTypeRegistryTest, RegistrationKeepsTheFirstOfATypeOrAName)
{
  // These functions give answers the standard pair would not. Had they replaced it, the later
  // Write<int>(12) would give "Int:other".
  boost::function<String(const int&)> format = [](const int&) { return String("other"); };
  boost::function<checked_value<int>(const String&)> parse = [](const String&) { return checked_value<int>(7); };
  EXPECT_FALSE(m_registry.RegisterType<int>("Int", format, parse));
  // A free name does not help when the C++ type is already registered, and in the reverse case
  // below a new type cannot take the name Int.
  EXPECT_FALSE(m_registry.RegisterType<int>("Integer", format, parse));
  boost::function<String(const long&)> formatLong = [](const long&) { return String("long"); };
  boost::function<checked_value<long>(const String&)> parseLong = [](const String&) { return checked_value<long>(); };
  EXPECT_FALSE(m_registry.RegisterType<long>("Int", formatLong, parseLong));
  EXPECT_EQ(Write<int>(12), "Int:12");
  // The refused attempt left nothing behind for long, so it can still be registered under a free
  // name.
  EXPECT_TRUE(m_registry.RegisterType<long>("Long", formatLong, parseLong));
  EXPECT_EQ(Write<long>(12), "Long:long");
}

TEST_F(PropertyTypeRegistryTest, DeserializeRefusals)
{
  PropertyHolder holder;
  holder.AddProperty<UI::Point>("offset", UI::Point(1, 2));
  int emitted = 0;
  // Counts the change signals over the whole test, so the final count of 1 also shows that the
  // refusals emitted none.
  holder.FindProperty("offset")->changed->Connect([&] { ++emitted; });

  // An unregistered type touches nothing.
  EXPECT_FALSE(m_registry.Deserialize(holder, "offset", "Colour", "1, 2"));
  EXPECT_FALSE(holder.FindProperty("offset")->origin.IsValid());

  // Another type: refused, value kept, but the property now counts as serialized.
  EXPECT_FALSE(m_registry.Deserialize(holder, "offset", "String", "3, 4"));
  EXPECT_EQ(holder.GetProperty<UI::Point>("offset").GetValue(), UI::Point(1, 2));
  EXPECT_EQ(holder.FindProperty("offset")->origin, checked_value<unsigned int>(0u));
  EXPECT_EQ(emitted, 0);

  // An unknown property with a valid text.
  EXPECT_FALSE(m_registry.Deserialize(holder, "missing", "Int", "5"));

  // Being marked as serialized does not stop another layout text: with the right type it is
  // written and signalled.
  EXPECT_TRUE(m_registry.Deserialize(holder, "offset", "Point", "3, 4"));
  EXPECT_EQ(holder.GetProperty<UI::Point>("offset").GetValue(), UI::Point(3, 4));
  EXPECT_EQ(emitted, 1);
}

TEST_F(PropertyTypeRegistryTest, AFailedTextStillMarksThePropertyAsSerialized)
{
  PropertyHolder holder;
  holder.AddProperty<int>("count", 1);
  // The type is known but "many" is no number. The value stays 1, yet origin becomes 0, so code
  // can no longer set the property.
  EXPECT_FALSE(m_registry.Deserialize(holder, "count", "Int", "many"));
  EXPECT_EQ(holder.FindProperty("count")->origin, checked_value<unsigned int>(0u));
  EXPECT_FALSE(holder.SetProperty<int>("count", 2));
  EXPECT_EQ(holder.GetProperty<int>("count").GetValue(), 1);
}

TEST_F(PropertyTypeRegistryTest, OriginsDecideWhoMayWrite)
{
  PropertyHolder holder;
  holder.AddProperty<String>("caption", String("code"));
  holder.AddProperty<String>("tooltip", String("tip"));
  holder.AddProperty<bool>("flag", false);

  // Absent origin: the owner's code may set it, and so may a layout, which makes it serialized.
  EXPECT_TRUE(holder.SetProperty<String>("caption", String("code 2")));
  EXPECT_FALSE(holder.FindProperty("caption")->origin.IsValid());
  EXPECT_TRUE(m_registry.Deserialize(holder, "caption", "String", "layout"));
  EXPECT_FALSE(holder.SetProperty<String>("caption", String("code 3")));
  EXPECT_STREQ(holder.GetProperty<String>("caption").GetValue().c_str(), "layout");

  // The owner's own property: never read from or written to text, still settable by code.
  holder.MarkSetProgrammatically("tooltip");
  EXPECT_FALSE(m_registry.Deserialize(holder, "tooltip", "String", "layout"));
  EXPECT_TRUE(holder.SetProperty<String>("tooltip", String("tip 2")));
  // The name gets a recognisable content first, to show that a refused Serialize leaves it alone.
  String name("unchanged"), typeName, text;
  EXPECT_FALSE(m_registry.Serialize(*holder.GetProperties().find("tooltip"), name, typeName, text));
  EXPECT_STREQ(name.c_str(), "unchanged");
  // A later layout value does not take it back.
  EXPECT_EQ(holder.FindProperty("tooltip")->origin, checked_value<unsigned int>(1u));

  std::vector<PropertyTypeRegistry::SerializedProperty> out;
  EXPECT_TRUE(m_registry.SerializeAll(holder, out));
  // Three properties give two entries: tooltip is left out without making the result false, and
  // flag is written although its origin is absent.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_STREQ(out[0].name.c_str(), "caption");
  EXPECT_STREQ(out[0].typeName.c_str(), "String");
  EXPECT_STREQ(out[0].value.c_str(), "layout");
  EXPECT_STREQ(out[1].name.c_str(), "flag");
  EXPECT_STREQ(out[1].value.c_str(), "false");

  holder.MarkSetProgrammatically("nothing"); // a missing property: nothing happens
  EXPECT_EQ(holder.GetProperties().size(), 3u);
}

TEST_F(PropertyTypeRegistryTest, SerializeAllReportsAnUnregisteredTypeButListsTheRest)
{
  PropertyHolder holder;
  holder.AddProperty<double>("b-double", 1.0);
  holder.AddProperty<int>("a-int", 3);
  holder.AddProperty<int>("c-int", 4);
  // The vector starts with one element, so the size of 3 shows that SerializeAll appends to what
  // is there.
  std::vector<PropertyTypeRegistry::SerializedProperty> out(1);
  // No standard type covers double. The result turns false, but c-int, which follows b-double both
  // by name and by insertion, is still listed.
  EXPECT_FALSE(m_registry.SerializeAll(holder, out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_STREQ(out[1].name.c_str(), "a-int");
  EXPECT_STREQ(out[2].name.c_str(), "c-int");
}

TEST_F(PropertyTypeRegistryTest, EmptyConversionFunctionsThrow)
{
  boost::function<String(const short&)> noFormat;
  boost::function<checked_value<short>(const String&)> noParse;
  // The any holds a short, as asked, so the empty function is really called and boost throws. With
  // an int inside, the type check comes first and the function is not reached.
  EXPECT_THROW(PropertyTypeRegistry::FormatFromAny<short>(boost::any(short(1)), noFormat), boost::bad_function_call);
  EXPECT_THROW(PropertyTypeRegistry::ParseToAny<short>("1", noParse), boost::bad_function_call);
  // A value of another type is not formatted at all.
  EXPECT_FALSE(PropertyTypeRegistry::FormatFromAny<short>(boost::any(1), noFormat).IsValid());
}

TEST(PropertyHolderTest, AddGetAndSetByType)
{
  PropertyHolder holder;
  PropertyHolder::PropertyValue* caption = holder.AddProperty<String>("caption", String("OK"));
  ASSERT_NE(caption, nullptr);
  EXPECT_FALSE(caption->origin.IsValid());
  EXPECT_EQ(caption->changed->GetSlotCount(), 0u);
  // A duplicate name gives null and keeps the first value. The pointer from the first call stays
  // usable, as the signal connected through it shows.
  EXPECT_EQ(holder.AddProperty<String>("caption", String("again")), nullptr);
  EXPECT_STREQ(holder.GetProperty<String>("caption").GetValue().c_str(), "OK");

  // A wrong type is treated like a missing name: reading gives an invalid value, and setting gives
  // false.
  EXPECT_FALSE(holder.GetProperty<bool>("caption").IsValid());
  EXPECT_FALSE(holder.GetProperty<String>("missing").IsValid());
  EXPECT_FALSE(holder.SetProperty<bool>("caption", true));
  EXPECT_FALSE(holder.SetProperty<String>("missing", String("x")));

  int emitted = 0;
  caption->changed->Connect([&] { ++emitted; });
  EXPECT_TRUE(holder.SetProperty<String>("caption", String("Cancel")));
  EXPECT_EQ(emitted, 1);
  EXPECT_STREQ(holder.GetProperty<String>("caption").GetValue().c_str(), "Cancel");
}
