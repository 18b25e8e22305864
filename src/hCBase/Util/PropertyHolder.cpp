/*
 * Looks records up by name with find, because operator[] would add an empty record for a name the
 * holder does not have.
 */
#include "Util/PropertyHolder.h"

namespace Util {

void PropertyHolder::MarkSetProgrammatically(const String& name)
{
  PropertyMap::iterator found = m_properties.find(name);
  if (found != m_properties.end())
    found->second.origin = kOriginProgrammatic;
}

PropertyHolder::PropertyValue* PropertyHolder::FindProperty(const String& name)
{
  PropertyMap::iterator found = m_properties.find(name);
  return found == m_properties.end() ? nullptr : &found->second;
}

} // namespace Util
