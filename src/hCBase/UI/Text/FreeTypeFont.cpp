/*
 * Turns a font description into an open, sized FreeType face and answers questions about text set
 * in it. Construction finds a font file, opens and sizes the face, derives load flags and blend
 * factor, then preloads the read-out glyphs. Text is first mapped to one glyph index per UTF-16
 * unit, with fallback renderers filling gaps, and that list then feeds measuring and drawing.
 * Metrics and bitmaps are gathered in per-glyph records that both share, so loading happens on
 * demand. Opening and closing faces goes through one process-wide critical section, because the
 * faces hang off a single FreeType library object.
 */
#include "UI/Text/FreeTypeFont.h"

#include "Platform/FontLookup.h"
#include "UI/Canvas.h"
#include "UI/Text/FTLibraryWrapper.h"
#include "UI/Text/FontFile.h"
#include "UI/Text/Font.h"
#include "Util/CriticalSection.h"
#include "Util/File.h"
#include "Util/FolderPath.h"
#include "Util/Path.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdlib>
#include <optional>

namespace UI {
namespace {

// Digits and the signs of value read-outs: their glyphs stay loaded for the font's life.
const char kPrecacheText[] = "1234567890-+:k";
// Applies only to a search by PostScript name: a collection of 100 faces is still searched, one of
// 101 is refused.
const int kMaxFacesToSearch = 100;

// Every face of a file reads one shared mapping of it: fonts of several sizes or a collection's faces
// neither open the file again nor keep copies of its pages.
FT_Face OpenFaceAt(const Util::FilePath& path, long index)
{
  Atomic::CriticalSection::Locker lock(FTLibraryWrapper::GetCriticalSection());
  return FontFile::OpenFace(FTLibraryWrapper::Instance()->m_library, path.GetStoredString().c_str(), index);
}

// Takes null, so a font that never got a face can be destroyed through the same path.
void CloseFace(FT_Face face)
{
  if (face == nullptr)
    return;
  Atomic::CriticalSection::Locker lock(FTLibraryWrapper::GetCriticalSection());
  FT_Done_Face(face);
}

// Both sides of a name comparison pass through here, so letter case cannot make a match fail.
String NormalizedName(const String& name)
{
  return name.Simplified().ToLower();
}

// Gives the weight between the monochrome shape and the grey coverage: RenderString skips the grey
// bitmaps at 0 and the monochrome ones at 1. Antialiasing switched off wins over a smoothing of 1.
// Otherwise the size decides, the first limit above it counting: 12.5 points is not below 12 but
// is below 13, so it gets 0.7.
float BlendFactorFor(const FontDescription& description)
{
  if (description.m_nAntialias == 0)
    return 0.0f;
  if (description.m_nSmoothing == 1)
    return 1.0f;
  float size = description.m_fPointSize;
  if (size < 11.0f)
    return 0.6f;
  if (size < 12.0f)
    return 0.65f;
  if (size < 13.0f)
    return 0.7f;
  if (size < 14.0f)
    return 0.75f;
  if (size < 15.0f)
    return 0.8f;
  if (size < 16.0f)
    return 0.85f;
  return 0.9f;
}

} // namespace

FreeTypeFont::freetype_glyph::freetype_glyph(FT_Glyph glyph, long advanceX, long advanceY)
  : m_glyph(glyph)
  , m_advanceX(advanceX)
  , m_advanceY(advanceY)
{
}

FreeTypeFont::freetype_glyph::~freetype_glyph()
{
  if (m_glyph != nullptr)
    FT_Done_Glyph(m_glyph);
}

FreeTypeFont::FreeTypeFont(Canvas* canvas, const FontDescription& description)
  : m_pCanvas(canvas)
  , m_pDescription(new FontDescription(description))
  , m_uFontKey(description.GetHash())
  , m_face(nullptr, &FTLibraryWrapper::GetCriticalSection())
  , m_pGlyphCache(new std::map<uint32, GlyphPtr>)
  , m_pKnownGlyphs(new std::map<uint32, KnownGlyph>)
{
  // Zero cannot mark an empty slot, since it is a real answer: the face has no such glyph.
  for (std::atomic<int32>& glyph : m_asciiGlyphs)
    glyph.store(-1, std::memory_order_relaxed);
  m_pNSFont = CreateNSFont(description);
  if (m_pNSFont == nullptr)
    return;

  // With a file given by the description the PostScript name stays empty, so the face index, or
  // else face 0, decides which face is opened.
  Util::FilePath path = m_pDescription->m_sFilePath;
  String postScriptName("");
  if (path.IsEmpty())
  {
    path = CopyFontFileFromCoreText(m_pNSFont, postScriptName);
    if (path.IsEmpty())
      path = FindFontFile(description.m_sFontName, description.m_bBold, description.m_bItalic);
    if (path.IsEmpty() && !description.m_sFallbackFontName.IsEmpty())
      path = FindFontFile(description.m_sFallbackFontName, description.m_bBold, description.m_bItalic);
    if (path.IsEmpty())
      return;
    // The font key was hashed from the caller's description, so filling in the found path here
    // does not change it.
    m_pDescription->m_sFilePath = path;
  }
  // SizeFace dereferences the face, so it may run only after OpenFace has succeeded. Any early
  // return leaves m_bFaceReady false.
  if (!OpenFace(path, postScriptName) || !SizeFace())
    return;

  // The flags must be final before the preloading below, as glyphs are stored in the form these
  // flags give them.
  m_uLoadFlags = description.m_nSmoothing == 0 ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : 0;
  if (description.m_bAutoHint)
    m_uLoadFlags |= FT_LOAD_FORCE_AUTOHINT;
  m_fBlendFactor = BlendFactorFor(description);
  {
    Atomic::CriticalSection::Locker lock(FTLibraryWrapper::GetCriticalSection());
    m_bHasKerning = FT_HAS_KERNING(*m_face);
  }
  // Set ahead of the preloading: a digit that fails to load is just not cached and does not make
  // the font unusable.
  m_bFaceReady = true;

  String::UnicodeArray units = String(kPrecacheText).Unicode();
  GlyphList glyphs;
  MapGlyphs(units.get(), glyphs);
  FT_Face face = GetFace();
  // A glyph borrowed from a fallback is left out, because its index counts in another face and the
  // cache is keyed by index alone.
  for (const MappedGlyph& glyph : glyphs)
    if (glyph.m_uGlyphIndex != 0 && glyph.m_pFont == this)
      PrecacheGlyphs(face, glyph.m_uGlyphIndex, m_uLoadFlags);
}

FreeTypeFont::~FreeTypeFont()
{
  // Glyphs go first and outside the lock; then the face, if one is open.
  m_pGlyphCache.reset();
  m_pKnownGlyphs.reset();
  CloseFace(GetFace());
  *(*m_face) = nullptr;
  if (m_pNSFont != nullptr)
    m_pNSFont->Release();
}

FT_Face FreeTypeFont::GetFace()
{
  return *m_face;
}

FT_Face FreeTypeFont::OpenFaceByPostScriptName(const Util::FilePath& path, const String& postScriptName)
{
  FT_Face face = OpenFaceAt(path, 0);
  if (face == nullptr)
    return nullptr;
  // Face 0 doubles as the probe for the number of faces. A file with a single face is accepted
  // whatever its name.
  long faceCount = face->num_faces;
  if (faceCount < 2 || postScriptName.IsEmpty())
    return face;
  if (faceCount > kMaxFacesToSearch)
  {
    CloseFace(face);
    return nullptr;
  }
  String wanted = NormalizedName(postScriptName);
  for (long index = 0; index < faceCount; ++index)
  {
    // Index 0 is the probe face, still open from above.
    if (index > 0)
      face = OpenFaceAt(path, index);
    if (face == nullptr)
      continue;
    String name;
    {
      // The returned name is memory of the face, so it is copied into a String before the face can
      // be closed. The block ends the lock before CloseFace takes the same section.
      Atomic::CriticalSection::Locker lock(FTLibraryWrapper::GetCriticalSection());
      name = String(FT_Get_Postscript_Name(face));
    }
    if (NormalizedName(name) == wanted)
      return face;
    // A closed face is forgotten at once, so nothing closes it again.
    CloseFace(face);
    face = nullptr;
  }
  return nullptr;
}

bool FreeTypeFont::OpenFace(const Util::FilePath& path, const String& postScriptName)
{
  FT_Face face = nullptr;
  // An explicit face index takes precedence over the PostScript name.
  if (m_pDescription->m_nFaceIndex.IsValid())
    face = OpenFaceAt(path, m_pDescription->m_nFaceIndex.GetValue());
  else
    face = OpenFaceByPostScriptName(path, postScriptName);
  *(*m_face) = face;
  return face != nullptr;
}

bool FreeTypeFont::SizeFace()
{
  Atomic::CriticalSection::Locker lock(FTLibraryWrapper::GetCriticalSection());
  FT_Face face = *m_face;
  // Sizes are 26.6 fixed point, and at 72 dpi a point is a pixel: 12.5 points become 800, or 12.5
  // pixels. The zero width passed below means "same as the height".
  FT_F26Dot6 height = static_cast<FT_F26Dot6>(std::lround(static_cast<double>(m_pDescription->m_fPointSize) * 64.0));
  if (FT_Set_Char_Size(face, 0, height, 72, 72) != 0)
    return false;
  const FT_Size_Metrics& metrics = face->size->metrics;
  // Both extents round up to whole pixels, and the negative descender becomes a positive descent.
  // An ascender of 650 gives 713 / 64 = 11, a descender of -150 gives 213 / 64 = 3, and the line
  // height is then 11 + 3 + 1 = 15.
  m_nAscent = static_cast<int>((metrics.ascender + 63) / 64);
  m_nDescent = static_cast<int>((63 - metrics.descender) / 64);
  m_nLineHeight = m_nAscent + m_nDescent + 1;
  return true;
}

Util::FilePath FreeTypeFont::FindFontFile(const String& name, bool bold, bool italic)
{
  static const char* const suffixes[] = {"", " Bold", " Italic", " Bold Italic"};
  // The table order follows the sum: bold adds 1 and italic adds 2, so both together pick entry 3.
  String fileName = name + suffixes[(bold ? 1 : 0) + (italic ? 2 : 0)] + ".ttf";
  for (const Util::FolderPath& folder : Util::Path::GetFontFolders())
  {
    Util::FilePath path = folder.GetFilePath(fileName);
    if (Util::File::Exists(path))
      return path;
  }
  return Util::FilePath();
}

// Element i always belongs to text[i]. Units without a glyph keep their place with index 0, which
// measuring and drawing rely on when they walk the list.
void FreeTypeFont::MapGlyphs(const uint16* text, GlyphList& glyphs)
{
  glyphs.clear();
  if (text == nullptr)
    return;
  glyphs.reserve(String::UnicodeLength(text));
  for (const uint16* unit = text; *unit != 0; ++unit)
  {
    MappedGlyph mapped;
    mapped.m_pFont = this;
    // Relaxed order is enough: each slot stands alone, and threads that race on it look up the
    // same value. A remembered 0 also counts as known, which saves the lookup but still leads to
    // the fallbacks.
    const int32 known = *unit < m_asciiGlyphs.size() ? m_asciiGlyphs[*unit].load(std::memory_order_relaxed) : -1;
    if (known >= 0)
    {
      mapped.m_uGlyphIndex = static_cast<uint32>(known);
    }
    else
    {
      Atomic::CriticalSection::Locker lock(FTLibraryWrapper::GetCriticalSection());
      FT_Face face = *m_face;
      if (face != nullptr)
      {
        mapped.m_uGlyphIndex = FT_Get_Char_Index(face, *unit);
        if (*unit < m_asciiGlyphs.size())
          m_asciiGlyphs[*unit].store(static_cast<int32>(mapped.m_uGlyphIndex), std::memory_order_relaxed);
      }
    }
    // Ends at the first fallback that has the unit, since the index is then no longer 0.
    for (unsigned int i = 0; mapped.m_uGlyphIndex == 0 && m_pCanvas != nullptr && i < 3; ++i)
    {
      Font* fallback = m_pCanvas->GetFallbackFont(i);
      FreeTypeFont* renderer = fallback != nullptr ? fallback->m_pFreeTypeFont : nullptr;
      if (renderer == nullptr)
        continue;
      FT_Face face = renderer->GetFace();
      if (face == nullptr)
        continue;
      uint32 index = FT_Get_Char_Index(face, *unit);
      if (index != 0)
      {
        mapped.m_uGlyphIndex = index;
        mapped.m_pFont = renderer;
      }
    }
    glyphs.push_back(mapped);
  }
}

FreeTypeFont::GlyphPtr FreeTypeFont::GetGlyph(FT_Face face, uint32 glyphIndex)
{
  if (face == nullptr)
    return GlyphPtr();
  // Only the own face may use the cache, because the same index means a different glyph in another
  // face. A glyph loaded below is returned without being added.
  if (face == GetFace())
  {
    auto cached = m_pGlyphCache->find(glyphIndex);
    if (cached != m_pGlyphCache->end())
      return cached->second;
  }
  if (FT_Load_Glyph(face, glyphIndex, m_uLoadFlags) != 0)
    return GlyphPtr();
  // The slot is overwritten by the next load on this face, so the glyph is copied out of it.
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(face->glyph, &glyph) != 0)
    return GlyphPtr();
  return boost::make_shared<freetype_glyph>(glyph, face->glyph->advance.x, face->glyph->advance.y);
}

void FreeTypeFont::PrecacheGlyphs(FT_Face face, uint32 glyphIndex, int32 loadFlags)
{
  if (face == nullptr || m_pGlyphCache->count(glyphIndex) != 0)
    return;
  if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0)
    return;
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(face->glyph, &glyph) != 0)
    return;
  (*m_pGlyphCache)[glyphIndex] = boost::make_shared<freetype_glyph>(glyph, face->glyph->advance.x,
                                                                    face->glyph->advance.y);
}

// Must run before FT_Render_Glyph, which replaces the slot's outline with a bitmap. If the box
// cannot be read the record still counts as measured, with m_bHasBox false, and adds nothing to a
// width.
void FreeTypeFont::ReadGlyphBox(FT_GlyphSlot slot, KnownGlyph& glyph)
{
  glyph.m_bMeasured = true;
  glyph.m_advanceX = slot->advance.x;
  glyph.m_advanceY = slot->advance.y;
  FT_BBox box;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
  {
    // What FT_Glyph_Get_CBox gives for a copy of the outline, without the copy.
    FT_Outline_Get_CBox(&slot->outline, &box);
    // Rounds outwards to whole pixels: an xMin of -10 goes down to -64, pixel -1, and an xMax of
    // 70 goes up to 128, pixel 2.
    box.xMin = (box.xMin & ~static_cast<FT_Pos>(63)) >> 6;
    box.xMax = ((box.xMax + 63) & ~static_cast<FT_Pos>(63)) >> 6;
  }
  else
  {
    FT_Glyph copy = nullptr;
    if (FT_Get_Glyph(slot, &copy) != 0)
      return;
    FT_Glyph_Get_CBox(copy, FT_GLYPH_BBOX_PIXELS, &box);
    FT_Done_Glyph(copy);
  }
  glyph.m_bHasBox = true;
  glyph.m_nXMin = static_cast<int>(box.xMin);
  glyph.m_nXMax = static_cast<int>(box.xMax);
}

FreeTypeFont::KnownGlyph& FreeTypeFont::FindKnownGlyph(uint32 glyphIndex, KnownGlyph& spare)
{
  auto known = m_pKnownGlyphs->find(glyphIndex);
  if (known != m_pKnownGlyphs->end())
    return known->second;
  // Glyphs already known are still found when the map is full; only new ones go to the caller's
  // spare record.
  if (m_pKnownGlyphs->size() >= kMaxKnownGlyphs)
    return spare;
  // Inserting into a std::map leaves references to other records valid, so a line being drawn can
  // hold pointers to several of them.
  return (*m_pKnownGlyphs)[glyphIndex];
}

bool FreeTypeFont::MeasureKnownGlyph(FT_Face face, uint32 glyphIndex, KnownGlyph& glyph)
{
  if (glyph.m_bMeasured)
    return true;
  if (face == nullptr || FT_Load_Glyph(face, glyphIndex, m_uLoadFlags) != 0)
    return false;
  ReadGlyphBox(face->glyph, glyph);
  return true;
}

bool FreeTypeFont::RenderKnownGlyph(FT_Face face, uint32 glyphIndex, KnownGlyph& glyph, bool grey)
{
  GlyphBitmap& image = grey ? glyph.m_grey : glyph.m_mono;
  if (image.m_bRendered)
    return true;
  // Each coverage kind needs its own load, as rendering the other kind has used up the slot's
  // outline.
  if (face == nullptr || FT_Load_Glyph(face, glyphIndex, m_uLoadFlags) != 0)
    return false;
  if (!glyph.m_bMeasured)
    ReadGlyphBox(face->glyph, glyph);
  if (FT_Render_Glyph(face->glyph, grey ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
    return false;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  image.m_nLeft = face->glyph->bitmap_left;
  image.m_nTop = face->glyph->bitmap_top;
  image.m_nWidth = static_cast<int>(bitmap.width);
  image.m_nRows = static_cast<int>(bitmap.rows);
  image.m_nPitch = std::abs(bitmap.pitch);
  image.m_bytes.clear();
  image.m_bytes.reserve(static_cast<size_t>(image.m_nPitch) * static_cast<size_t>(image.m_nRows));
  for (int r = 0; r < image.m_nRows; ++r)
  {
    // A negative pitch means the bottom row comes first in memory. With 3 rows and a pitch of -4,
    // row 0 is read from offset 8, so the copy always runs top-down.
    const uint8* row = bitmap.pitch >= 0 ? bitmap.buffer + static_cast<long>(r) * bitmap.pitch
                                         : bitmap.buffer + static_cast<long>(image.m_nRows - 1 - r) * -bitmap.pitch;
    image.m_bytes.insert(image.m_bytes.end(), row, row + image.m_nPitch);
  }
  // Set last, so a failed load or render is tried again on the next call.
  image.m_bRendered = true;
  return true;
}

int FreeTypeFont::GetStringWidth(const String& text, GlyphList& glyphs)
{
  if (text.IsEmpty())
    return 0;
  String::UnicodeArray units = text.Unicode(String::kEncodingUTF8);
  if (!units)
    return 1;
  // A list that is already filled must come from this same text. The list is left filled, so
  // DrawString can hand it on to RenderString without mapping again.
  if (glyphs.empty())
    MapGlyphs(units.get(), glyphs);
  return MeasureGlyphs(units.get(), glyphs);
}

long FreeTypeFont::GetKerningX(FT_Face face, uint32 left, uint32 right) const
{
  // Both indices must belong to this face. The result is in 26.6 units, and a FreeType error
  // counts as no kerning.
  FT_Vector delta = {0, 0};
  if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0)
    return 0;
  return delta.x;
}

int FreeTypeFont::MeasureGlyphs(const uint16* text, const GlyphList& glyphs)
{
  // Runs from the first glyph measured to the last one: units that no face has add nothing, wherever
  // they stand in the text.
  int width = 0;
  long previousAdvance = 0;
  uint32 previousIndex = 0;
  FreeTypeFont* previousFont = nullptr;
  bool measuredAny = false;
  int lastXMax = 0;
  FT_Face ownFace = GetFace();
  for (size_t i = 0; i < glyphs.size() && text != nullptr && text[i] != 0; ++i)
  {
    const MappedGlyph& mapped = glyphs[i];
    // The previous glyph is kept across a skipped unit, so its neighbours are still kerned against
    // each other.
    if (mapped.m_uGlyphIndex == 0)
      continue;
    FT_Face face = mapped.m_pFont == this ? ownFace : mapped.m_pFont->GetFace();
    long kerning = 0;
    // Kerning pairs exist only within one face, so a change of renderer gets none.
    if (m_bHasKerning && previousFont == mapped.m_pFont && previousIndex != 0)
      kerning = GetKerningX(face, previousIndex, mapped.m_uGlyphIndex);
    // The own face's glyphs are known after their first load; a fallback face's are loaded each time.
    // The spare record is made only when needed: measuring long lists of texts is dominated by it.
    std::optional<KnownGlyph> spare;
    auto known = mapped.m_pFont == this ? m_pKnownGlyphs->find(mapped.m_uGlyphIndex) : m_pKnownGlyphs->end();
    KnownGlyph& glyph = known != m_pKnownGlyphs->end() ? known->second
                        : mapped.m_pFont == this  ? FindKnownGlyph(mapped.m_uGlyphIndex, spare.emplace())
                                                  : spare.emplace();
    // Adding 32 before the shift rounds to the nearest pixel, as LineWidth and the pen in
    // RenderString do, so measured and drawn widths agree. With a first xMin of 1, an advance of
    // 640, a kerning of -20 and a last xMax of 9, the width goes -1, then -1 + (652 >> 6) = 9,
    // then 9 + 9 = 18.
    if (MeasureKnownGlyph(face, mapped.m_uGlyphIndex, glyph) && glyph.m_bHasBox)
    {
      if (!measuredAny)
        width -= glyph.m_nXMin;
      else
        width += static_cast<int>((previousAdvance + kerning + 32) >> 6);
      measuredAny = true;
      lastXMax = glyph.m_nXMax;
      previousAdvance = glyph.m_advanceX;
    }
    previousIndex = mapped.m_uGlyphIndex;
    previousFont = mapped.m_pFont;
  }
  return measuredAny ? width + lastXMax : 0;
}

Rect FreeTypeFont::AlignLineBox(int width, int height, const Point& anchor, int hAlign, int vAlign, const Rect& box)
{
  int dx = 0;
  if (hAlign == 1)
    dx = -((width + 1) / 2);
  else if (hAlign != 0)
    dx = -width;
  int dy = 0;
  if (vAlign == 1)
    dy = -(height / 2);
  else if (vAlign != 0)
    dy = -height;
  // The box affects centred axes only; start and end alignment stay relative to the anchor.
  if (!box.IsEmpty())
  {
    // For a box from 0 to 99 and a width of 20 this gives 40, so the line covers 40 to 59 with 40
    // pixels free on either side.
    if (hAlign == 1)
      dx = (box.left + box.right - width + 1) / 2;
    // An odd remainder goes above the line: rows 0 to 29 with a height of 15 give 8, leaving 8
    // rows above and 7 below.
    if (vAlign == 1)
      dy = (box.top + box.bottom - height + 2) / 2;
  }
  Rect line;
  line.left = anchor.x + dx;
  line.right = line.left + width - 1;
  line.top = anchor.y + dy;
  line.bottom = line.top + height - 1;
  return line;
}

} // namespace UI
