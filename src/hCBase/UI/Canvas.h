#pragma once

#include "Util/CheckedValue.h"
#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace UI {

class Font;
class StringWidthCache;
class TextBitmapCache;
class Window;

// The per-application user-interface context that every frame and window shares. This part holds what
// the text code needs: the font slots and the fallback fonts, the windows whose rendered texts are
// cached, the stack of windows being drawn, the text filter and the string width cache.
class Canvas : private noncopyable
{
public:
  // What the application asks of the canvas at construction.
  struct Options
  {
    // No cache, no folder.
    Options()
      : bUseStringWidthCache(false)
    {
    }
    // The cache on, in memory only.
    explicit Options(bool useStringWidthCache)
      : bUseStringWidthCache(useStringWidthCache)
    {
    }
    // The cache on, kept in the folder.
    Options(bool useStringWidthCache, String folder)
      : bUseStringWidthCache(useStringWidthCache)
      , stringWidthCacheFolder(std::move(folder))
    {
    }
    Options(const Options&) = default;
    Options(Options&&) = default;
    Options& operator=(const Options&) = default;
    Options& operator=(Options&&) = default;

    bool bUseStringWidthCache;
    checked_value<String> stringWidthCacheFolder;
  };

  Canvas(String appName, int firstValue, int secondValue, String resourceFolder, String layoutFolder,
         const Options& options = Options());
  virtual ~Canvas();

  const String& GetName() const { return m_name; }

  // --- fonts ---------------------------------------------------------------------------------
  // No index = font 0; an index past the end gives font 0, or null when exact; null for no fonts.
  Font* GetFont(checked_value<unsigned int> index = checked_value<unsigned int>(), bool exact = false) const;
  // Grows the slots with empty entries up to index.
  void SetFont(unsigned int index, const boost::shared_ptr<Font>& font);
  size_t GetFontCount() const { return m_fonts.size(); }
  // Makes fallback font 0, 1 or 2 on first use; an index past the end gives entry 0; null when empty.
  Font* GetFallbackFont(checked_value<unsigned int> index = checked_value<unsigned int>());
  void LoadFallbackFont(unsigned int index);
  void SetFallbackFont(unsigned int index, const boost::shared_ptr<Font>& font);

  // --- rendered-text caching -----------------------------------------------------------------
  TextBitmapCache* GetTextBitmapCache();
  void SetTextCachingWindow(Window* window, bool enable);
  // The first registered window (in registration order) that is window itself or an ancestor.
  bool FindTextCachingWindow(Window* window, Window** out) const;
  bool FindTextCachingWindow(Window* window, Window*& out) const { return FindTextCachingWindow(window, &out); }

  // --- windows being drawn -------------------------------------------------------------------
  void PushDrawingWindow(Window* window);
  // Removes the last entry only when it is window.
  void PopDrawingWindow(Window* window);
  // The innermost window being drawn; null when none is.
  Window* GetDrawingWindow() const { return m_drawingStack.empty() ? nullptr : m_drawingStack.back(); }

  // --- text hook -----------------------------------------------------------------------------
  void SetTextFilter(const boost::function<String(const String&)>& filter);
  bool HasTextFilter() const;
  String FilterText(const String& text) const;

  // --- string width cache --------------------------------------------------------------------
  bool UsesStringWidthCache() const { return m_bUseStringWidthCache; }
  StringWidthCache* GetStringWidthCache() const { return m_pStringWidthCache.get(); }

  String m_name;
  int m_nFirstValue;
  int m_nSecondValue;
  String m_resourceFolder;
  String m_layoutFolder;

  std::vector<Window*> m_drawingStack;
  std::vector<boost::shared_ptr<Font>> m_fonts;
  std::vector<boost::shared_ptr<Font>> m_fallbackFonts;
  std::vector<bool> m_fallbackLoaded;
  std::unique_ptr<TextBitmapCache> m_pTextBitmapCache;
  std::vector<Window*> m_textCachingWindows;
  bool m_bUseStringWidthCache = false;
  boost::shared_ptr<StringWidthCache> m_pStringWidthCache;
  boost::function<String(const String&)> m_textFilter;
};

} // namespace UI
