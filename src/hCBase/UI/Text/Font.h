#pragma once

#include "UI/Text/FontDescription.h"
#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/String.h"
#include "Util/Types.h"

class NSFont;
typedef struct _PangoAttrList PangoAttrList;

namespace UI {

class Canvas;
class FreeTypeFont;

namespace Native {
class DIBSection;
}

// A font of the canvas: measures and draws one line of text through the FreeType renderer or, when
// that is forced, asked for or cannot open the font, through the system renderer (Pango on cairo).
// Held by shared pointers in the canvas's font slots.
class Font
{
public:
  // Never fails: without a FreeType face the system renderer takes over.
  Font(Canvas* canvas, const FontDescription& description);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Width in pixels of one line of text, through the canvas's width cache when it has one.
  int GetStringWidth(const String& text);
  // The same width without the cache.
  int MeasureString(const String& text);
  // True when the FreeType renderer finds a glyph for no character of the text, in its own face or the
  // canvas's fallback faces: it leaves such a text out of every line it measures and draws. The system
  // renderer shows a box for a missing character and answers false.
  bool HasNoGlyphs(const String& text);

  // Draws one line placed by the line box rule (FreeTypeFont::AlignLineBox). rgb is 0xAARRGGBB; the
  // transparency comes from alpha. Returns the line box covered, or the empty rectangle when nothing
  // was drawn, when the line came from the text bitmap cache, and always for the system renderer.
  Rect DrawString(const Point& anchor, const String& text, uint32 rgb, uint8 alpha, const Rect& clip,
                  Native::DIBSection& surface, int hAlign, int vAlign, const Rect& box);

  // The native font: the FreeType renderer's when there is one, else the system renderer's. The font
  // keeps its reference.
  NSFont* GetNSFont() const;

  // The line height (what other code calls the font's height).
  int GetHeight() const { return m_nLineHeight; }
  const FontDescription& GetDescription() const { return m_description; }
  bool UsesFreeType() const { return m_pFreeTypeFont != nullptr; }
  FreeTypeFont* GetFreeTypeFont() const { return m_pFreeTypeFont; }

  Canvas* m_pCanvas;
  FontDescription m_description;
  int m_nAscent = 1;
  int m_nDescent = 1;
  int m_nLineHeight = 1;
  FreeTypeFont* m_pFreeTypeFont = nullptr;

  // The system renderer: the native font, the text attributes (underline, last colour) and the set of
  // characters that are never antialiased on their own.
  NSFont* m_pNSFont = nullptr;
  PangoAttrList* m_pAttributes = nullptr;
  const char* m_pNoAntialiasChars = nullptr;

private:
  // The system font's ascender in pixels: the baseline lies this far below the line box's top.
  double m_fNativeAscender = 0.0;
  // The colour the attributes hold, so that an unchanged colour is not stored again.
  bool m_bNativeColorSet = false;
  uint32 m_uNativeColor = 0;
  uint8 m_uNativeAlpha = 0;

  void InitNativeRenderer();
  int MeasureNative(const String& text);
  Rect DrawNative(const Point& anchor, const String& text, uint32 rgb, uint8 alpha, const Rect& clip,
                  Native::DIBSection& surface, int hAlign, int vAlign, const Rect& box);
  void ReleaseNative();
  bool IsNativeAntialiased(const String& text) const;
  String Filter(const String& text) const;
};

} // namespace UI
