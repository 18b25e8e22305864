/*
 * Checks how a tooltip splits its text into lines, derives its size from them and paints the
 * result. Widths are measured with the fixture's font 0 instead of being written as pixel counts,
 * so the cases follow that font's metrics. The wrapping tests set the wrap fields first, then the
 * text, and read the lines back through Lines. The last test goes through the frame's painting and
 * samples single pixels of the copied surface.
 */
#include "ControlTest.h"

#include "UI/Controls/SimpleToolTip.h"
#include "UI/Text/Font.h"

#include <string>

namespace hc::test {
namespace {

class SimpleToolTipTest : public ControlTest
{
protected:
  int Width(const char* text) { return Font0().GetStringWidth(String(text)); }
  std::vector<std::string> Lines(const UI::ToolTip& tip)
  {
    std::vector<std::string> lines;
    for (size_t i = 0; i < tip.GetLineCount(); ++i)
      lines.push_back(tip.GetLine(static_cast<unsigned int>(i)).c_str());
    return lines;
  }
};

TEST_F(SimpleToolTipTest, WrapTable)
{
  struct Case
  {
    const char* text;
    const char* fitting; // the wrapping width is this text's width; null: no wrapping
    std::vector<std::string> lines;
  };
  // Breaks fall after a blank or hyphen, which stays on the upper line. With room for "alpha b",
  // "alpha beta" goes back to the blank and gives "alpha " and "beta".
  const Case cases[] = {
    { "one\ntwo", nullptr, { "one", "two" } },
    { "short", "short", { "short" } },
    { "alpha beta", "alpha b", { "alpha ", "beta" } },
    { "left-right", "left-r", { "left-", "right" } },
    { "ab\ncd", "abcdef", { "ab", "cd" } },
    { "abc", "", { "a", "b", "c" } }, // nothing fits: one character a line
    { "", "", { "" } },
  };
  for (const Case& c : cases)
  {
    UI::SimpleToolTip tip(m_pFrame.get());
    tip.m_bWordWrap = c.fitting != nullptr;
    tip.m_nMaxWidth = c.fitting ? Width(c.fitting) : 0;
    tip.SetText(String("x")); // an empty text would equal the initial null one
    tip.SetText(String(c.text));
    EXPECT_EQ(Lines(tip), c.lines) << c.text;
  }
}

// A run without a blank or hyphen keeps one character less than would fit; no line ends inside a
// UTF-8 sequence, whatever the width.
TEST_F(SimpleToolTipTest, RunsCutOneEarlyAndNeverSplitCharacters)
{
  UI::SimpleToolTip tip(m_pFrame.get());
  tip.m_bWordWrap = true;
  tip.m_nMaxWidth = Width("abc");
  tip.SetText(String("abcdef"));
  std::vector<std::string> lines = Lines(tip);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ab");

  // Six characters of two bytes each, so a cut at an odd byte offset would split one.
  const std::string accented = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";
  for (const char* fitting : { "", "\xc3\xa9", "\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9\xc3\xa9" })
  {
    UI::SimpleToolTip narrow(m_pFrame.get());
    narrow.m_bWordWrap = true;
    narrow.m_nMaxWidth = Width(fitting);
    narrow.SetText(String(accented.c_str()));
    std::string joined;
    for (const std::string& line : Lines(narrow))
    {
      // An empty line would pass both other checks: its first byte reads as zero and it adds
      // nothing to the joined text.
      ASSERT_FALSE(line.empty());
      // UTF-8 continuation bytes have 10 as their top bits: 0xA9 & 0xC0 is 0x80, while the lead
      // byte 0xC3 gives 0xC0.
      EXPECT_NE(static_cast<unsigned char>(line[0]) & 0xC0, 0x80u) << "line starts inside a character";
      joined += line;
    }
    EXPECT_EQ(joined, accented);
  }

  // Many narrow lines stay bounded: the search gives up after its pass limit.
  UI::SimpleToolTip many(m_pFrame.get());
  many.m_bWordWrap = true;
  many.SetText(String(std::string(1500, 'x').c_str()));
  // The bound lies well below the 1500 lines that one character a line would need.
  EXPECT_LE(many.GetLineCount(), 1002u);
}

TEST_F(SimpleToolTipTest, SizesAndRepeats)
{
  UI::SimpleToolTip tip(m_pFrame.get());
  EXPECT_EQ(tip.GetName(), String("ToolTip"));
  EXPECT_EQ(tip.GetParent(), nullptr);
  EXPECT_EQ(tip.GetWidestLineWidth(), 0); // no lines yet
  tip.SetText(String("wide line\nx"));
  const int lineHeight = Font0().GetHeight();
  EXPECT_EQ(tip.GetWidth(), Width("wide line") + 8);
  // Each line takes the font height plus 2, and the box adds 2 more: a height of 14 gives 2 * 16 +
  // 2 = 34.
  EXPECT_EQ(tip.GetHeight(), 2 * (lineHeight + 2) + 2);
  EXPECT_EQ(tip.GetLine(5), String(""));
  tip.Show();
  // Painting uses up the earlier damage, so a rectangle found below could only come from the
  // repeated text.
  m_pFrame->Paint(true);
  tip.SetText(String("wide line\nx"));
  EXPECT_TRUE(m_pFrame->GetDirtyRects().empty());
}

TEST_F(SimpleToolTipTest, Pixels)
{
  UI::ToolTip* tip = UI::NewSimpleToolTip(m_pFrame.get(), nullptr);
  tip->SetText(String("Hi"));
  tip->SetRect(10, 10, tip->GetWidth(), tip->GetHeight());
  const int w = tip->GetWidth();
  const int h = tip->GetHeight();
  boost::shared_ptr<UI::DIBits> image = Paint(0xFF0000FFu);
  EXPECT_EQ(PixelAt(*image, 10, 10), 0xFF000000u);
  EXPECT_EQ(PixelAt(*image, 10 + w - 1, 10 + h - 1), 0xFF000000u);
  EXPECT_EQ(PixelAt(*image, 11, 11), 0xFFFFFFE0u);
  EXPECT_EQ(PixelAt(*image, 10 + w, 10), 0xFF0000FFu);
  // Counts glyph pixels by their blue byte. The fill has 0xE0 there and does not count; the loop
  // bounds keep the black border out.
  int dark = 0;
  for (int y = 12; y < 10 + h - 2; ++y)
    for (int x = 14; x < 10 + w - 4; ++x)
      dark += (PixelAt(*image, x, y) & 0xFF) < 0x80 ? 1 : 0;
  EXPECT_GT(dark, 5);

  // An empty text: the box only.
  tip->SetText(String(""));
  // The box now covers 10 to 29 across and 10 to 19 down, so the loops visit just the inside of
  // its border.
  tip->SetFixedSize(20, 10);
  image = Paint(0xFF0000FFu);
  for (int y = 11; y < 19; ++y)
    for (int x = 11; x < 29; ++x)
      ASSERT_EQ(PixelAt(*image, x, y), 0xFFFFFFE0u) << x << "," << y;
}

} // namespace
} // namespace hc::test
