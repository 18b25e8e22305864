#pragma once

#include "UI/Text/FontDescription.h"
#include "Util/LockOnAccessInstance.h"
#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/String.h"
#include "Util/Types.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

class NSFont;
struct FT_FaceRec_;
struct FT_GlyphRec_;
struct FT_GlyphSlotRec_;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_GlyphRec_* FT_Glyph;
typedef struct FT_GlyphSlotRec_* FT_GlyphSlot;

namespace UI {

class Canvas;
struct Size;

namespace Native {
class DIBSection;
}

// The renderer that rasterises glyphs itself with FreeType: finds the font file, opens and sizes one
// face, maps text to glyphs (borrowing from the canvas's fallback fonts), keeps the glyphs of digits and
// a few signs, measures and draws lines.
class FreeTypeFont
{
public:
  // A glyph copied out of the glyph slot with the slot's advance (26.6).
  class freetype_glyph
  {
  public:
    freetype_glyph(FT_Glyph glyph, long advanceX, long advanceY);
    virtual ~freetype_glyph();
    freetype_glyph(const freetype_glyph&) = delete;
    freetype_glyph& operator=(const freetype_glyph&) = delete;

    FT_Glyph m_glyph;
    long m_advanceX;
    long m_advanceY;
  };
  typedef boost::shared_ptr<freetype_glyph> GlyphPtr;

  // One UTF-16 code unit of a text: its glyph index (0 when no face has it) and the renderer whose face
  // holds it (the own renderer for index 0).
  struct MappedGlyph
  {
    uint32 m_uGlyphIndex = 0;
    FreeTypeFont* m_pFont = nullptr;
  };
  typedef std::vector<MappedGlyph> GlyphList;

  // One coverage bitmap of a glyph as FreeType rendered it: rows top-down, pitch bytes each.
  struct GlyphBitmap
  {
    bool m_bRendered = false;
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nWidth = 0;
    int m_nRows = 0;
    int m_nPitch = 0;
    std::vector<uint8> m_bytes;
  };

  // A glyph of the own face as measuring and drawing use it: the advance (26.6) and the pixel ink box
  // read when it is loaded with the font's flags, then its grey and monochrome bitmaps once drawn.
  // Kept for the font's life, so a text that repeats a glyph, or is measured before it is drawn, loads
  // and renders that glyph once.
  struct KnownGlyph
  {
    bool m_bMeasured = false;
    long m_advanceX = 0;
    long m_advanceY = 0;
    bool m_bHasBox = false;
    int m_nXMin = 0;
    int m_nXMax = 0;
    GlyphBitmap m_grey;
    GlyphBitmap m_mono;
  };
  // Beyond this many known glyphs a font keeps no more (a text of thousands of different glyphs loads
  // the rest each time, as every glyph was before).
  static const size_t kMaxKnownGlyphs = 1024;

  // Opens the face; the caller checks m_bFaceReady and discards the renderer when it is false.
  FreeTypeFont(Canvas* canvas, const FontDescription& description);
  ~FreeTypeFont();
  FreeTypeFont(const FreeTypeFont&) = delete;
  FreeTypeFont& operator=(const FreeTypeFont&) = delete;

  // "<name><style suffix>.ttf" in the first font folder that has it; empty when none does.
  static Util::FilePath FindFontFile(const String& name, bool bold, bool italic);

  // Fills glyphs with one element per UTF-16 unit up to the terminating zero.
  void MapGlyphs(const uint16* text, GlyphList& glyphs);
  // The cached glyph of the own face, else a freshly loaded one; null when it cannot be loaded.
  GlyphPtr GetGlyph(FT_Face face, uint32 glyphIndex);
  // Loads one glyph of the own face into the cache unless it is there.
  void PrecacheGlyphs(FT_Face face, uint32 glyphIndex, int32 loadFlags);
  // Maps the text when glyphs is empty, then measures it: 0 for an empty text, 1 for one that cannot
  // be converted to UTF-16.
  int GetStringWidth(const String& text, GlyphList& glyphs);
  // From the left ink edge of the first measured glyph to the right ink edge of the last one.
  int MeasureGlyphs(const uint16* text, const GlyphList& glyphs);

  // Draws one line: from the text bitmap cache when the window being painted caches its texts,
  // else straight into the surface.
  Rect DrawString(const Point& anchor, const String& text, uint32 rgb, uint8 alpha, const Rect& clip,
                  Native::DIBSection& surface, int hAlign, int vAlign, const Rect& box);
  // The rasteriser: draws into any block of pixels; the line box, or the empty rectangle when nothing
  // was drawn.
  Rect RenderString(const Point& anchor, const String& text, uint32 rgb, uint8 alpha, const Rect& clip,
                    const Size& surfaceSize, int stride, uint32* pixels, int hAlign, int vAlign, const Rect& box,
                    GlyphList& glyphs);

  // Places a line of width x height at the anchor: hAlign/vAlign 0 start, 1 centre, 2 (or any other)
  // end; with a non-empty box (relative to the anchor) centring centres in the box.
  static Rect AlignLineBox(int width, int height, const Point& anchor, int hAlign, int vAlign, const Rect& box);

  // Opens face 0 of the file; in a collection with a PostScript name, the face of that name instead
  // (null when none has it, or when the file holds more than 100 faces).
  static FT_Face OpenFaceByPostScriptName(const Util::FilePath& path, const String& postScriptName);

  // The face handle, read under the "FreeType Critical Section".
  FT_Face GetFace();
  const FontDescription& GetDescription() const { return *m_pDescription; }
  uint32 GetFontKey() const { return m_uFontKey; }
  float GetBlendFactor() const { return m_fBlendFactor; }
  int32 GetLoadFlags() const { return m_uLoadFlags; }
  size_t GetCachedGlyphCount() const { return m_pGlyphCache->size(); }
  size_t GetKnownGlyphCount() const { return m_pKnownGlyphs->size(); }

  Canvas* m_pCanvas;
  std::unique_ptr<FontDescription> m_pDescription;
  uint32 m_uFontKey;
  bool m_bFaceReady = false;
  int m_nAscent = 1;
  int m_nDescent = 1;
  int m_nLineHeight = 1;
  NSFont* m_pNSFont = nullptr;
  Atomic::LockOnAccessInstance<FT_Face> m_face;
  int32 m_uLoadFlags = 0;
  float m_fBlendFactor = 0.0f;
  bool m_bHasKerning = false;
  std::unique_ptr<std::map<uint32, GlyphPtr>> m_pGlyphCache;
  std::unique_ptr<std::map<uint32, KnownGlyph>> m_pKnownGlyphs;
  // The own face's glyph of each ASCII unit once looked up (-1: not yet): lists of texts map the same
  // few characters over and over.
  std::array<std::atomic<int32>, 128> m_asciiGlyphs;

private:
  bool OpenFace(const Util::FilePath& path, const String& postScriptName);
  bool SizeFace();
  long GetKerningX(FT_Face face, uint32 left, uint32 right) const;
  // The record of a glyph of the own face, made empty on first use; spare (the caller's, for one use)
  // once the font knows kMaxKnownGlyphs glyphs.
  KnownGlyph& FindKnownGlyph(uint32 glyphIndex, KnownGlyph& spare);
  // Loads the glyph of the face with the font's load flags for its advance and ink box, unless the
  // record has them; false on a FreeType error.
  bool MeasureKnownGlyph(FT_Face face, uint32 glyphIndex, KnownGlyph& glyph);
  // Renders the record's grey or monochrome bitmap (and reads the advance and box on the way) unless it
  // has it; false on a FreeType error.
  bool RenderKnownGlyph(FT_Face face, uint32 glyphIndex, KnownGlyph& glyph, bool grey);
  // The advance and pixel ink box of the glyph just loaded into the slot.
  static void ReadGlyphBox(FT_GlyphSlot slot, KnownGlyph& glyph);
};

// The system's font for a description (the named font, the fallback name, else the system font of the
// size), with its reference for the caller; a given font file is registered first. Null only when the
// system has no font at all.
NSFont* CreateNSFont(const FontDescription& description);
// The font file behind a native font and its PostScript name; empty when the file does not exist.
Util::FilePath CopyFontFileFromCoreText(NSFont* font, String& postScriptName);

} // namespace UI
