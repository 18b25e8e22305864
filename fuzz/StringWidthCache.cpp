#include "UI/Text/StringWidthCache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Loading "stringCache.dat" of arbitrary bytes never fails or throws, and what it keeps is saved and
// read back whole.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // One scratch folder per process, removed at exit.
  struct Scratch
  {
    Scratch()
    {
      std::string pattern = "/tmp/hcfuzz-widths-XXXXXX";
      if (::mkdtemp(&pattern[0]) == nullptr)
        std::abort();
      folder = pattern;
    }
    ~Scratch()
    {
      ::unlink((folder + "/stringCache.dat").c_str());
      ::rmdir(folder.c_str());
    }
    std::string folder;
  };
  static Scratch scratch;
  const std::string& folder = scratch.folder;
  const std::string path = folder + "/stringCache.dat";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  int loaded = 0;
  {
    UI::StringWidthCache cache(nullptr, String(folder.c_str()));
    loaded = cache.GetEntryCount();
  }
  // Saving trims to the save limit first: 5041 entries' worth.
  const int kept = loaded * 104 > 512 * 1024 ? loaded - 512 * 1024 / 104 : loaded;
  UI::StringWidthCache again(nullptr, String(folder.c_str()));
  if (again.GetEntryCount() != kept)
    std::abort();
  return 0;
}
