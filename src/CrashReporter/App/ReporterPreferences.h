#pragma once

#include "Util/String.h"

namespace UI {

// A switch of the preference domain: a value stored with the store's own boolean type counts as it
// is; integers keep the usual rule (non-zero is true); anything else, or no value, gives the default.
bool ReadBoolPreference(const String& domain, const String& key, bool defaultValue);

} // namespace UI
