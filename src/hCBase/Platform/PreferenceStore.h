#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// One typed value of the preference store.
struct PreferenceValue
{
  enum class Type
  {
    None,   // no value
    String, // UTF-8 text
    Int32,
    Int64,
    Real,   // a floating-point number (only ever found in files edited by hand or by other tools)
    Bool,   // a JSON boolean; nothing of ours writes one
    Data,   // bytes, kept as base64 in the file
    Other   // an entry this version does not understand; kept as it is
  };

  Type type = Type::None;
  std::string text;  // String; for Other the entry's JSON text
  int64_t integer = 0; // Int32, Int64
  double real = 0.0;
  bool boolean = false;
  std::vector<uint8_t> data;

  static PreferenceValue MakeString(const std::string& text);
  static PreferenceValue MakeInt32(int32_t value);
  static PreferenceValue MakeInt64(int64_t value);
  static PreferenceValue MakeReal(double value);
  static PreferenceValue MakeBool(bool value);
  static PreferenceValue MakeData(const void* pBytes, size_t length);
};

// The user preferences: one JSON file per domain and scope. The current user's files are
// $XDG_CONFIG_HOME/<domain>/preferences.json (any host) and preferences.<hostname>.json (this host);
// the same names under each folder of $XDG_CONFIG_DIRS hold the any-user scopes, which are only read.
// The environment is read at each call, so each configuration folder has its own cache.
//
// Each domain is cached once per process behind its own lock. Changes stay in the cache until
// Synchronize, which merges them, under a file lock, into what is on disk (so changes other processes
// made to other keys survive) and replaces each file atomically. A file is read again only when it
// changed since it was read. A file that cannot be parsed is moved aside under a new name and the scope
// starts empty; one that is not read at all (not a regular file, larger than 4 MiB, not readable) is
// left as it is, never replaced, and said once on standard error. Nothing waits more than a second for
// another process's file lock: without it, nothing is written (and said on standard error).
class PreferenceStore
{
public:
  enum class User { Current, Any };
  enum class Host { Current, Any };

  // The value the application sees: the current user's before any user's, the current host's before
  // any host's.
  static PreferenceValue Copy(const std::string& domain, const std::string& key);

  // Changes a value of the current user in one host scope; a value of type None removes it.
  static void Set(const std::string& domain, const std::string& key, const PreferenceValue& value,
                  Host host);

  // Removes the value from both host scopes of the current user.
  static void Remove(const std::string& domain, const std::string& key);

  static std::vector<std::string> CopyKeyList(const std::string& domain, User user, Host host);

  // Writes the domain's changes and re-reads every scope's file that changed since it was read. False
  // when a change could not be written; it is then kept for the next call.
  static bool Synchronize(const std::string& domain);

  // The folder of a domain's current-user files, and the file of one scope, for the environment as it
  // is now. Empty for a domain that cannot name a folder (empty, "." or "..", or holding a "/"): such
  // a domain lives in memory only.
  static std::string GetUserFolder(const std::string& domain);
  static std::string GetFileName(Host host);
};

} // namespace Platform
