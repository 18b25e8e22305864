#include "Platform/PreferenceStore.h"

#include "Platform/PreferenceCoding.h"
#include "Platform/PreferenceLock.h"
#include "Util/NamedFile.h"
#include "Util/ShownName.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

using json = nlohmann::json;
using ValueMap = std::map<std::string, json>;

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

// The largest preferences file read or written. Ours hold a few switches and texts; the largest value
// the application takes is a million bytes, a third more in base64.
const unsigned long long kMostFileBytes = 4ull * 1024 * 1024;

// Says a line about a file once in the process's life, however often the file is met again.
void SayOnce(const std::string& path, const std::string& line)
{
  static std::mutex* mutex = new std::mutex;
  static std::set<std::string>* said = new std::set<std::string>;
  std::lock_guard<std::mutex> guard(*mutex);
  if (said->insert(path).second)
    Util::SayLine("Preferences: %s", line.c_str());
}

// "PATH is a FIFO, not a file", or for a file the system refused, "PATH cannot be VERB (reason)"; the
// path shown as outside text.
std::string ProblemOf(const std::string& path, const Util::NamedFile& file, const char* verb)
{
  const std::string problem = file.DescribeProblem().c_str();
  if (file.GetState() == Util::NamedFile::State::Refused)
    return Util::ShownPath(path) + " cannot be " + verb + " (" + problem + ")";
  return Util::ShownPath(path) + " " + problem;
}

// What a file was when it was last read, so that it is read again only once it changed: by its
// identity, its size and the times of its last change.
struct FileStamp
{
  bool known = false;   // false: never looked at, or it could not be looked at: read it next time
  bool present = false;
  struct stat info = {};
};

FileStamp StampOf(const Util::NamedFile& file)
{
  FileStamp stamp;
  if (file.GetState() == Util::NamedFile::State::Missing) {
    stamp.known = true;
  } else if (file.GetInfo().st_ino != 0) {
    stamp.known = true;
    stamp.present = true;
    stamp.info = file.GetInfo();
  }
  return stamp;
}

FileStamp StampNow(const std::string& path)
{
  FileStamp stamp;
  if (::stat(path.c_str(), &stamp.info) == 0)
    stamp.known = stamp.present = true;
  else
    stamp.known = errno == ENOENT || errno == ENOTDIR;
  return stamp;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Unchanged(const std::string& path, const FileStamp& stamp)
{
  if (!stamp.known)
    return false;
  const FileStamp now = StampNow(path);
  if (!now.known || now.present != stamp.present)
    return false;
  const struct stat& a = now.info;
  const struct stat& b = stamp.info;
  return !now.present || (a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode &&
                          a.st_size == b.st_size && SameTime(a.st_mtim, b.st_mtim) && SameTime(a.st_ctim, b.st_ctim));
}

// Missing: no file, the scope is empty. Refused: something is there that is not read: not a regular
// file, larger than the bound, or not readable now (no permission, no descriptor left, an I/O error).
// It may be meant for another program or become readable later, so it is neither moved nor replaced.
// Corrupt: read whole but not a preferences document.
enum class ReadResult { Missing, Ok, Corrupt, Refused };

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
// were when the file is Refused, and says so once. stamp receives what was looked at.
ReadResult ReadValues(const std::string& path, ValueMap& values, FileStamp& stamp)
{
  Util::NamedFile file = Util::NamedFile::OpenToRead(String(path.c_str()), kMostFileBytes);
  std::string bytes;
  if (file.IsOpen())
    file.ReadRest(bytes);
  stamp = StampOf(file);
  if (file.GetState() == Util::NamedFile::State::Missing) {
    values.clear();
    return ReadResult::Missing;
  }
  if (file.GetState() != Util::NamedFile::State::Open) {
    SayOnce(path, ProblemOf(path, file, "read") + "; it is left as it is and the defaults are used");
    return ReadResult::Refused;
  }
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

// Replaces the file in one step, so that a reader sees either the old or the new contents in full.
bool WriteValues(const std::string& path, const ValueMap& values, FileStamp& stamp)
{
  json document = json::object();
  for (const auto& entry : values)
    document[entry.first] = entry.second;
  std::string bytes = document.dump(2, ' ', false, json::error_handler_t::replace);
  bytes += '\n';
  if (bytes.size() > kMostFileBytes) {
    // Written, it would be refused when read again, and every value with it.
    SayOnce(path + "\n(size)", Util::ShownPath(path) + " would be larger than 4 MiB; the changes are not saved");
    return false;
  }
  String reason;
  if (Util::NamedFile::ReplaceWhole(String(path.c_str()), bytes.data(), bytes.size(), 0600, &reason) !=
      Util::NamedFile::State::Open) {
    SayOnce(path + "\n(write)",
            Util::ShownPath(path) + " cannot be written (" + reason.c_str() + "); the changes are not saved");
    return false;
  }
  stamp = StampNow(path);
  return true;
}

bool Exists(const std::string& path)
{
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Keeps a damaged file for whoever wants to look at it, under a name nothing else uses; but only the
// file that was read, not one another process put there since.
void MoveAside(const std::string& path, FileStamp& stamp)
{
  if (!stamp.present || !Unchanged(path, stamp))
    return;
  char moment[32] = "0";
  time_t now = ::time(nullptr);
  struct tm parts;
  if (::localtime_r(&now, &parts) != nullptr)
    ::strftime(moment, sizeof(moment), "%Y%m%d-%H%M%S", &parts);
  std::string base = path + ".corrupt-" + moment;
  std::string target = base;
  for (int n = 1; Exists(target); ++n)
    target = base + "-" + std::to_string(n);
  ::rename(path.c_str(), target.c_str());
  stamp = StampNow(path);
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

// ---- the cache ----------------------------------------------------------------------------------

struct UserScope
{
  ValueMap values; // what was on disk, with the pending changes applied
  std::map<std::string, std::optional<json>> pending;
  FileStamp stamp;
};

struct DomainCache
{
  std::mutex mutex;
  std::string folder; // empty: kept in memory only
  std::string hostName;
  UserScope user[2];  // indexed by Host
  ValueMap anyUser[2];
  std::vector<std::pair<std::string, FileStamp>> anyUserFiles; // in the order they were read
  PreferenceLockState lock;
};

int Index(PreferenceStore::Host host)
{
  return host == PreferenceStore::Host::Current ? 0 : 1;
}

std::string ScopeFileName(int hostIndex, const std::string& hostName)
{
  return hostIndex == 0 ? "preferences." + hostName + ".json" : "preferences.json";
}

std::string UserFile(const DomainCache& cache, int hostIndex)
{
  return cache.folder + "/" + ScopeFileName(hostIndex, cache.hostName);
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

// Reads one of the current user's files; a damaged one is moved aside (under the folder lock, after
// reading it again, in case another process was just replacing it).
void LoadUserFile(DomainCache& cache, int host)
{
  UserScope& scope = cache.user[host];
  const std::string path = UserFile(cache, host);
  if (ReadValues(path, scope.values, scope.stamp) == ReadResult::Corrupt) {
    PreferenceLock lock(cache.folder, cache.lock, "a damaged preferences file is left as it is for now");
    if (lock.IsHeld() && ReadValues(path, scope.values, scope.stamp) == ReadResult::Corrupt)
      MoveAside(path, scope.stamp);
  }
  ApplyPending(scope);
}

// Reads again the user's files that changed since they were read.
void RefreshUser(DomainCache& cache)
{
  for (int host = 0; host < 2; ++host)
    if (!Unchanged(UserFile(cache, host), cache.user[host].stamp))
      LoadUserFile(cache, host);
}

// The any-user files are never changed by us: a damaged one is simply not read. They are read again
// when the folders named by the environment or any of the files changed.
void LoadAnyUser(DomainCache& cache, const std::string& domain)
{
  std::vector<std::string> paths;
  const std::vector<std::string> dirs = ConfigDirs();
  for (int host = 0; host < 2; ++host)
    // Less important folders first, so that more important ones overwrite their values.
    for (auto dir = dirs.rbegin(); dir != dirs.rend(); ++dir)
      paths.push_back(*dir + "/" + domain + "/" + ScopeFileName(host, cache.hostName));

  bool unchanged = paths.size() == cache.anyUserFiles.size();
  for (size_t i = 0; unchanged && i < paths.size(); ++i)
    unchanged = paths[i] == cache.anyUserFiles[i].first && Unchanged(paths[i], cache.anyUserFiles[i].second);
  if (unchanged)
    return;

  cache.anyUserFiles.clear();
  for (int host = 0; host < 2; ++host) {
    cache.anyUser[host].clear();
    for (size_t i = 0; i < dirs.size(); ++i) {
      const std::string& path = paths[host * dirs.size() + i];
      ValueMap values;
      FileStamp stamp;
      if (ReadValues(path, values, stamp) == ReadResult::Ok)
        for (auto& entry : values)
          cache.anyUser[host][entry.first] = std::move(entry.second);
      cache.anyUserFiles.emplace_back(path, stamp);
    }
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
      for (int host = 0; host < 2; ++host)
        LoadUserFile(*cache, host);
      LoadAnyUser(*cache, domain);
    }
    cache->mutex.unlock();
  }
  return cache;
}

} // namespace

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
      return DecodePreference(found->second);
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
  json entry = EncodePreference(value);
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
    RefreshUser(*cache);
  } else if (!MakeFolders(cache->folder)) {
    SayOnce(cache->folder, Util::ShownPath(cache->folder) + " cannot be made a folder; the changes are not saved");
    ok = false;
  } else {
    PreferenceLock lock(cache->folder, cache->lock, "the changes to the preferences are not saved now");
    if (!lock.IsHeld()) {
      ok = false;
    } else {
      for (int host = 0; host < 2; ++host) {
        UserScope& scope = cache->user[host];
        const std::string path = UserFile(*cache, host);
        const ReadResult read = ReadValues(path, scope.values, scope.stamp);
        if (read == ReadResult::Corrupt)
          MoveAside(path, scope.stamp);
        ApplyPending(scope);
        if (scope.pending.empty())
          continue;
        if (read == ReadResult::Refused) {
          // Writing now would replace what could not be seen.
          ok = false;
          continue;
        }
        if (WriteValues(path, scope.values, scope.stamp))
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
