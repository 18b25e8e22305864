#pragma once

// A plain scalar reference of the text formulas, straight over FreeType's own glyphs: what the
// renderer's metrics, widths and pixels must come to. It shares no code with the renderer.

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

namespace hc::test {

class ReferenceFace
{
public:
  // The face of the file at the size; flags as the renderer chooses them for (smoothing, autohint).
  ReferenceFace(const std::string& path, float pointSize, int smoothing, int antialias);
  ~ReferenceFace();
  ReferenceFace(const ReferenceFace&) = delete;
  ReferenceFace& operator=(const ReferenceFace&) = delete;

  int Ascent() const;
  int Descent() const;
  int LineHeight() const { return Ascent() + Descent() + 1; }
  float BlendFactor() const { return m_blend; }

  // Width of the text (code points the face has; others are skipped).
  int Width(const std::u32string& text) const;

  // Draws text with its line box at (left, top) into pixels (stride in pixels, clip inclusive,
  // surface size) by the formulas, coverage combined per pixel before one blend.
  void Render(const std::u32string& text, int left, int top, uint32_t rgb, uint8_t alpha, int clipLeft, int clipTop,
              int clipRight, int clipBottom, int surfaceWidth, int surfaceHeight, int stride, uint32_t* pixels,
              bool underline) const;

  FT_Face Face() const { return m_face; }

private:
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
  int32_t m_flags = 0;
  float m_blend = 0.0f;
};

// The blend of a colour with opacity a over a straight-alpha destination, as the formulas give it.
uint32_t ReferenceBlend(uint32_t dest, uint32_t rgb, int a);

} // namespace hc::test
