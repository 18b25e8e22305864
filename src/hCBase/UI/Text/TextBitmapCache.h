#pragma once

#include "UI/Text/FontDescription.h"
#include "Util/String.h"
#include "Util/Types.h"

#include <boost/shared_ptr.hpp>

#include <map>

namespace UI {

class DIBits;
class Window;

// Rendered pictures of texts, per registered window, font, text and colour: transparent images with
// the text at full opacity, blitted with the alpha of each draw. A window's pictures go as a whole when
// it leaves the cache.
class TextBitmapCache
{
public:
  struct TextKey
  {
    String m_sText;
    uint32 m_uColor = 0;
  };
  // Texts by byte order, then colours.
  static bool KeyLess(const TextKey& a, const TextKey& b);

  // Fonts are told apart by their whole description: different descriptions may share a font key.
  struct FontKey
  {
    uint32 m_uKey = 0;
    FontDescription m_description;
  };

  // Enable gives the window an empty map when it has none; disable drops the window and its pictures.
  void SetWindowCaching(Window* window, bool enable);
  bool IsCaching(Window* window) const;

  boost::shared_ptr<DIBits> Find(Window* window, uint32 fontKey, const FontDescription& description,
                                 const String& text, uint32 color) const;
  // Nothing for a null picture or a window that is not registered; replaces any picture of that key.
  void Store(Window* window, uint32 fontKey, const FontDescription& description, const String& text,
             uint32 color, const boost::shared_ptr<DIBits>& picture);

  size_t GetPictureCount(Window* window) const;

private:
  struct TextKeyLess
  {
    bool operator()(const TextKey& a, const TextKey& b) const { return KeyLess(a, b); }
  };
  struct FontKeyLess
  {
    bool operator()(const FontKey& a, const FontKey& b) const;
  };
  typedef std::map<TextKey, boost::shared_ptr<DIBits>, TextKeyLess> TextMap;
  typedef std::map<FontKey, TextMap, FontKeyLess> FontMap;

  std::map<Window*, FontMap> m_windows;
};

} // namespace UI
