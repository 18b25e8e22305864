#pragma once

#include "Util/CheckedValue.h"
#include "Util/String.h"

#include <boost/function.hpp>

#include <map>
#include <typeinfo>
#include <utility>

namespace UI {
class Frame;
class Window;
} // namespace UI

// The canvas's registry of window classes that layouts and the designer create by type name. A name and
// a class are registered together, each at most once, and never removed.
class WindowFactory
{
public:
  // Makes a new window of the registered class; the layout reader and the designer pass the address of
  // the new window's name (a String) as the data.
  typedef boost::function<UI::Window*(UI::Frame* frame, UI::Window* parent, void* data)> Creator;
  typedef std::map<String, Creator> CreatorMap;

  WindowFactory();
  ~WindowFactory();

  // False, with nothing changed, when the name or the class is already registered.
  template <class WindowClass>
  bool Register(const String& typeName, const Creator& creator)
  {
    return Register(typeName, creator, typeid(WindowClass));
  }
  bool Register(const String& typeName, const Creator& creator, const std::type_info& windowClass);

  bool IsRegistered(const String& typeName) const;

  // Null for a name that is not registered; otherwise the creator's result. A registered empty creator
  // throws boost::bad_function_call.
  UI::Window* Create(const String& typeName, UI::Frame* frame, UI::Window* parent, void* data) const;

  // The registered name of the window's exact dynamic class: a subclass of a registered class is not
  // found unless it is registered itself. Absent for null.
  template <class WindowClass>
  checked_value<String> GetTypeName(const WindowClass* window) const
  {
    if (window == nullptr)
      return checked_value<String>();
    return GetTypeName(typeid(*window));
  }
  checked_value<String> GetTypeName(const std::type_info& windowClass) const;

  // The creators in name order.
  std::pair<CreatorMap::const_iterator, CreatorMap::const_iterator> GetCreators() const;

  WindowFactory(const WindowFactory&) = delete;
  WindowFactory& operator=(const WindowFactory&) = delete;

private:
  struct TypeOrder
  {
    bool operator()(const std::type_info* a, const std::type_info* b) const { return a->before(*b); }
  };

  CreatorMap m_creators;
  std::map<const std::type_info*, String, TypeOrder> m_typeNames;
};
