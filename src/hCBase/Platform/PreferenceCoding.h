#pragma once

#include "Platform/PreferenceStore.h"

#include <nlohmann/json.hpp>

namespace Platform {

// A value as a preferences file keeps it: an object naming its type and holding its value (data as
// base64). Other is written back as the entry it was read from.
nlohmann::json EncodePreference(const PreferenceValue& value);

// A typed entry, or a plain JSON boolean, text or whole number (an Int32 where it fits, else an Int64),
// which is taken by its kind. Any other entry, or a typed one whose value does not fit its type, is Other.
PreferenceValue DecodePreference(const nlohmann::json& entry);

} // namespace Platform
