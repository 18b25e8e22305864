#include "Platform/PreferenceStore.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

using json = nlohmann::json;
using ValueMap = std::map<std::string, json>;

const char* const kTypeKey = "type";
const char* const kValueKey = "value";

// ---- base64 -------------------------------------------------------------------------------------

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string EncodeBase64(const std::vector<uint8_t>& bytes)
{
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
    out += kBase64Alphabet[(n >> 18) & 63];
    out += kBase64Alphabet[(n >> 12) & 63];
    out += kBase64Alphabet[(n >> 6) & 63];
    out += kBase64Alphabet[n & 63];
  }
  if (i < bytes.size()) {
    uint32_t n = uint32_t(bytes[i]) << 16;
    if (i + 1 < bytes.size())
      n |= uint32_t(bytes[i + 1]) << 8;
    out += kBase64Alphabet[(n >> 18) & 63];
    out += kBase64Alphabet[(n >> 12) & 63];
    out += (i + 1 < bytes.size()) ? kBase64Alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

int Base64Digit(char c)
{
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
  out.clear();
  if (text.size() % 4 != 0)
    return false;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int d[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=' && last && k >= 2) {
        d[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0)
        return false;
      d[k] = Base64Digit(c);
      if (d[k] < 0)
        return false;
    }
    uint32_t n = (uint32_t(d[0]) << 18) | (uint32_t(d[1]) << 12) | (uint32_t(d[2]) << 6) | uint32_t(d[3]);
    out.push_back(uint8_t(n >> 16));
    if (padding < 2)
      out.push_back(uint8_t(n >> 8));
    if (padding < 1)
      out.push_back(uint8_t(n));
  }
  return true;
}

// ---- values in the file -------------------------------------------------------------------------

json Encode(const PreferenceValue& value)
{
  json entry = json::object();
  switch (value.type) {
  case PreferenceValue::Type::String:
    entry[kTypeKey] = "string";
    entry[kValueKey] = value.text;
    break;
  case PreferenceValue::Type::Int32:
    entry[kTypeKey] = "int32";
    entry[kValueKey] = static_cast<int32_t>(value.integer);
    break;
  case PreferenceValue::Type::Int64:
    entry[kTypeKey] = "int64";
    entry[kValueKey] = value.integer;
    break;
  case PreferenceValue::Type::Real:
    entry[kTypeKey] = "real";
    entry[kValueKey] = value.real;
    break;
  case PreferenceValue::Type::Bool:
    entry[kTypeKey] = "bool";
    entry[kValueKey] = value.boolean;
    break;
  case PreferenceValue::Type::Data:
    entry[kTypeKey] = "data";
    entry[kValueKey] = EncodeBase64(value.data);
    break;
  case PreferenceValue::Type::Other:
    entry = json::parse(value.text, nullptr, false);
    break;
  case PreferenceValue::Type::None:
    break;
  }
  return entry;
}

bool ReadInteger(const json& number, int64_t low, int64_t high, int64_t& out)
{
  if (number.is_number_unsigned()) {
    uint64_t u = number.get<uint64_t>();
    if (u > static_cast<uint64_t>(high))
      return false;
    out = static_cast<int64_t>(u);
    return true;
  }
  if (number.is_number_integer()) {
    int64_t n = number.get<int64_t>();
    if (n < low || n > high)
      return false;
    out = n;
    return true;
  }
  return false;
}

PreferenceValue Decode(const json& entry)
{
  PreferenceValue other;
  other.type = PreferenceValue::Type::Other;
  other.text = entry.dump(-1, ' ', false, json::error_handler_t::replace);
  if (!entry.is_object())
    return other;
  auto type = entry.find(kTypeKey);
  auto value = entry.find(kValueKey);
  if (type == entry.end() || value == entry.end() || !type->is_string())
    return other;
  const std::string& name = type->get_ref<const std::string&>();
  PreferenceValue result;
  if (name == "string" && value->is_string()) {
    result.type = PreferenceValue::Type::String;
    result.text = value->get<std::string>();
  } else if (name == "int32" && ReadInteger(*value, INT32_MIN, INT32_MAX, result.integer)) {
    result.type = PreferenceValue::Type::Int32;
  } else if (name == "int64" && ReadInteger(*value, INT64_MIN, INT64_MAX, result.integer)) {
    result.type = PreferenceValue::Type::Int64;
  } else if (name == "real" && value->is_number()) {
    result.type = PreferenceValue::Type::Real;
    result.real = value->get<double>();
  } else if (name == "bool" && value->is_boolean()) {
    result.type = PreferenceValue::Type::Bool;
    result.boolean = value->get<bool>();
  } else if (name == "data" && value->is_string() && DecodeBase64(value->get<std::string>(), result.data)) {
    result.type = PreferenceValue::Type::Data;
  } else {
    return other;
  }
  return result;
}

// ---- locations ----------------------------------------------------------------------------------

std::string HomeFolder()
{
  const char* home = ::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return home;
  struct passwd* pw = ::getpwuid(::getuid());
  return (pw != nullptr && pw->pw_dir != nullptr) ? pw->pw_dir : "/";
}

std::string ConfigHome()
{
  const char* dir = ::getenv("XDG_CONFIG_HOME");
  if (dir != nullptr && dir[0] == '/')
    return dir;
  return HomeFolder() + "/.config";
}

// The any-user folders, most important first; relative entries are ignored as the XDG rules ask.
std::vector<std::string> ConfigDirs()
{
  const char* dirs = ::getenv("XDG_CONFIG_DIRS");
  std::string list = (dirs != nullptr && dirs[0] != '\0') ? dirs : "/etc/xdg";
  std::vector<std::string> result;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos)
      end = list.size();
    std::string dir = list.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/')
      result.push_back(dir);
    start = end + 1;
  }
  return result;
}

bool IsFileDomain(const std::string& domain)
{
  return !domain.empty() && domain != "." && domain != ".." && domain.find('/') == std::string::npos &&
         domain.find('\0') == std::string::npos;
}

std::string HostName()
{
  char name[256] = {};
  if (::gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
    return "localhost";
  std::string host(name);
  for (char& c : host)
    if (c == '/')
      c = '_';
  return host;
}

// ---- files --------------------------------------------------------------------------------------

// Missing: no file, the scope is empty. Unreadable: the file is there but could not be read (no
// permission, no descriptor left, an I/O error); it may be readable later, so it is neither moved nor
// replaced. Corrupt: read but not a preferences document.
enum class ReadResult { Missing, Ok, Corrupt, Unreadable };

// Entries of ours nest two levels; far deeper nesting would exhaust the stack of the JSON library's
// recursive copy and dump, so such a file counts as damaged.
const int kMaxNesting = 64;

bool NestsTooDeep(const std::string& bytes)
{
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting)
        return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// Replaces values with the file's entries (Ok) or with nothing (Missing, Corrupt); leaves them as they
// were when the file is Unreadable.
ReadResult ReadValues(const std::string& path, ValueMap& values)
{
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      values.clear();
      return ReadResult::Missing;
    }
    return ReadResult::Unreadable;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      ::close(fd);
      return ReadResult::Unreadable;
    }
    if (n == 0)
      break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  values.clear();
  if (NestsTooDeep(bytes))
    return ReadResult::Corrupt;
  json document = json::parse(bytes, nullptr, false);
  if (document.is_discarded() || !document.is_object())
    return ReadResult::Corrupt;
  for (auto& item : document.items())
    values.emplace(item.key(), item.value());
  return ReadResult::Ok;
}

std::atomic<unsigned> g_tempCounter{0};

bool WriteAll(int fd, const std::string& bytes)
{
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void SyncFolder(const std::string& folder)
{
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Replaces the file in one step, so that a reader sees either the old or the new contents in full.
bool WriteValues(const std::string& folder, const std::string& path, const ValueMap& values)
{
  json document = json::object();
  for (const auto& entry : values)
    document[entry.first] = entry.second;
  std::string bytes = document.dump(2, ' ', false, json::error_handler_t::replace);
  bytes += '\n';

  std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++g_tempCounter);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok)
    ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

bool Exists(const std::string& path)
{
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Keeps a damaged file for whoever wants to look at it, under a name nothing else uses.
void MoveAside(const std::string& path)
{
  char stamp[32] = "0";
  time_t now = ::time(nullptr);
  struct tm parts;
  if (::localtime_r(&now, &parts) != nullptr)
    ::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &parts);
  std::string base = path + ".corrupt-" + stamp;
  std::string target = base;
  for (int n = 1; Exists(target); ++n)
    target = base + "-" + std::to_string(n);
  ::rename(path.c_str(), target.c_str());
}

bool MakeFolders(const std::string& folder)
{
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos != folder.size() && folder[pos] != '/')
      continue;
    std::string part = folder.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
  }
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An exclusive lock on the domain's lock file, held by every process while it reads, merges and
// writes the domain's files.
class FolderLock
{
public:
  explicit FolderLock(const std::string& folder)
  {
    m_fd = ::open((folder + "/.preferences.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
      return;
    while (::flock(m_fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(m_fd);
        m_fd = -1;
        return;
      }
    }
  }
  ~FolderLock()
  {
    if (m_fd >= 0) {
      ::flock(m_fd, LOCK_UN);
      ::close(m_fd);
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool IsHeld() const { return m_fd >= 0; }

private:
  int m_fd = -1;
};

// ---- the cache ----------------------------------------------------------------------------------

struct UserScope
{
  ValueMap values; // what was on disk, with the pending changes applied
  std::map<std::string, std::optional<json>> pending;
};

struct DomainCache
{
  std::mutex mutex;
  std::string folder; // empty: kept in memory only
  std::string hostName;
  UserScope user[2];  // indexed by Host
  ValueMap anyUser[2];
};

int Index(PreferenceStore::Host host)
{
  return host == PreferenceStore::Host::Current ? 0 : 1;
}

std::string ScopeFileName(int hostIndex, const std::string& hostName)
{
  return hostIndex == 0 ? "preferences." + hostName + ".json" : "preferences.json";
}

// Reads one of the current user's files; a damaged one is moved aside (under the folder lock, after
// reading it again, in case another process was just replacing it).
void LoadUserFile(const std::string& folder, const std::string& path, ValueMap& values)
{
  if (ReadValues(path, values) != ReadResult::Corrupt)
    return;
  FolderLock lock(folder);
  if (ReadValues(path, values) == ReadResult::Corrupt && lock.IsHeld())
    MoveAside(path);
}

void ApplyPending(UserScope& scope)
{
  for (const auto& change : scope.pending) {
    if (change.second)
      scope.values[change.first] = *change.second;
    else
      scope.values.erase(change.first);
  }
}

// The any-user files are never changed by us: a damaged one is simply not read.
void LoadAnyUser(DomainCache& cache, const std::string& domain)
{
  for (int host = 0; host < 2; ++host) {
    cache.anyUser[host].clear();
    std::vector<std::string> dirs = ConfigDirs();
    // Less important folders first, so that more important ones overwrite their values.
    for (auto dir = dirs.rbegin(); dir != dirs.rend(); ++dir) {
      ValueMap values;
      if (ReadValues(*dir + "/" + domain + "/" + ScopeFileName(host, cache.hostName), values) == ReadResult::Ok)
        for (auto& entry : values)
          cache.anyUser[host][entry.first] = std::move(entry.second);
    }
  }
}

void LoadUser(DomainCache& cache)
{
  for (int host = 0; host < 2; ++host) {
    UserScope& scope = cache.user[host];
    LoadUserFile(cache.folder, cache.folder + "/" + ScopeFileName(host, cache.hostName), scope.values);
    ApplyPending(scope);
  }
}

// The registry of caches lives until the process ends, never destroyed: handles held by other static
// objects synchronise in their destructors, which may run after this unit's statics are gone.
struct CacheRegistry
{
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<DomainCache>> caches;
};

CacheRegistry& Registry()
{
  static CacheRegistry* registry = new CacheRegistry;
  return *registry;
}

// The cache of a domain for the configuration folders as they are now; made and read on first use.
std::shared_ptr<DomainCache> GetCache(const std::string& domain)
{
  const bool onDisk = IsFileDomain(domain);
  const std::string folder = onDisk ? ConfigHome() + "/" + domain : std::string();
  const std::string cacheKey = onDisk ? folder : std::string(1, '\0') + domain;

  std::shared_ptr<DomainCache> cache;
  bool fresh = false;
  {
    CacheRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.mutex);
    std::shared_ptr<DomainCache>& slot = registry.caches[cacheKey];
    if (!slot) {
      slot = std::make_shared<DomainCache>();
      slot->folder = folder;
      slot->hostName = HostName();
      // Loading happens under the domain's lock, taken before the registry's is released, so no
      // other thread sees the cache half read.
      slot->mutex.lock();
      fresh = true;
    }
    cache = slot;
  }
  if (fresh) {
    if (onDisk) {
      LoadUser(*cache);
      LoadAnyUser(*cache, domain);
    }
    cache->mutex.unlock();
  }
  return cache;
}

} // namespace

// ---- PreferenceValue ----------------------------------------------------------------------------

PreferenceValue PreferenceValue::MakeString(const std::string& text)
{
  PreferenceValue v;
  v.type = Type::String;
  v.text = text;
  return v;
}

PreferenceValue PreferenceValue::MakeInt32(int32_t value)
{
  PreferenceValue v;
  v.type = Type::Int32;
  v.integer = value;
  return v;
}

PreferenceValue PreferenceValue::MakeInt64(int64_t value)
{
  PreferenceValue v;
  v.type = Type::Int64;
  v.integer = value;
  return v;
}

PreferenceValue PreferenceValue::MakeReal(double value)
{
  PreferenceValue v;
  v.type = Type::Real;
  v.real = value;
  return v;
}

PreferenceValue PreferenceValue::MakeBool(bool value)
{
  PreferenceValue v;
  v.type = Type::Bool;
  v.boolean = value;
  return v;
}

PreferenceValue PreferenceValue::MakeData(const void* pBytes, size_t length)
{
  PreferenceValue v;
  v.type = Type::Data;
  if (length > 0)
    v.data.assign(static_cast<const uint8_t*>(pBytes), static_cast<const uint8_t*>(pBytes) + length);
  return v;
}

// ---- PreferenceStore ----------------------------------------------------------------------------

PreferenceValue PreferenceStore::Copy(const std::string& domain, const std::string& key)
{
  std::shared_ptr<DomainCache> cache = GetCache(domain);
  std::lock_guard<std::mutex> guard(cache->mutex);
  const ValueMap* searchOrder[] = {&cache->user[0].values, &cache->user[1].values, &cache->anyUser[0],
                                   &cache->anyUser[1]};
  for (const ValueMap* scope : searchOrder) {
    auto found = scope->find(key);
    if (found != scope->end())
      return Decode(found->second);
  }
  return PreferenceValue();
}

void PreferenceStore::Set(const std::string& domain, const std::string& key, const PreferenceValue& value,
                          Host host)
{
  std::shared_ptr<DomainCache> cache = GetCache(domain);
  std::lock_guard<std::mutex> guard(cache->mutex);
  UserScope& scope = cache->user[Index(host)];
  if (value.type == PreferenceValue::Type::None) {
    scope.values.erase(key);
    scope.pending[key] = std::nullopt;
    return;
  }
  json entry = Encode(value);
  if (entry.is_discarded())
    return;
  scope.values[key] = entry;
  scope.pending[key] = std::move(entry);
}

void PreferenceStore::Remove(const std::string& domain, const std::string& key)
{
  Set(domain, key, PreferenceValue(), Host::Any);
  Set(domain, key, PreferenceValue(), Host::Current);
}

std::vector<std::string> PreferenceStore::CopyKeyList(const std::string& domain, User user, Host host)
{
  std::shared_ptr<DomainCache> cache = GetCache(domain);
  std::lock_guard<std::mutex> guard(cache->mutex);
  const ValueMap& values = user == User::Current ? cache->user[Index(host)].values : cache->anyUser[Index(host)];
  std::vector<std::string> keys;
  keys.reserve(values.size());
  for (const auto& entry : values)
    keys.push_back(entry.first);
  return keys;
}

bool PreferenceStore::Synchronize(const std::string& domain)
{
  std::shared_ptr<DomainCache> cache = GetCache(domain);
  std::lock_guard<std::mutex> guard(cache->mutex);
  if (cache->folder.empty())
    return true;

  const bool hasChanges = !cache->user[0].pending.empty() || !cache->user[1].pending.empty();
  bool ok = true;
  if (!hasChanges) {
    LoadUser(*cache);
  } else if (!MakeFolders(cache->folder)) {
    ok = false;
  } else {
    FolderLock lock(cache->folder);
    if (!lock.IsHeld()) {
      ok = false;
    } else {
      for (int host = 0; host < 2; ++host) {
        UserScope& scope = cache->user[host];
        const std::string path = cache->folder + "/" + ScopeFileName(host, cache->hostName);
        const ReadResult read = ReadValues(path, scope.values);
        if (read == ReadResult::Corrupt)
          MoveAside(path);
        ApplyPending(scope);
        if (scope.pending.empty())
          continue;
        if (read == ReadResult::Unreadable) {
          // Writing now would replace values we could not see.
          ok = false;
          continue;
        }
        if (WriteValues(cache->folder, path, scope.values))
          scope.pending.clear();
        else
          ok = false;
      }
    }
  }
  LoadAnyUser(*cache, domain);
  return ok;
}

std::string PreferenceStore::GetUserFolder(const std::string& domain)
{
  return IsFileDomain(domain) ? ConfigHome() + "/" + domain : std::string();
}

std::string PreferenceStore::GetFileName(Host host)
{
  return ScopeFileName(Index(host), HostName());
}

} // namespace Platform
