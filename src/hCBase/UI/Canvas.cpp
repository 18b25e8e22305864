/*
 * Keeps the fonts, text caches and drawing state that the windows of one application share.
 * Fallback fonts and the text bitmap cache are made on first request, while the string width cache
 * is decided once at construction. Windows are held as bare pointers in the caching list and the
 * drawing stack, so callers must take them out again.
 */
#include "UI/Canvas.h"

#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"
#include "UI/Text/StringWidthCache.h"
#include "UI/Text/TextBitmapCache.h"
#include "UI/HostWindow.h"
#include "UI/Palette.h"
#include "UI/WidgetCreatorTable.h"
#include "UI/Window.h"
#include "UI/WindowFactory.h"
#include "Util/PropertyTypeRegistry.h"
#include "Util/ConfigFile.h"

#include <algorithm>

namespace UI {
namespace {

// The position here is the fallback index; the three flags in m_fallbackLoaded and the upper limit
// in LoadFallbackFont must match the length of this list.
const char* const kFallbackFontNames[] = {"Arial Unicode MS", "New Gulim", "Microsoft JhengHei"};

} // namespace

Canvas::Canvas(String appName, int firstValue, int secondValue, String resourceFolder, String layoutFolder,
               const Options& options)
  : m_name(std::move(appName))
  , m_nFirstValue(firstValue)
  , m_nSecondValue(secondValue)
  , m_resourceFolder(std::move(resourceFolder))
  , m_layoutFolder(std::move(layoutFolder))
  , m_bUseStringWidthCache(options.bUseStringWidthCache)
{
  // With the system renderer forced, widths come from the system each time and are not cached.
  bool forceSystemRenderer = Util::ConfigFile(String("com.halcyra")).GetBool(String("ForceSystemFontRenderer"), false);
  // When the system renderer is forced, UsesStringWidthCache still reports the requested option
  // while GetStringWidthCache returns null, so users of the cache must test the pointer.
  if (options.bUseStringWidthCache && !forceSystemRenderer)
  {
    if (options.stringWidthCacheFolder.IsValid())
      m_pStringWidthCache.reset(new StringWidthCache(this, options.stringWidthCacheFolder.GetValue()));
    else
      m_pStringWidthCache.reset(new StringWidthCache(this));
  }
  // Sized before InitFramework runs, because LoadFallbackFont indexes the flags without checking
  // their number.
  m_fallbackLoaded.assign(3, false);
  InitFramework();
}

Canvas::~Canvas()
{
  ShutdownFramework();
  m_textFilter.clear();
  // The width cache saves itself as it goes; the fonts go before the cache of their pictures.
  m_pStringWidthCache.reset();
  m_fallbackFonts.clear();
  m_fonts.clear();
  m_pTextBitmapCache.reset();
}

// With three fonts, index 5 gives font 0, or null when exact is set. A slot inside the range may
// itself be empty, so the result can be null in either mode.
Font* Canvas::GetFont(checked_value<unsigned int> index, bool exact) const
{
  if (m_fonts.empty())
    return nullptr;
  unsigned int i = index.IsValid() ? index.GetValue() : 0;
  if (i >= m_fonts.size())
  {
    if (exact)
      return nullptr;
    i = 0;
  }
  return m_fonts[i].get();
}

void Canvas::SetFont(unsigned int index, const boost::shared_ptr<Font>& font)
{
  // Setting index 4 when two fonts exist grows the list to five and leaves slots 2 and 3 null.
  if (index >= m_fonts.size())
    m_fonts.resize(index + 1);
  m_fonts[index] = font;
}

Font* Canvas::GetFallbackFont(checked_value<unsigned int> index)
{
  unsigned int i = index.GetValue();
  LoadFallbackFont(i);
  if (m_fallbackFonts.empty())
    return nullptr;
  if (!index.IsValid() || i >= m_fallbackFonts.size())
    i = 0;
  return m_fallbackFonts[i].get();
}

void Canvas::LoadFallbackFont(unsigned int index)
{
  // Indexes above 2 have no name to load and are ignored; a font already marked is not made again.
  if (index > 2 || m_fallbackLoaded[index])
    return;
  // Marked before the font is made: making it maps the pre-cache text, which asks the fallback fonts
  // again for any character the new face lacks.
  m_fallbackLoaded[index] = true;
  FontDescription description;
  description.m_sFontName = String(kFallbackFontNames[index]);
  description.m_sFallbackFontName = String("Arial");
  description.m_fPointSize = 11.0f;
  description.m_nAntialias = 1;
  SetFallbackFont(index, boost::shared_ptr<Font>(new Font(this, description)));
}

void Canvas::SetFallbackFont(unsigned int index, const boost::shared_ptr<Font>& font)
{
  // Loading font 2 first makes three slots, with 0 and 1 null until they are loaded themselves.
  if (index >= m_fallbackFonts.size())
    m_fallbackFonts.resize(index + 1);
  m_fallbackFonts[index] = font;
}

TextBitmapCache* Canvas::GetTextBitmapCache()
{
  if (!m_pTextBitmapCache)
    m_pTextBitmapCache.reset(new TextBitmapCache);
  return m_pTextBitmapCache.get();
}

// The list and the bitmap cache change together: enabling a listed window or disabling an unlisted
// one does nothing, so the cache hears of each change once.
void Canvas::SetTextCachingWindow(Window* window, bool enable)
{
  auto found = std::find(m_textCachingWindows.begin(), m_textCachingWindows.end(), window);
  if (enable)
  {
    if (found != m_textCachingWindows.end())
      return;
    m_textCachingWindows.push_back(window);
    GetTextBitmapCache()->SetWindowCaching(window, true);
  }
  else if (found != m_textCachingWindows.end())
  {
    m_textCachingWindows.erase(found);
    GetTextBitmapCache()->SetWindowCaching(window, false);
  }
}

bool Canvas::FindTextCachingWindow(Window* window, Window** out) const
{
  if (window == nullptr)
    return false;
  for (Window* registered : m_textCachingWindows)
  {
    // Registration order decides, not nearness: if an outer window was registered before an inner
    // one, text inside the inner one is assigned to the outer. When nothing matches, out is left
    // untouched.
    if (registered == window || window->IsDescendantOf(registered))
    {
      if (out != nullptr)
        *out = registered;
      return true;
    }
  }
  return false;
}

void Canvas::PushDrawingWindow(Window* window)
{
  m_drawingStack.push_back(window);
}

void Canvas::PopDrawingWindow(Window* window)
{
  // Pops must mirror the pushes. After pushing A and then B, popping A changes nothing; B has to
  // go first.
  if (!m_drawingStack.empty() && m_drawingStack.back() == window)
    m_drawingStack.pop_back();
}

void Canvas::SetTextFilter(const boost::function<String(const String&)>& filter)
{
  m_textFilter = filter;
}

bool Canvas::HasTextFilter() const
{
  return !m_textFilter.empty();
}

String Canvas::FilterText(const String& text) const
{
  // Calling an empty boost::function throws, so without a filter the text is returned unchanged.
  return m_textFilter.empty() ? text : m_textFilter(text);
}

} // namespace UI
