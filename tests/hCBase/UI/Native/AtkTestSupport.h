/*
 * Reads the accessible side of a widget back as plain strings and flags that a test can compare
 * directly. A missing name or description becomes an empty string. The references and attribute
 * sets that ATK hands out are released inside the helpers, so callers are left with nothing to
 * free.
 */
#pragma once

#include <atk/atk.h>

#include <string>
#include <vector>

namespace hc::test {

// An owned reference on an ATK object.
struct AtkRef
{
  // Takes over a reference the caller already owns and adds none; a borrowed pointer passed here
  // would be released once too often.
  explicit AtkRef(AtkObject* object = nullptr)
    : p(object)
  {
  }
  ~AtkRef()
  {
    if (p)
      g_object_unref(p);
  }
  AtkRef(AtkRef&& other) noexcept
    : p(other.p)
  {
    // Emptied so that the destructor of the moved-from object releases nothing.
    other.p = nullptr;
  }
  AtkRef(const AtkRef&) = delete;
  AtkObject* p;
};

inline std::string Name(AtkObject* object)
{
  const char* name = atk_object_get_name(object);
  return name ? name : "";
}

inline std::string Description(AtkObject* object)
{
  const char* description = atk_object_get_description(object);
  return description ? description : "";
}

// The value of one of an element's attributes, or empty.
inline std::string Attribute(AtkObject* object, const char* name)
{
  std::string value;
  AtkAttributeSet* set = atk_object_get_attributes(object);
  for (GSList* item = set; item; item = item->next)
  {
    auto* attribute = static_cast<AtkAttribute*>(item->data);
    // The loop runs on after a match, so the last of several attributes with the same name wins.
    if (std::string(attribute->name) == name)
      value = attribute->value;
  }
  atk_attribute_set_free(set);
  return value;
}

inline bool HasState(AtkObject* object, AtkStateType state)
{
  AtkStateSet* states = atk_object_ref_state_set(object);
  const bool has = atk_state_set_contains_state(states, state);
  g_object_unref(states);
  return has;
}

// "role:name" for every child of an ATK object.
inline std::vector<std::string> Children(AtkObject* object)
{
  std::vector<std::string> seen;
  for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i)
  {
    AtkRef child(atk_object_ref_accessible_child(object, i));
    // A child that cannot be had is skipped, so the result can be shorter than the child count.
    if (!child.p)
      continue;
    const char* role = atk_role_get_name(atk_object_get_role(child.p));
    seen.push_back(std::string(role ? role : "?") + ":" + Name(child.p));
  }
  return seen;
}

} // namespace hc::test
