/*
 * Gives a font description a short key and a full order. The key runs a CRC-16 over the fields in
 * a fixed sequence, so changing that sequence changes every key. With 16 bits, different
 * descriptions can share a key; the order compares every field and keeps them apart.
 */
#include "UI/Text/FontDescription.h"

#include "Util/Crc16.h"

#include <cstring>
#include <tuple>

namespace UI {
namespace {

void FeedUInt32(uint16_t& crc, uint32 value)
{
  // Splitting by shifts, lowest byte first, gives the same CRC on any byte order: 0x01020304 is
  // fed as 04 03 02 01.
  const uint8 bytes[4] = {static_cast<uint8>(value), static_cast<uint8>(value >> 8), static_cast<uint8>(value >> 16),
                          static_cast<uint8>(value >> 24)};
  Util::Crc16::Update(crc, bytes, 4);
}

void FeedText(uint16_t& crc, const String& text)
{
  if (!text.IsEmpty())
    Util::Crc16::Update(crc, text.c_str(), static_cast<int>(std::strlen(text.c_str())));
}

int CompareText(const String& a, const String& b)
{
  return std::strcmp(a.c_str(), b.c_str());
}

} // namespace

uint32 FontDescription::GetHash() const
{
  uint16_t crc = 0;
  if (!m_sFilePath.IsEmpty())
    FeedText(crc, m_sFilePath.GetString());
  // An absent face index is fed as all ones, so it differs from face 0.
  FeedUInt32(crc, m_nFaceIndex.IsValid() ? static_cast<uint32>(m_nFaceIndex.GetValue()) : 0xFFFFFFFFu);
  FeedText(crc, m_sFontName);
  uint32 sizeBits = 0;
  std::memcpy(&sizeBits, &m_fPointSize, 4);
  FeedUInt32(crc, sizeBits);
  FeedUInt32(crc, static_cast<uint32>(m_nUseSystemRenderer));
  FeedUInt32(crc, static_cast<uint32>(m_nAntialias));
  FeedUInt32(crc, static_cast<uint32>(m_nSmoothing));
  for (bool flag : {m_bAutoHint, m_bBold, m_bItalic, m_bUnderline})
    Util::Crc16::Update(&crc, static_cast<uint8_t>(flag ? 1 : 0));
  // A CRC of 0x1234 becomes the key 0x12340000.
  return static_cast<uint32>(crc) << 16;
}

bool FontDescription::FullLess(const FontDescription& a, const FontDescription& b)
{
  if (int c = CompareText(a.m_sFilePath.GetStoredString(), b.m_sFilePath.GetStoredString()))
    return c < 0;
  if (int c = CompareText(a.m_sFontName, b.m_sFontName))
    return c < 0;
  if (int c = CompareText(a.m_sFallbackFontName, b.m_sFallbackFontName))
    return c < 0;
  // Comparing the bits of the sizes as integers keeps the order strict even for a NaN, which a
  // float comparison would not.
  uint32 sizeA = 0, sizeB = 0;
  std::memcpy(&sizeA, &a.m_fPointSize, 4);
  std::memcpy(&sizeB, &b.m_fPointSize, 4);
  return std::make_tuple(a.m_nFaceIndex.IsValid(), a.m_nFaceIndex.GetValue(), sizeA, a.m_nUseSystemRenderer,
                         a.m_nAntialias, a.m_nSmoothing, a.m_bAutoHint, a.m_bCondensed, a.m_bBold, a.m_bItalic,
                         a.m_bUnderline) <
         std::make_tuple(b.m_nFaceIndex.IsValid(), b.m_nFaceIndex.GetValue(), sizeB, b.m_nUseSystemRenderer,
                         b.m_nAntialias, b.m_nSmoothing, b.m_bAutoHint, b.m_bCondensed, b.m_bBold, b.m_bItalic,
                         b.m_bUnderline);
}

} // namespace UI
