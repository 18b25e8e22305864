/*
 * Breaks the same random paragraphs with two line breakers over one FreeType font and expects
 * equal lines and equal offsets. One breaker adds widths up as characters come, the other measures
 * whole prefixes and so serves as the reference. SetUp switches to the fixture fonts before it
 * makes the canvas and then the font, which is built on that canvas.
 */
#include "FixtureFonts.h"
#include "UI/Canvas.h"
#include "UI/Controls/LineBreaker.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

class LineBreakerFontTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    hc::test::UseFixtureFonts();
    m_pCanvas = std::make_unique<UI::Canvas>(String("Test"), 0, 0, String(""), String(""));
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    m_pFont = std::make_unique<UI::Font>(m_pCanvas.get(), description);
  }

  // Declared before the font and so destroyed after it; the font is constructed from a raw pointer
  // to this canvas.
  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::unique_ptr<UI::Font> m_pFont;
};

// With the real FreeType font (kerning, multi-byte characters, fallback glyphs) the widths grown one
// character at a time break exactly where measuring every prefix does.
TEST_F(LineBreakerFontTest, IncrementalLinesEqualMeasuredLines)
{
  ASSERT_TRUE(m_pFont->UsesFreeType());
  UI::Font& font = *m_pFont;
  UI::LineBreaker additive([&font](const String& s) { return font.GetStringWidth(s); }, true);
  UI::LineBreaker measured([&font](const String& s) { return font.GetStringWidth(s); }, false);
  const std::vector<std::string> pieces = { "To", "AV", "Te", "ff", "Wa", "y.", " ", " ", "\t", "\n", "r,",
                                            "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", "\xE4\xB8\xAD", "LT", "fi" };
  // The fixed seed gives the same paragraphs on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const int count = 5 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i)
      text += pieces[random() % pieces.size()];
    for (int width : { 9, 30, 71, 140 }) {
      std::vector<int> offsetsA, offsetsB;
      const std::vector<String> a = additive.Break(String(text.c_str()), width, true, offsetsA);
      const std::vector<String> b = measured.Break(String(text.c_str()), width, true, offsetsB);
      // The assertion ends the test on unequal sizes, because the loop below indexes b by the size
      // of a.
      ASSERT_EQ(a.size(), b.size()) << text << " at " << width;
      for (size_t i = 0; i < a.size(); ++i)
        EXPECT_STREQ(a[i].c_str(), b[i].c_str()) << text << " at " << width;
      EXPECT_EQ(offsetsA, offsetsB) << text << " at " << width;
    }
  }
}

} // namespace
