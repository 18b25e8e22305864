/*
 * Points fontconfig at the tests' own configuration and looks up single font files in three system
 * folders.
 */
#include "FixtureFonts.h"

#include <cstdlib>
#include <unistd.h>

namespace hc::test {

void UseFixtureFonts()
{
  ::setenv("FONTCONFIG_FILE", HC_SOURCE_DIR "/tests/support/fonts.conf", 1);
}

std::string FixtureFontPath(const std::string& fileName)
{
  for (const char* folder : {"/usr/share/fonts/truetype/liberation2/", "/usr/share/fonts/truetype/dejavu/",
                             "/usr/share/fonts/truetype/droid/"})
  {
    // The first folder with a readable file wins; if none has it, the result is an empty string.
    std::string path = std::string(folder) + fileName;
    if (::access(path.c_str(), R_OK) == 0)
      return path;
  }
  return std::string();
}

} // namespace hc::test
