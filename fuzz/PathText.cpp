#include "Util/Path.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Canonical path text of arbitrary bytes: it always ends in one "/" and is its own canonical form.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const String text(bytes.c_str());
  const String canonical = Util::Path::Canonicalize(text);
  const std::string result(canonical.c_str());
  if (result.empty() || result.back() != '/' || (result.size() > 1 && result[result.size() - 2] == '/'))
    std::abort();
  if (!(Util::Path::Canonicalize(canonical) == canonical))
    std::abort();
  Util::Path::GetLastComponent(text);
  Util::FilePath(text).GetFolder().GetParent();
  return 0;
}
