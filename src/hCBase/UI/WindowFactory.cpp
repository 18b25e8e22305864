/*
 * Keeps two maps, one from type name to creator and one from class to type name, which Register
 * fills together. Windows are made through the first map, and a window's class is turned back into
 * its name through the second.
 */
#include "UI/WindowFactory.h"

WindowFactory::WindowFactory() = default;

WindowFactory::~WindowFactory() = default;

bool WindowFactory::Register(const String& typeName, const Creator& creator, const std::type_info& windowClass)
{
  // Both maps are tested before either is written, so a refused registration can't leave a name
  // without its class.
  if (m_creators.count(typeName) != 0 || m_typeNames.count(&windowClass) != 0)
    return false;
  m_creators[typeName] = creator;
  m_typeNames[&windowClass] = typeName;
  return true;
}

bool WindowFactory::IsRegistered(const String& typeName) const
{
  return m_creators.count(typeName) != 0;
}

UI::Window* WindowFactory::Create(const String& typeName, UI::Frame* frame, UI::Window* parent, void* data) const
{
  CreatorMap::const_iterator found = m_creators.find(typeName);
  if (found == m_creators.end())
    return nullptr;
  return found->second(frame, parent, data);
}

checked_value<String> WindowFactory::GetTypeName(const std::type_info& windowClass) const
{
  auto found = m_typeNames.find(&windowClass);
  if (found == m_typeNames.end())
    return checked_value<String>();
  return found->second;
}

std::pair<WindowFactory::CreatorMap::const_iterator, WindowFactory::CreatorMap::const_iterator>
WindowFactory::GetCreators() const
{
  return std::make_pair(m_creators.begin(), m_creators.end());
}
