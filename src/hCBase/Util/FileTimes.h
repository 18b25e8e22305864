#pragma once

#include <cstdint>

namespace Util {

// Access and modification time of a file or folder, in whole seconds since 1970-01-01 00:00 UTC.
struct FileTimes
{
  int32_t m_iAccessTime = 0;
  int32_t m_iModificationTime = 0;
};

} // namespace Util
