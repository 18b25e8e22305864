/*
 * Turns property values into text and back through two tables that RegisterType fills: parsers
 * keyed by type name, formatters keyed by the value's type. The pairs of small functions at the
 * top are the standard entries of those tables. Deserialize goes from type name to parser to the
 * holder's record and then emits the change signal; Serialize goes from the stored value's type to
 * its formatter and type name. A property's origin decides whether either may touch it.
 */
#include "Util/PropertyTypeRegistry.h"

#include "Util/Point.h"
#include "Util/Rect.h"

#include <cstdio>

namespace Util {

namespace {

// Splits at every ","; the piece count must be exactly count, each read as a decimal int like "Int".
bool ParseInts(const String& text, size_t count, std::vector<int>& out)
{
  std::vector<String> pieces;
  text.Split(',', pieces);
  if (pieces.size() != count)
    return false;
  // A failure further on leaves the pieces read so far in out, so callers use it only after true.
  out.clear();
  for (const String& piece : pieces)
  {
    checked_value<int> value = piece.ToInt();
    if (!value.IsValid())
      return false;
    out.push_back(value.GetValue());
  }
  return true;
}

String FormatInt(const int& value)
{
  return String("%1").Arg(value);
}

checked_value<int> ParseInt(const String& text)
{
  return text.ToInt();
}

String FormatPoint(const UI::Point& point)
{
  return String("%1, %2").Arg(point.x).Arg(point.y);
}

checked_value<UI::Point> ParsePoint(const String& text)
{
  std::vector<int> values;
  if (!ParseInts(text, 2, values))
    return checked_value<UI::Point>();
  return UI::Point(values[0], values[1]);
}

// Writes the position and size, not the four edges, so ParseRect has to work the far edges out
// again.
String FormatRect(const UI::Rect& rect)
{
  return String("%1, %2, %3, %4").Arg(rect.left).Arg(rect.top).Arg(rect.Width()).Arg(rect.Height());
}

checked_value<UI::Rect> ParseRect(const String& text)
{
  std::vector<int> values;
  if (!ParseInts(text, 4, values))
    return checked_value<UI::Rect>();
  // The right and bottom edges belong to the rectangle, hence the minus one: "10, 20, 5, 4" gives
  // right 14 and bottom 23. The constructor takes left, right, top, bottom, which is not the order
  // of the text.
  const int left = values[0];
  const int top = values[1];
  // Wrapping arithmetic, as the rectangle's own width and height use.
  const int right = static_cast<int>(static_cast<uint32_t>(left) + static_cast<uint32_t>(values[2]) - 1u);
  const int bottom = static_cast<int>(static_cast<uint32_t>(top) + static_cast<uint32_t>(values[3]) - 1u);
  return UI::Rect(left, right, top, bottom);
}

String FormatString(const String& text)
{
  return text;
}

checked_value<String> ParseString(const String& text)
{
  return text;
}

// The C printf form, six digits after the point.
String FormatFloat(const float& value)
{
  // The longest finite float needs a sign, 39 digits, the point and six decimals, 47 characters in
  // all, so the text is not cut. Values that round to zero at six decimals are written as zero.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
  return String("%1").Arg(String(buffer));
}

checked_value<float> ParseFloat(const String& text)
{
  return text.ToFloat();
}

String FormatBool(const bool& value)
{
  return value ? "true" : "false";
}

checked_value<bool> ParseBool(const String& text)
{
  // Letter case does not matter, but other spellings such as "1" or "yes" give no value.
  String lowered = text.ToLower();
  if (lowered == "true")
    return true;
  if (lowered == "false")
    return false;
  return checked_value<bool>();
}

} // namespace

PropertyTypeRegistry::PropertyTypeRegistry() = default;

PropertyTypeRegistry::~PropertyTypeRegistry() = default;

// A second call changes nothing, since RegisterType refuses types it already has. The names are
// stored with saved values, so after renaming one here Deserialize would refuse texts that carry
// the old name.
void PropertyTypeRegistry::RegisterStandardTypes()
{
  RegisterType<int>("Int", &FormatInt, &ParseInt);
  RegisterType<UI::Point>("Point", &FormatPoint, &ParsePoint);
  RegisterType<UI::Rect>("Rect", &FormatRect, &ParseRect);
  RegisterType<String>("String", &FormatString, &ParseString);
  RegisterType<float>("Float", &FormatFloat, &ParseFloat);
  RegisterType<bool>("Bool", &FormatBool, &ParseBool);
}

bool PropertyTypeRegistry::Deserialize(PropertyHolder& holder, const String& name, const String& typeName,
                                       const String& valueText)
{
  auto parser = m_parsers.find(typeName);
  if (parser == m_parsers.end())
  {
    String("Could not find deserialization function for property \"%1\" of type \"%2\"").Arg(name).Arg(typeName);
    return false;
  }
  PropertyHolder::PropertyValue* property = holder.FindProperty(name);
  if (property && property->origin == checked_value<unsigned int>(PropertyHolder::kOriginProgrammatic))
  {
    String("Property \"%1\" is set programmatically, so it's not safe to deserialize.").Arg(name);
    return false;
  }
  // From here on the holder's SetProperty refuses the owner's changes to this property.
  if (property && !property->origin.IsValid())
    property->origin = PropertyHolder::kOriginSerialized;

  // The parser runs before the check for a missing property, so property may still be null here.
  // An empty result means that the text did not parse.
  boost::any parsed = parser->second(valueText);
  if (parsed.empty())
  {
    String("Deserializing property \"%1\" of type \"%2\" and value \"%3\" failed.").Arg(name).Arg(typeName).Arg(
      valueText);
    return false;
  }
  if (property == nullptr)
  {
    String("Could not find proprety \"%1\" to serialize").Arg(name);
    return false;
  }
  // The value keeps the type it was made with: "Int" text for a float property is refused, not
  // converted.
  if (property->value.type() != parsed.type())
    return false;
  // Stored before the signal, so that a listener reading the property sees the new value.
  property->value = parsed;
  property->changed->Emit();
  return true;
}

bool PropertyTypeRegistry::Serialize(const PropertyHolder::PropertyMap::value_type& entry, String& name,
                                     String& typeName, String& valueText) const
{
  const PropertyHolder::PropertyValue& property = entry.second;
  // Both other origins pass: a value from text, and one that only code has set and that has no
  // origin yet.
  if (property.origin == checked_value<unsigned int>(PropertyHolder::kOriginProgrammatic))
  {
    String("Property \"%1\" is set programmatically, so it's not safe to serialize.").Arg(entry.first);
    return false;
  }
  // A value whose type was never registered has no formatter and counts as a failure.
  auto formatter = m_formatters.find(&property.value.type());
  if (formatter == m_formatters.end())
    return false;
  checked_value<String> text = formatter->second.format(property.value);
  if (!text.IsValid())
    return false;
  name = entry.first;
  typeName = formatter->second.typeName;
  valueText = text.GetValue();
  return true;
}

bool PropertyTypeRegistry::SerializeAll(const PropertyHolder& holder, std::vector<SerializedProperty>& out) const
{
  bool allSucceeded = true;
  for (const PropertyHolder::PropertyMap::value_type& entry : holder.m_properties)
  {
    // Skipped before the call, because Serialize returns false for these and would turn the
    // overall result false.
    if (entry.second.origin == checked_value<unsigned int>(PropertyHolder::kOriginProgrammatic))
      continue;
    SerializedProperty record;
    if (Serialize(entry, record.name, record.typeName, record.value))
      out.push_back(record);
    else
      allSucceeded = false;
  }
  return allSucceeded;
}

} // namespace Util
