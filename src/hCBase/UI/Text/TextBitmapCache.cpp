/*
 * Holds shared pictures in three nested maps: window, then font, then text with colour.
 * SetWindowCaching decides which windows take part; Store ignores the others and Find returns null
 * for them. Windows serve only as addresses and are never dereferenced, so a window has to be
 * disabled before it is destroyed, or a new one at the same address would inherit its pictures.
 */
#include "UI/Text/TextBitmapCache.h"

#include <cstring>

namespace UI {

bool TextBitmapCache::KeyLess(const TextKey& a, const TextKey& b)
{
  int c = std::strcmp(a.m_sText.c_str(), b.m_sText.c_str());
  if (c != 0)
    return c < 0;
  return a.m_uColor < b.m_uColor;
}

bool TextBitmapCache::FontKeyLess::operator()(const FontKey& a, const FontKey& b) const
{
  // The cheap number decides first; the full description is compared only when the numbers are
  // equal.
  if (a.m_uKey != b.m_uKey)
    return a.m_uKey < b.m_uKey;
  return FontDescription::FullLess(a.m_description, b.m_description);
}

void TextBitmapCache::SetWindowCaching(Window* window, bool enable)
{
  if (enable)
    m_windows.emplace(window, FontMap());
  else
    m_windows.erase(window);
}

bool TextBitmapCache::IsCaching(Window* window) const
{
  return m_windows.count(window) != 0;
}

boost::shared_ptr<DIBits> TextBitmapCache::Find(Window* window, uint32 fontKey, const FontDescription& description,
                                                const String& text, uint32 color) const
{
  auto w = m_windows.find(window);
  if (w == m_windows.end())
    return boost::shared_ptr<DIBits>();
  auto f = w->second.find(FontKey{fontKey, description});
  if (f == w->second.end())
    return boost::shared_ptr<DIBits>();
  auto t = f->second.find(TextKey{text, color});
  if (t == f->second.end())
    return boost::shared_ptr<DIBits>();
  // The caller shares ownership, so the picture outlives the removal of its window while the
  // pointer is held.
  return t->second;
}

void TextBitmapCache::Store(Window* window, uint32 fontKey, const FontDescription& description, const String& text,
                            uint32 color, const boost::shared_ptr<DIBits>& picture)
{
  if (!picture)
    return;
  auto w = m_windows.find(window);
  if (w == m_windows.end())
    return;
  // The index operators create the font and text maps on first use.
  w->second[FontKey{fontKey, description}][TextKey{text, color}] = picture;
}

size_t TextBitmapCache::GetPictureCount(Window* window) const
{
  auto w = m_windows.find(window);
  if (w == m_windows.end())
    return 0;
  size_t count = 0;
  for (const auto& font : w->second)
    count += font.second.size();
  return count;
}

} // namespace UI
