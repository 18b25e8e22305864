/*
 * Computes the channel values that the fixture images hold at a position, so that a test can
 * compare pixels with a formula, and reaches the image files as raw bytes or as resources.
 */
#pragma once

// The pixel formulas of the fixture images (tools/png-fixtures/make_png_fixtures.py writes them).

#include "Util/FolderPath.h"
#include "Util/ResourceManager.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace fixture {

inline std::string Path(const std::string& name)
{
  return std::string(HC_DRAWING_FIXTURES) + "/" + name;
}

inline std::string Bytes(const std::string& name)
{
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(Path(name), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Coordinates must not be negative, or the remainder is negative too and wraps when converted to
// unsigned. Column 7 gives 287 % 256 = 31.
inline uint32_t Red(int x, int y) { return (x * 40 + 7) % 256; }
inline uint32_t Green(int x, int y) { return (y * 50 + 3) % 256; }
inline uint32_t Blue(int x, int y) { return (x * 13 + y * 29) % 256; }
inline uint32_t Alpha(int x, int y) { return (x * 60 + y * 90) % 256; }
inline uint32_t Grey(int x, int y) { return (x * 17 + y * 31) % 256; }
inline uint32_t Rgb(int x, int y) { return (Red(x, y) << 16) | (Green(x, y) << 8) | Blue(x, y); }

struct PaletteEntry
{
  uint32_t rgb;
  uint32_t alpha;
};
// palette_trns.png: index (x + 2y) mod 4.
inline PaletteEntry Palette(int x, int y)
{
  // Pixel (3, 1) has index 5 mod 4 = 1, so 0xC86432 at alpha 128.
  static const PaletteEntry entries[4] = {{0x0A141E, 0}, {0xC86432, 128}, {0x00FF00, 255}, {0xFFFFFF, 255}};
  return entries[(x + 2 * y) % 4];
}

// Serves the fixtures as embedded resources, by file name.
inline void UseAsResources()
{
  Util::ResourceManager::Override settings;
  settings.m_folder = Util::FolderPath(String((std::string(HC_DRAWING_FIXTURES) + "/").c_str()));
  settings.m_bEnabled = true;
  // The override sits on the shared instance and is not undone here.
  Util::ResourceManager::Instance().SetOverride(settings);
}

} // namespace fixture
