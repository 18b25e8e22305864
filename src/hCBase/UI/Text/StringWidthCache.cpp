#include "UI/Text/StringWidthCache.h"

namespace UI {

class StringWidthCache::Impl
{
};

StringWidthCache::StringWidthCache(Canvas* canvas)
  : m_pImpl(new Impl)
{
}

StringWidthCache::StringWidthCache(Canvas* canvas, const String& folder)
  : m_pImpl(new Impl)
{
}

StringWidthCache::~StringWidthCache() = default;

checked_value<int> StringWidthCache::GetWidth(const String& text, const FontDescription& description)
{
  return checked_value<int>();
}

void StringWidthCache::AddWidth(const String& text, const FontDescription& description, int width) {}
void StringWidthCache::Erase(const String& text, const FontDescription& description) {}
bool StringWidthCache::Validate() { return true; }
int StringWidthCache::GetEntryCount() const { return 0; }
int StringWidthCache::GetMemoryLimit() const { return 1024; }
void StringWidthCache::SetMemoryLimit(int kilobytes) {}
void StringWidthCache::SetSaveLimit(int kilobytes) {}
void StringWidthCache::Save() {}
String StringWidthCache::GetFilePath() const { return String(); }
void StringWidthCache::Load() {}

} // namespace UI
