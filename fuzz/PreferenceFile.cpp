#include "Platform/PreferenceStore.h"
#include "Util/ConfigFile.h"
#include "Util/NamedFile.h"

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
  // The file written is read back by a fresh cache: the same files under another domain's name.
  const std::string again = domain + ".again";
  const std::string againFolder = Platform::PreferenceStore::GetUserFolder(again);
  if (::rename(folder.c_str(), againFolder.c_str()) != 0 ||
      Util::ConfigFile(again.c_str()).GetInt32("fuzz/marker", 0) != 1)
    std::abort();
  ::nftw(againFolder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 8,
         FTW_DEPTH | FTW_PHYS);
  return 0;
}
