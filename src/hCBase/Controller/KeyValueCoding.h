#pragma once

#include "Util/String.h"

#include <boost/any.hpp>

namespace Controller {

// Lookup of published values by key and by dotted key path. The canvas publishes values; a frame
// answers from its canvas. A value to be found by path is stored as a pointer to the parameter's kind,
// a nested level as a pointer to KeyValueCoding.
class KeyValueCoding
{
public:
  // The value published under the key; empty here.
  virtual boost::any ValueForKey(const String& key);
  // Splits at the first dot only: the head's value must hold exactly a KeyValueCoding pointer (not a
  // pointer to a class implementing it), which is then asked for the rest. Anything else, and a null
  // pointer, gives an empty value.
  virtual boost::any ValueForKeyPath(const String& path);
};

} // namespace Controller
