/*
 * Resolves dotted key paths recursively, asking the virtual ValueForKey at every level; on its own
 * it publishes nothing.
 */
#include "Controller/KeyValueCoding.h"

#include <typeinfo>

namespace Controller {

boost::any KeyValueCoding::ValueForKey(const String&)
{
  return boost::any();
}

boost::any KeyValueCoding::ValueForKeyPath(const String& path)
{
  checked_value<unsigned int> dot = path.Find('.');
  if (!dot.IsValid())
    return ValueForKey(path);

  String head = path.Left(dot.GetValue());
  // For "a.b.c" the dot is at 1 and the length is 5, leaving the 3 characters "b.c".
  String rest = path.Right(path.Length() - dot.GetValue() - 1);
  boost::any value = ValueForKey(head);
  if (value.empty() || value.type() != typeid(KeyValueCoding*))
    return boost::any();
  KeyValueCoding* nested = boost::any_cast<KeyValueCoding*>(value);
  if (nested == nullptr)
    return boost::any();
  return nested->ValueForKeyPath(rest);
}

} // namespace Controller
