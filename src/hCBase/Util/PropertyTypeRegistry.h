#pragma once

#include "Util/CheckedValue.h"
#include "Util/PropertyHolder.h"
#include "Util/String.h"

#include <boost/any.hpp>
#include <boost/bind/bind.hpp>
#include <boost/function.hpp>

#include <map>
#include <typeinfo>
#include <vector>

namespace Util {

// Converts property values to and from text by type name, so that a layout can store a property as a
// name, a type name and a value text. It knows exactly the types registered with it; the canvas
// registers the framework's six (RegisterStandardTypes).
class PropertyTypeRegistry
{
public:
  struct SerializedProperty
  {
    String name;
    String typeName;
    String value;
  };

  PropertyTypeRegistry();
  ~PropertyTypeRegistry();

  // False, keeping the first registration, when the type or the name is already registered.
  template <class T>
  bool RegisterType(const String& typeName, const boost::function<String(const T&)>& format,
                    const boost::function<checked_value<T>(const String&)>& parse)
  {
    const std::type_info* type = &typeid(T);
    if (m_formatters.count(type) != 0 || m_parsers.count(typeName) != 0)
      return false;
    Formatter formatter;
    formatter.typeName = typeName;
    formatter.format = boost::bind(&FormatFromAny<T>, boost::placeholders::_1, format);
    m_formatters[type] = formatter;
    m_parsers[typeName] = boost::bind(&ParseToAny<T>, boost::placeholders::_1, parse);
    return true;
  }

  // "Int", "Point", "Rect", "String", "Float" and "Bool", in that order.
  void RegisterStandardTypes();

  // Sets a holder's property from text. Refused (false) for an unknown type name, a property the owner
  // marked as its own, a text that does not parse, a missing property, or a property of another type.
  // A property of this holder that was only ever set by code is marked as serialized before its text
  // is read, so a text that fails still marks it.
  bool Deserialize(PropertyHolder& holder, const String& name, const String& typeName, const String& valueText);
  // One property as text; the outputs are written only on success.
  bool Serialize(const PropertyHolder::PropertyMap::value_type& entry, String& name, String& typeName,
                 String& valueText) const;
  // Every property but the owner's own ones, in name order; false when any failed, the others still
  // listed.
  bool SerializeAll(const PropertyHolder& holder, std::vector<SerializedProperty>& out) const;

  // The adapters RegisterType stores. An empty function throws boost::bad_function_call.
  template <class T>
  static checked_value<String> FormatFromAny(const boost::any& value, const boost::function<String(const T&)>& format)
  {
    if (!PropertyHolder::Holds<T>(value))
      return checked_value<String>();
    return format(*boost::unsafe_any_cast<T>(&value));
  }
  template <class T>
  static boost::any ParseToAny(const String& text, const boost::function<checked_value<T>(const String&)>& parse)
  {
    checked_value<T> parsed = parse(text);
    if (!parsed.IsValid())
      return boost::any();
    return boost::any(parsed.GetValue());
  }

  PropertyTypeRegistry(const PropertyTypeRegistry&) = delete;
  PropertyTypeRegistry& operator=(const PropertyTypeRegistry&) = delete;

private:
  struct Formatter
  {
    String typeName;
    boost::function<checked_value<String>(const boost::any&)> format;
  };

  std::map<const std::type_info*, Formatter> m_formatters;
  std::map<String, boost::function<boost::any(const String&)>> m_parsers;
};

} // namespace Util
