#pragma once

#include "Util/CheckedValue.h"
#include "Util/Signal.h"
#include "Util/String.h"

#include <boost/any.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstring>
#include <map>
#include <typeinfo>

namespace Util {

class PropertyTypeRegistry;

// Named, typed properties (a button's caption, for one) that layouts and the designer can set and save
// through the property type registry. Each property remembers where its value came from, so that a value
// from a layout is not overwritten by the owner's code and a value the owner marks as its own is never
// read from or written to text.
class PropertyHolder
{
public:
  // Where a property's value came from.
  enum Origin : unsigned int
  {
    // Set from text by the registry (a layout or the designer): "serialized".
    kOriginSerialized = 0,
    // Marked by the owner as set programmatically: never written to or read from text.
    kOriginProgrammatic = 1
  };

  struct PropertyValue
  {
    // Its type is fixed when the property is made.
    boost::any value;
    // Emitted after every successful change; copies of the record share it.
    boost::shared_ptr<Signal<>> changed;
    // Absent while only the owner's code ever set the value.
    checked_value<unsigned int> origin;
  };

  typedef std::map<String, PropertyValue> PropertyMap;

  // The new property's record (to connect to its signal), or null when the name is taken.
  template <class T>
  PropertyValue* AddProperty(const String& name, T defaultValue)
  {
    if (m_properties.count(name) != 0)
      return nullptr;
    PropertyValue& property = m_properties[name];
    property.value = defaultValue;
    property.changed = boost::make_shared<Signal<>>();
    return &property;
  }

  // The value when the property exists and holds a T.
  template <class T>
  checked_value<T> GetProperty(const String& name) const
  {
    PropertyMap::const_iterator found = m_properties.find(name);
    if (found == m_properties.end() || !Holds<T>(found->second.value))
      return checked_value<T>();
    return *boost::unsafe_any_cast<T>(&found->second.value);
  }

  // The owner's change of a property: refused (false) when the property is missing, was set from text,
  // or holds another type. Leaves the origin as it is.
  template <class T>
  bool SetProperty(const String& name, T value)
  {
    PropertyMap::iterator found = m_properties.find(name);
    if (found == m_properties.end())
      return false;
    PropertyValue& property = found->second;
    if (property.origin == checked_value<unsigned int>(kOriginSerialized))
    {
      String("This property, \"%1\" is serialized, so it cannot be set programmatically.").Arg(name);
      return false;
    }
    if (!Holds<T>(property.value))
      return false;
    property.value = std::move(value);
    property.changed->Emit();
    return true;
  }

  // From now on the property is the owner's alone; nothing for a missing property.
  void MarkSetProgrammatically(const String& name);

  const PropertyMap& GetProperties() const { return m_properties; }

  // The record of a property, or null.
  PropertyValue* FindProperty(const String& name);

  // Types compare by the name of their type record, so that a type seen through two libraries is one.
  template <class T>
  static bool Holds(const boost::any& value)
  {
    return !value.empty() && std::strcmp(value.type().name(), typeid(T).name()) == 0;
  }

private:
  friend class PropertyTypeRegistry;

  PropertyMap m_properties;
};

} // namespace Util
