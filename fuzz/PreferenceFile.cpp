#include "Platform/PreferenceStore.h"
#include "Util/ConfigFile.h"
#include "Util/NamedFile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A preferences file as found on disk, whatever it holds: every getter and listing answers without
// crashing, and a synchronisation afterwards leaves a file that reads back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static std::string home = [] {
    char pattern[] = "/tmp/hc-fuzz-prefs-XXXXXX";
    std::string dir = ::mkdtemp(pattern);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (dir + "/none").c_str(), 1);
    std::atexit([] { ::rmdir(::getenv("XDG_CONFIG_HOME")); });
    return dir;
  }();
  static unsigned run = 0;
  const std::string domain = "fuzz." + std::to_string(++run); // a fresh cache for each input
  const std::string folder = Platform::PreferenceStore::GetUserFolder(domain);
  ::mkdir(folder.c_str(), 0700);
  Util::NamedFile::OpenToWrite((folder + "/preferences.json").c_str(), Util::NamedFile::Writing::Replace)
    .Write(data, size);
  {
    Util::ConfigFile prefs(domain.c_str());
    std::vector<String> names;
    prefs.GetValueNames(names, "");
    prefs.GetSubKeys(names, "");
    for (const String& name : names) {
      prefs.GetString(name, "");
      prefs.GetInt64(name, 0);
      prefs.GetFloat(name, 0.0f);
      std::vector<uint8_t> bytes;
      prefs.GetData(name, bytes);
    }
    prefs.SetInt32("fuzz/marker", 1);
  }
  // What the synchronisation wrote reads back, marker included.
  std::string written;
  Util::NamedFile::ReadWhole((folder + "/preferences.json").c_str(), 1 << 20, written);
  const nlohmann::json document = nlohmann::json::parse(written, nullptr, false);
  if (!document.is_object() || document.value("fuzz/marker", nlohmann::json()) !=
                                   nlohmann::json{{"type", "int32"}, {"value", 1}})
    std::abort();
  // Caches live as long as the process: this one lets go of the input's values, which it reads as gone.
  ::unlink((folder + "/preferences.json").c_str());
  Util::ConfigFile(domain.c_str()).Synchronize();
  ::nftw(folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 8,
         FTW_DEPTH | FTW_PHYS);
  return 0;
}
