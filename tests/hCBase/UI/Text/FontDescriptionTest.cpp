/*
 * Checks the font description's hash key and the placement of a line box around a point. A second
 * implementation here lays out the description's fields as bytes, runs a CRC over them and shifts
 * the result into the upper half of 32 bits; GetHash must match it. Field order and widths are
 * part of that agreement, so a change on one side alone breaks it. The placement test is a table
 * of sizes, alignments and boxes with expected rectangles.
 */
#include "TextTestSupport.h"

#include "UI/Text/FreeTypeFont.h"

#include <cstring>

namespace {

using UI::FontDescription;
using UI::FreeTypeFont;
using UI::Point;
using UI::Rect;

// CRC-16/ARC, bit by bit.
uint16_t Crc(uint16_t crc, const void* data, size_t length)
{
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; ++i)
  {
    crc ^= bytes[i];
    // The low bit goes first: 0xA001 is the polynomial 0x8005 with its bits reversed, to suit
    // shifting right.
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

uint32_t ExpectedKey(const FontDescription& d)
{
  std::string bytes;
  auto put32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  if (!d.m_sFilePath.IsEmpty())
    bytes += d.m_sFilePath.GetString().c_str();
  // A missing face index is written as all ones, which keeps it apart from index 0.
  put32(d.m_nFaceIndex.IsValid() ? static_cast<uint32_t>(d.m_nFaceIndex.GetValue()) : 0xFFFFFFFFu);
  bytes += d.m_sFontName.c_str();
  uint32_t size;
  std::memcpy(&size, &d.m_fPointSize, 4);
  put32(size);
  put32(d.m_nUseSystemRenderer);
  put32(d.m_nAntialias);
  put32(d.m_nSmoothing);
  for (bool b : {d.m_bAutoHint, d.m_bBold, d.m_bItalic, d.m_bUnderline})
    bytes.push_back(b ? 1 : 0);
  return static_cast<uint32_t>(Crc(0, bytes.data(), bytes.size())) << 16;
}

TEST(FontDescriptionTest, KeyIsTheCrcOfTheRenderingFields)
{
  FontDescription plain;
  FontDescription named;
  named.m_sFontName = String("Arial");
  named.m_fPointSize = 11.5f;
  named.m_nAntialias = 1;
  named.m_nSmoothing = 2;
  named.m_bBold = true;
  FontDescription withFile = named;
  withFile.m_sFilePath = Util::FilePath("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  withFile.m_nFaceIndex = 7;
  withFile.m_bUnderline = true;
  withFile.m_bAutoHint = true;
  withFile.m_nUseSystemRenderer = 1;
  FontDescription italic = named;
  italic.m_bItalic = true;

  for (const FontDescription* d : {&plain, &named, &withFile, &italic})
  {
    EXPECT_EQ(ExpectedKey(*d), d->GetHash());
    EXPECT_EQ(0u, d->GetHash() & 0xFFFF);
  }
  EXPECT_NE(named.GetHash(), italic.GetHash());

  // Without a path or a face index the CRC starts with FF FF FF FF.
  const uint8_t ff[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  // A CRC can be run in pieces: the result for the first four bytes is the start value for the
  // rest. The zeros after the size are three 32-bit settings and four flags.
  uint16_t start = Crc(0, ff, 4);
  uint32_t size;
  std::memcpy(&size, &plain.m_fPointSize, 4);
  uint8_t rest[4 + 12 + 4] = {};
  std::memcpy(rest, &size, 4);
  EXPECT_EQ(static_cast<uint32_t>(Crc(start, rest, sizeof(rest))) << 16, plain.GetHash());
}

TEST(FontDescriptionTest, FallbackNameAndCondensedDoNotEnterTheKey)
{
  FontDescription a;
  a.m_sFontName = String("Arial");
  FontDescription b = a;
  b.m_sFallbackFontName = String("Helvetica");
  b.m_bCondensed = true;
  EXPECT_EQ(a.GetHash(), b.GetHash());
  // FullLess must still tell the pair apart, although their keys are equal.
  EXPECT_TRUE(FontDescription::FullLess(a, b) || FontDescription::FullLess(b, a));
}

TEST(FontDescriptionTest, LineBoxPlacement)
{
  struct Case
  {
    // Alignment 0 starts at the point, 1 centres on it and larger values end just before it: width
    // 40 at x 100 gives 100, 80 or 60. Without a box, centring rounds half an odd width up (5
    // gives -3) but half an odd height down (7 gives -3).
    int width, height, x, y, hAlign, vAlign;
    // A box is relative to the point: in 0 to 99, width 40 centres at (0 + 99 - 40 + 1) / 2 = 30,
    // so x 100 gives 130. A box without height counts as none.
    Rect box;
    Rect expected;
  } cases[] = {
    {40, 15, 100, 50, 0, 0, Rect(), Rect(100, 139, 50, 64)},
    {40, 15, 100, 50, 2, 0, Rect(), Rect(60, 99, 50, 64)},
    {5, 15, 100, 50, 1, 0, Rect(), Rect(97, 101, 50, 64)},
    {40, 15, 100, 50, 7, 9, Rect(), Rect(60, 99, 35, 49)},
    {40, 10, 100, 50, 0, 1, Rect(), Rect(100, 139, 45, 54)},
    {40, 15, 100, 50, 1, 0, Rect(0, 99, 0, 19), Rect(130, 169, 50, 64)},
    {40, 15, 100, 50, 1, 0, Rect(0, 99, 0, -1), Rect(80, 119, 50, 64)},
    {40, 10, 100, 50, 0, 1, Rect(0, 99, 0, 19), Rect(100, 139, 55, 64)},
    // Negative halves round toward zero: (-10 + 9 - 4 + 1) / 2 = -2, (-7 + 2 - 6 + 2) / 2 = -4.
    {4, 6, 0, 0, 1, 1, Rect(-10, 9, -7, 2), Rect(-2, 1, -4, 1)},
    {3, 3, 0, 0, 1, 1, Rect(-10, -4, -9, -5), Rect(-8, -6, -7, -5)},
    {5, 7, 0, 0, 1, 1, Rect(), Rect(-3, 1, -3, 3)},
  };
  for (const Case& c : cases)
  {
    Rect r = FreeTypeFont::AlignLineBox(c.width, c.height, Point(c.x, c.y), c.hAlign, c.vAlign, c.box);
    EXPECT_EQ(c.expected, r) << c.width << "x" << c.height << " h" << c.hAlign << " v" << c.vAlign << " got "
                             << r.ToString().c_str();
  }
}

} // namespace
