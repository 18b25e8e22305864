#pragma once

#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace Util {

// A handle on one preference domain of the user's preferences. Keys are "/"-separated paths in a flat
// store; every value keeps its type. The handle holds nothing but the domain name: every call goes to
// the process-wide store, so several handles on one domain (on several threads) see the same values.
class ConfigFile
{
public:
    enum class UserScope { Current, Any };
    enum class HostScope { Current, Any };

    explicit ConfigFile(const String& domain);
    ~ConfigFile();

    // Writes the domain's changes to disk, merged with what other processes wrote meanwhile, and takes
    // in what they wrote. Without changes it only looks whether the files changed: every temporary
    // handle does this when it goes.
    void Synchronize();

    String GetString(const String& key, const String& defaultValue) const;
    void SetString(const String& key, const String& value);
    void SetStringForCurrentHost(const String& key, const String& value);

    bool GetBool(const String& key, bool defaultValue) const;
    void SetBool(const String& key, bool value);

    int GetInt32(const String& key, int defaultValue) const;
    unsigned int GetInt32(const String& key, unsigned int defaultValue) const;
    void SetInt32(const String& key, int value);
    void SetInt32(const String& key, unsigned int value);
    void SetInt32ForCurrentHost(const String& key, int value);

    int64_t GetInt64(const String& key, int64_t defaultValue) const;
    void SetInt64(const String& key, int64_t value);

    float GetFloat(const String& key, float defaultValue) const;
    void SetFloat(const String& key, float value);

    void GetData(const String& key, std::vector<uint8_t>& out) const;
    void SetData(const String& key, const void* pData, uint32_t length);

    void Remove(const String& key);

    // Copies the value stored under key (taken as it is, not normalised) from source into this domain.
    void CopyValueFrom(const String& key, const ConfigFile& source);

    void GetSubKeys(std::vector<String>& out, const String& path) const;
    void GetValueNames(std::vector<String>& out, const String& path) const;

    // Folds every "//" into "/" until none is left.
    static String NormalizeKey(const String& key);

    // The steps behind the getters and setters, on a domain given by its name. ReadInt32 sets out to 0
    // when it answers false; ReadData leaves out as it was for a value above 1,000,000 bytes and
    // empties it for anything else it refuses.
    static bool ReadInt32(const String& domain, const String& key, int& out);
    static bool WriteInt32(const String& domain, const String& key, int value);
    static bool ReadData(const String& domain, const String& key, std::vector<uint8_t>& out);
    static bool WriteData(const String& domain, const String& key, const void* pData, uint32_t length);
    static void CopyKeyList(const String& domain, std::vector<String>& keys, UserScope userScope,
                            HostScope hostScope);

private:
    static void GatherSortedKeys(const String& domain, std::vector<String>& keys);

    String m_domain;
};

} // namespace Util
