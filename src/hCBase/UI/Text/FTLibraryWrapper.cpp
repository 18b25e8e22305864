#include "UI/Text/FTLibraryWrapper.h"

#include "Util/CriticalSection.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace UI {

FTLibraryWrapper::FTLibraryWrapper()
{
  // A library that cannot start leaves every face unopenable, so every font uses the system renderer.
  if (FT_Init_FreeType(&m_library) != 0)
    m_library = nullptr;
}

FTLibraryWrapper::~FTLibraryWrapper()
{
  if (m_library != nullptr)
    FT_Done_FreeType(m_library);
}

Atomic::CriticalSection& FTLibraryWrapper::GetCriticalSection()
{
  static Atomic::CriticalSection section(String("FreeType Critical Section"));
  return section;
}

Atomic::LockOnAccessInstance<FTLibraryWrapper*>& FTLibraryWrapper::Instance()
{
  // The critical section is made first, so it outlives the library at exit.
  static Atomic::CriticalSection& section = GetCriticalSection();
  static FTLibraryWrapper wrapper;
  static Atomic::LockOnAccessInstance<FTLibraryWrapper*> instance(&wrapper, &section);
  return instance;
}

} // namespace UI
