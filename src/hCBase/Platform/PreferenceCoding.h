#pragma once

#include "Platform/PreferenceStore.h"

#include <nlohmann/json.hpp>

namespace Platform {

// A value as a preferences file keeps it: an object naming its type and holding its value (data as
// base64). Other is written back as the entry it was read from.
nlohmann::json EncodePreference(const PreferenceValue& value);

// An entry this version does not understand, or whose value does not fit its type, is Other.
PreferenceValue DecodePreference(const nlohmann::json& entry);

} // namespace Platform
