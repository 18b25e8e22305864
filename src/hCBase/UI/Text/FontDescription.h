#pragma once

#include "Util/CheckedValue.h"
#include "Util/FilePath.h"
#include "Util/String.h"
#include "Util/Types.h"

namespace UI {

// What a font is made from: the file or family, the size and the rendering switches. A plain value.
struct FontDescription
{
  // The font file to load; empty means the renderer finds the font by name.
  Util::FilePath m_sFilePath;
  // The face inside the file; absent lets the FreeType renderer pick the face itself.
  checked_value<int> m_nFaceIndex;
  // Family or PostScript base name, for example "Arial".
  String m_sFontName = String("");
  // Tried by the file search and the system lookup when the first name fails.
  String m_sFallbackFontName;
  // Points at 72 dots per inch, so points equal pixels.
  float m_fPointSize = 12.0f;
  int m_nUseSystemRenderer = 0;
  // FreeType: non-zero blends grey coverage into the monochrome shape. System renderer: exactly 1 draws
  // antialiased.
  int m_nAntialias = 0;
  // FreeType hinting: 0 monochrome hinting, 1 pure grey coverage, other values a size-dependent blend.
  int m_nSmoothing = 0;
  bool m_bAutoHint = false;
  bool m_bCondensed = false;
  bool m_bBold = false;
  bool m_bItalic = false;
  bool m_bUnderline = false;

  // The font key: a CRC-16 of the fields that decide the rendering in the upper 16 bits, zero below.
  // The fallback name and the condensed switch do not enter it.
  uint32 GetHash() const;

  // A strict order over every field (the file path and the fallback name included), for maps that
  // must tell any two descriptions apart.
  static bool FullLess(const FontDescription& a, const FontDescription& b);
};

} // namespace UI
