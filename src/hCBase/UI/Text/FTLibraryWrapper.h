#pragma once

#include "Util/LockOnAccessInstance.h"

struct FT_LibraryRec_;
typedef struct FT_LibraryRec_* FT_Library;

namespace Atomic {
class CriticalSection;
}

namespace UI {

// The process-wide FreeType library. Every call that opens, sizes or closes a face, and every read of a
// shared face handle, runs under the "FreeType Critical Section".
class FTLibraryWrapper
{
public:
  FTLibraryWrapper();
  virtual ~FTLibraryWrapper();
  FTLibraryWrapper(const FTLibraryWrapper&) = delete;
  FTLibraryWrapper& operator=(const FTLibraryWrapper&) = delete;

  FT_Library m_library = nullptr;

  // The library, reached under its lock.
  static Atomic::LockOnAccessInstance<FTLibraryWrapper*>& Instance();
  // The "FreeType Critical Section".
  static Atomic::CriticalSection& GetCriticalSection();
};

} // namespace UI
