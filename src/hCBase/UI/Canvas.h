#pragma once

#include "Controller/KeyValueCoding.h"
#include "UI/MouseEventType.h"
#include "Util/CheckedValue.h"
#include "Util/Noncopyable.h"
#include "Util/Point.h"
#include "Util/String.h"

#include <boost/any.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Language {
class Translator;
}

namespace Util {
class PropertyTypeRegistry;
}

class WindowFactory;

namespace UI {

class CanvasUICodeToken;
class Font;
class Frame;
class Palette;
class StringWidthCache;
class TextBitmapCache;
class WidgetCreatorTable;
class Window;

namespace Native {
class HostWindow;
}

// The per-application user-interface context that every frame and window shares: the property types,
// the window factory and the widget creators, the fonts and the fallback fonts, the palette, the
// translator, the windows whose rendered texts are cached, the stack of windows being drawn, the text
// filter, the string width cache, a key-value store and the tooltips. Its idle step drives every frame.
class Canvas : private noncopyable, public Controller::KeyValueCoding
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

  // --- frames and idle -----------------------------------------------------------------------
  void OnIdle();
  void AddFrame(Frame* frame);
  void RemoveFrame(Frame* frame);
  const std::vector<Frame*>& GetFrames() const { return m_frames; }
  void* GetMainNativeView() const;
  void* GetNativeViewAtScreenPoint(const Point& screenPoint) const;

  // Clears the input of every other frame with a native view while it lives, and gives it back to
  // those frames still in the canvas when it ends.
  class FrameInputBlocker : private noncopyable
  {
  public:
    FrameInputBlocker(Canvas* canvas, Frame* except);
    ~FrameInputBlocker();

  private:
    Canvas* m_pCanvas;
    std::vector<Frame*> m_frames;
  };

  // --- registries ----------------------------------------------------------------------------
  Util::PropertyTypeRegistry* GetPropertyTypes() const { return m_pPropertyTypes.get(); }
  WindowFactory* GetWindowFactory() const { return m_pWindowFactory.get(); }
  WidgetCreatorTable* GetWidgetCreators() const { return m_pWidgetCreators.get(); }

  // --- palette -------------------------------------------------------------------------------
  void SetPalette(Palette* palette);
  Palette* GetPalette() const { return m_pPalette.get(); }
  bool GetPaletteFlag() const;
  void SetPaletteFlag(bool flag);
  void SetPaletteColor(const String& key, uint32_t argb);
  bool HasPaletteColor(const String& key) const;
  checked_value<unsigned int> GetPaletteColor(const String& key) const;
  void GetPaletteColorNames(std::vector<String>& out) const;
  void SetPaletteByte(const String& key, uint8_t value);
  bool HasPaletteByte(const String& key) const;
  checked_value<uint8_t> GetPaletteByte(const String& key) const;
  void GetPaletteByteNames(std::vector<String>& out) const;
  void SetPaletteOptionalByte(const String& key, const checked_value<uint8_t>& value);
  bool HasPaletteOptionalByte(const String& key) const;
  checked_value<uint8_t> GetPaletteOptionalByte(const String& key) const;
  void GetPaletteOptionalByteNames(std::vector<String>& out) const;
  void SetPaletteInt(const String& key, const checked_value<int>& value);
  bool HasPaletteInt(const String& key) const;
  checked_value<int> GetPaletteInt(const String& key) const;
  void GetPaletteIntNames(std::vector<String>& out) const;

  // --- translator, token, key-value coding ---------------------------------------------------
  Language::Translator* GetTranslator();
  void SetTranslator(const boost::shared_ptr<Language::Translator>& translator);
  boost::shared_ptr<CanvasUICodeToken> GetUICodeToken() const { return m_pUICodeToken; }
  void SetUICodeToken(const boost::shared_ptr<CanvasUICodeToken>& token) { m_pUICodeToken = token; }
  boost::any ValueForKey(const String& key) override;
  virtual void AddValueForKey(const String& key, const boost::any& value);

  // --- tooltips ------------------------------------------------------------------------------
  Frame* GetToolTipFrame();
  void SetToolTipWindow(Window* window);
  Window* GetToolTipWindow() const { return m_pToolTipWindow; }
  Native::HostWindow* GetToolTipHost() const { return m_pToolTipHost.get(); }
  Window* GetToolTipOwner() const { return m_pToolTipOwner; }
  void GetToolTipDelays(int& showDelayMs, int& reshowMs) const;
  void SetToolTipDelays(int showDelayMs, int reshowMs);
  void OnMouseEventForToolTip(Frame* frame, MouseEventType type, const Point& canvasPoint);
  void UpdateToolTip();
  void ShowToolTip(Window* window);
  void HideToolTip();
  bool FindToolTipWindow(Frame* frame, const Point& point, Window** out);
  bool FindToolTipWindowIn(Frame* frame, Window* window, const Point& point, Window** out);
  bool IsCoveredByDialog(Window* window, const Point& point) const;
  void OnWindowRemovedForToolTip(Window* window);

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
  bool m_bAllowRuntimeDesign = true;
  std::unique_ptr<Util::PropertyTypeRegistry> m_pPropertyTypes;
  std::unique_ptr<WindowFactory> m_pWindowFactory;
  std::unique_ptr<WidgetCreatorTable> m_pWidgetCreators;
  std::map<String, boost::any> m_values;
  std::vector<Frame*> m_frames;
  Frame* m_pMainFrame = nullptr;
  Frame* m_pKeyFallbackFrame = nullptr;

  std::vector<Window*> m_drawingStack;
  std::vector<boost::shared_ptr<Font>> m_fonts;
  std::vector<boost::shared_ptr<Font>> m_fallbackFonts;
  std::vector<bool> m_fallbackLoaded;
  std::unique_ptr<TextBitmapCache> m_pTextBitmapCache;
  std::vector<Window*> m_textCachingWindows;
  bool m_bActivateOnClick = true;
  bool m_bUseStringWidthCache = false;
  Window* m_pToolTipWindow = nullptr;
  std::unique_ptr<Native::HostWindow> m_pToolTipHost;
  Window* m_pToolTipOwner = nullptr;
  Window* m_pLastToolTipTarget = nullptr;
  int m_nToolTipDelayMs = 750;
  int m_nToolTipReshowMs = 1000;
  checked_value<unsigned int> m_restStart;
  checked_value<unsigned int> m_hiddenAt;
  checked_value<unsigned int> m_lastOwnerCheck;
  checked_value<Point> m_lastMousePoint;
  bool m_bToolTipCancelled = false;
  std::unique_ptr<Palette> m_pPalette;
  boost::shared_ptr<Language::Translator> m_pTranslator;
  boost::shared_ptr<CanvasUICodeToken> m_pUICodeToken;
  boost::shared_ptr<StringWidthCache> m_pStringWidthCache;
  boost::function<String(const String&)> m_textFilter;

private:
  // The framework's side of construction and destruction (registries, palette, token, automation).
  void InitFramework();
  void ShutdownFramework();
  void ClearToolTipState();
};

} // namespace UI
