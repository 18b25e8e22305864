/*
 * Builds font files as byte strings by editing the table directory of existing TrueType files,
 * without a font library. RenamedFont appends a new name table and points the directory's name
 * record at it; BuildCollection writes a collection header, one directory per face and then the
 * fonts' bytes. Both rely on table offsets that count from the start of the whole file and on
 * big-endian fields, which the small put, set and get helpers handle.
 */
#include "TestFonts.h"

#include <fstream>
#include <sstream>

namespace hc::test {
namespace {

std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void Put16(std::string& out, uint16_t v)
{
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

void Put32(std::string& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>(v >> (24 - 8 * i)));
}

void Set32(std::string& out, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

uint32_t Get32(const std::string& in, size_t at)
{
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v = (v << 8) | static_cast<uint8_t>(in[at + i]);
  return v;
}

uint16_t TableCount(const std::string& font)
{
  return static_cast<uint16_t>((static_cast<uint8_t>(font[4]) << 8) | static_cast<uint8_t>(font[5]));
}

// A format-0 name table with Windows (Unicode BMP, US English) records only.
std::string NameTable(const std::string& family, const std::string& style, const std::string& postScriptName)
{
  const std::pair<uint16_t, std::string> names[] = {
    {1, family}, {2, style}, {4, family + " " + style}, {6, postScriptName}};
  std::string strings;
  std::string table;
  Put16(table, 0);
  Put16(table, 4);
  // The strings begin after the 6-byte header and four 12-byte records, at byte 54, and the
  // offsets in the records count from there.
  Put16(table, static_cast<uint16_t>(6 + 12 * 4));
  for (const auto& name : names)
  {
    std::string utf16;
    for (char c : name.second)
    {
      // Each char becomes one big-endian UTF-16 unit with a zero high byte, so the names must be
      // plain ASCII.
      utf16.push_back('\0');
      utf16.push_back(c);
    }
    Put16(table, 3);
    Put16(table, 1);
    Put16(table, 0x409);
    Put16(table, name.first);
    Put16(table, static_cast<uint16_t>(utf16.size()));
    Put16(table, static_cast<uint16_t>(strings.size()));
    strings += utf16;
  }
  return table + strings;
}

} // namespace

std::string RenamedFont(const std::string& sourcePath, const std::string& family, const std::string& style,
                        const std::string& postScriptName)
{
  std::string font = ReadAll(sourcePath);
  // A file that cannot be opened arrives here as an empty string and is returned as it is.
  if (font.size() < 12)
    return font;
  // Rounds the size up to a multiple of 4, such as 1001 to 1004, so that the appended table starts
  // aligned.
  font.resize((font.size() + 3) & ~size_t(3), '\0');
  const std::string table = NameTable(family, style, postScriptName);
  for (uint16_t t = 0; t < TableCount(font); ++t)
  {
    size_t record = 12 + 16 * t;
    if (font.compare(record, 4, "name") == 0)
    {
      // The old table's bytes stay where they are; the record just stops pointing at them.
      Set32(font, record + 8, static_cast<uint32_t>(font.size()));
      Set32(font, record + 12, static_cast<uint32_t>(table.size()));
    }
  }
  return font + table;
}

std::string BuildCollection(const std::vector<std::string>& fonts, const std::vector<int>& faces)
{
  std::string out = "ttcf";
  Put32(out, 0x00010000);
  Put32(out, static_cast<uint32_t>(faces.size()));
  const size_t offsetTable = out.size();
  out += std::string(4 * faces.size(), '\0');
  // For one font of 10 tables used by two faces, the header ends at 20 and the directories at 20 +
  // 2 * 172 = 364, where the font's bytes begin.
  size_t base = out.size();
  for (int face : faces)
    base += 12 + 16 * TableCount(fonts[face]);
  std::vector<size_t> fontBase;
  for (const std::string& font : fonts)
  {
    base = (base + 3) & ~size_t(3);
    fontBase.push_back(base);
    base += font.size();
  }
  for (size_t k = 0; k < faces.size(); ++k)
  {
    const std::string& font = fonts[faces[k]];
    Set32(out, offsetTable + 4 * k, static_cast<uint32_t>(out.size()));
    const size_t start = out.size();
    out += font.substr(0, 12 + 16 * TableCount(font));
    for (uint16_t t = 0; t < TableCount(font); ++t)
    {
      const size_t field = 12 + 16 * t + 8;
      // In that example a table at 172 in the font is at 364 + 172 = 536 in the collection.
      Set32(out, start + field, Get32(font, field) + static_cast<uint32_t>(fontBase[faces[k]]));
    }
  }
  for (size_t f = 0; f < fonts.size(); ++f)
  {
    out.resize(fontBase[f], '\0');
    out += fonts[f];
  }
  return out;
}

} // namespace hc::test
