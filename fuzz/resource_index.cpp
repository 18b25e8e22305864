// The resource container's index on arbitrary bytes: whatever it accepts must lie inside the bytes.
#include "Util/ResourceManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // An exact copy, so that the sanitizer sees every read past the end.
  const std::vector<char> bytes(data, data + size);
  Util::ResourceManager::Index index;
  if (!Util::ResourceManager::ParseIndex(bytes.data(), bytes.size(), index))
    return 0;
  unsigned sum = 0;
  for (const auto& entry : index)
  {
    const uint64_t end = static_cast<uint64_t>(entry.second.m_uOffset) + entry.second.m_uSize;
    if (end > size)
      __builtin_trap();
    if (entry.second.m_uSize > 0)
      sum += static_cast<unsigned char>(bytes[entry.second.m_uOffset]) +
             static_cast<unsigned char>(bytes[end - 1]);
  }
  return static_cast<int>(sum & 0);
}
