// Runs a fuzz target over every file of the folders named on the command line, so that the seed corpus
// (and every crash a fuzzer found, kept there as a fixture) is replayed by the ordinary test run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
  int files = 0;
  for (int i = 1; i < argc; ++i)
  {
    DIR* dir = ::opendir(argv[i]);
    if (dir == nullptr)
    {
      std::fprintf(stderr, "cannot open corpus folder %s\n", argv[i]);
      return 1;
    }
    while (dirent* entry = ::readdir(dir))
    {
      if (entry->d_name[0] == '.')
        continue;
      std::ifstream in(std::string(argv[i]) + "/" + entry->d_name, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++files;
    }
    ::closedir(dir);
  }
  std::printf("%d corpus files run\n", files);
  return files > 0 ? 0 : 1;
}
