#pragma once

#include "UI/Text/FontDescription.h"
#include "Util/CheckedValue.h"
#include "Util/String.h"

#include <map>
#include <memory>

namespace UI {

class Canvas;

// Measured text widths keyed by text and font description, with hit counts and a memory limit, kept
// across runs in "stringCache.dat" when it has a folder. Stored widths count only while the font files
// that produced them keep their modification times.
class StringWidthCache
{
public:
  struct Key
  {
    String m_sText;
    FontDescription m_description;
  };
  struct Entry
  {
    int m_nWidth = 0;
    int m_nHits = 0;
  };
  // Texts in descending byte order, then the description's fields (not its file path nor its
  // fallback name).
  static bool KeyLess(const Key& a, const Key& b);

  // Memory only: never reads or writes a file.
  explicit StringWidthCache(Canvas* canvas);
  // Persistent in folder: loads "stringCache.dat" from it now and saves it there when destroyed.
  StringWidthCache(Canvas* canvas, const String& folder);
  ~StringWidthCache();
  StringWidthCache(const StringWidthCache&) = delete;
  StringWidthCache& operator=(const StringWidthCache&) = delete;

  // A hit counts one use.
  checked_value<int> GetWidth(const String& text, const FontDescription& description);
  // Nothing for an empty text or a description without a file path; an existing key counts a hit and
  // keeps its width.
  void AddWidth(const String& text, const FontDescription& description, int width);
  void Erase(const String& text, const FontDescription& description);

  bool Validate();
  int GetEntryCount() const;
  static int GetEntryCost() { return 104; }
  int GetMemoryLimit() const;
  // Only a limit above the save limit is taken; the cache is then trimmed to it.
  void SetMemoryLimit(int kilobytes);
  void SetSaveLimit(int kilobytes);

  // Writes the file now (the destructor does it too); nothing for a memory-only cache.
  void Save();
  String GetFilePath() const;

  class Impl;

private:
  void Load();
  std::unique_ptr<Impl> m_pImpl;
};

} // namespace UI
