/*
 * Asks the preference store directly first, and falls back to ConfigFile's reading unless the
 * stored value is a boolean.
 */
#include "CrashReporter/App/ReporterPreferences.h"

#include "Platform/PreferenceStore.h"
#include "Util/ConfigFile.h"

namespace UI {

bool ReadBoolPreference(const String& domain, const String& key, bool defaultValue)
{
  // This lookup goes around ConfigFile's getter, so the key is normalized here.
  const Platform::PreferenceValue value =
    Platform::PreferenceStore::Copy(domain.c_str(), Util::ConfigFile::NormalizeKey(key).c_str());
  if (value.type == Platform::PreferenceValue::Type::Bool)
    return value.boolean;
  return Util::ConfigFile(domain).GetBool(key, defaultValue);
}

} // namespace UI
