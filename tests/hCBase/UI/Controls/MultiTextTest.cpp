#include "ControlTest.h"

#include "UI/Controls/MultiText.h"
#include "UI/Controls/Text.h"
#include "UI/Text/Font.h"

#include <string>
#include <utility>
#include <vector>

namespace {

class MultiTextTest : public hc::test::ControlTest
{
protected:
  UI::MultiText* Make(const String& text, bool fitToText = false, int alignment = 0, bool whenVisible = false,
                      UI::Window* parent = nullptr)
  {
    return new UI::MultiText(m_pFrame.get(), parent, String("Multi"), text, checked_value<unsigned int>(), fitToText,
                             alignment, 0, checked_value<unsigned int>(0xFF000000u), whenVisible);
  }

  int Width(const char* text) { return Font0().GetStringWidth(String(text)); }
};

TEST_F(MultiTextTest, LineFeedsGiveLinesOneFontHeightApart)
{
  UI::MultiText* multi = Make(String("a\n\nb"));
  ASSERT_EQ(multi->GetLineCount(), 3u);
  const int height = Font0().GetHeight();
  const char* expected[] = { "a", "", "b" };
  for (size_t i = 0; i < 3; ++i) {
    UI::Text* line = multi->GetLine(i);
    EXPECT_STREQ(line->GetText().c_str(), expected[i]);
    EXPECT_EQ(line->m_rect.top, static_cast<int>(i) * height);
    EXPECT_EQ(line->GetName(), String("Text %1").Arg(static_cast<unsigned int>(i)));
    EXPECT_EQ(line->m_layoutMode, 4);
    EXPECT_EQ(line->m_uColor, 0xFF000000u);
  }
  multi->SetLineSpacing(4);
  EXPECT_EQ(multi->GetLine(2)->m_rect.top, 2 * (height + 4));
  EXPECT_EQ(multi->GetLineSpacing(), 4);
}

// A text fits when the lines it would be broken into, spacing included, lie inside the window: the
// answer is that of the lines the window then lays out, and the text shown does not change by asking.
TEST_F(MultiTextTest, FitsTextAnswersAsItsLinesWouldLie)
{
  const int height = Font0().GetHeight();
  const char* const texts[] = { "a", "a\nb", "a\nb\nc", "ab cd ef gh ij kl mn op", "" };
  for (int spacing : { 0, 4 }) {
    for (int boxHeight : { height - 1, height, 2 * height + spacing - 1, 2 * height + spacing, 5 * height }) {
      UI::MultiText* multi = Make(String("shown"));
      multi->SetLineSpacing(spacing);
      multi->SetRect(0, 0, 60, boxHeight);
      for (const char* text : texts) {
        const bool fits = multi->FitsText(String(text));
        EXPECT_STREQ(multi->GetText().c_str(), "shown");
        UI::MultiText* laidOut = Make(String(text));
        laidOut->SetLineSpacing(spacing);
        laidOut->SetRect(0, 0, 60, boxHeight);
        bool inside = true;
        for (size_t i = 0; i < laidOut->GetLineCount(); ++i)
          inside = inside && laidOut->GetLine(i)->m_rect.bottom <= boxHeight - 1;
        EXPECT_EQ(fits, inside) << text << " in " << boxHeight << ", spacing " << spacing;
      }
    }
  }
}

TEST_F(MultiTextTest, AlignmentsPlaceEachLine)
{
  const String text("ab\tcd ef gh ij kl mn op");
  for (int alignment : { 0, 1, 2, 7 }) {
    SCOPED_TRACE("alignment " + std::to_string(alignment));
    UI::MultiText* multi = Make(text, false, alignment);
    multi->SetRect(0, 0, 60, 100);
    ASSERT_GE(multi->GetLineCount(), 2u);
    const int indent = Width("ab");
    for (size_t i = 0; i < multi->GetLineCount(); ++i) {
      UI::Text* line = multi->GetLine(i);
      const int offset = i == 0 ? 0 : indent;
      int x = offset;
      if (alignment == 1)
        x = 60 / 2 - line->GetWidth() / 2;
      else if (alignment == 2)
        x = 60 - line->GetWidth() + offset;
      EXPECT_EQ(line->m_rect.left, x) << "line " << i;
      EXPECT_LE(line->GetWidth(), 60);
    }
    delete multi;
  }
}

TEST_F(MultiTextTest, FitToTextSizesTheWindowToItsLines)
{
  UI::MultiText* multi = Make(String("Short\nA somewhat longer line"), true);
  ASSERT_EQ(multi->GetLineCount(), 2u);
  EXPECT_EQ(multi->GetWidth(), Width("A somewhat longer line"));
  EXPECT_EQ(multi->GetHeight(), 2 * Font0().GetHeight());
  multi->FitWidthToLines(checked_value<unsigned int>(0));
  EXPECT_EQ(multi->GetWidth(), Width("Short"));
  multi->FitWidthToLines(checked_value<unsigned int>(5));
  EXPECT_EQ(multi->GetWidth(), Width("Short"));
  multi->SetLineSpacing(-3);
  multi->FitHeightToLines();
  EXPECT_EQ(multi->GetHeight(), 2 * Font0().GetHeight() - 3);
  multi->FitHeightToLines(checked_value<unsigned int>(4));
  EXPECT_EQ(multi->GetHeight(), 4 * Font0().GetHeight() - 9);
}

TEST_F(MultiTextTest, SizeAndSetterChangesLayOutAgain)
{
  UI::MultiText* multi = Make(String("one two three four five six"));
  multi->SetRect(0, 0, 200, 40);
  EXPECT_EQ(multi->GetLineCount(), 1u);
  // A new layout makes new line windows: the old ones are gone.
  boost::weak_ptr<void> before = multi->GetLine(0)->GetTrackingToken();
  multi->SetRect(0, 0, 200, 41);
  EXPECT_TRUE(before.expired());
  multi->SetRect(0, 0, 40, 41);
  EXPECT_GT(multi->GetLineCount(), 2u);
  before = multi->GetLine(0)->GetTrackingToken();
  multi->SetText(String("one two three four five six"));
  multi->SetAlignment(0);
  multi->SetFont(checked_value<unsigned int>());
  EXPECT_FALSE(before.expired());
  multi->SetFont(checked_value<unsigned int>(0));
  EXPECT_TRUE(before.expired());
}

TEST_F(MultiTextTest, LinesAreBuiltLazilyWhileHidden)
{
  UI::Window* parent = new UI::Window(m_pFrame.get(), nullptr, String("Parent"));
  parent->SetRect(0, 0, 200, 100);
  parent->Hide();
  UI::MultiText* multi = Make(String("lazy\nlines"), false, 0, true, parent);
  EXPECT_EQ(multi->GetLineCount(), 0u);
  multi->SetText(String("lazy\nlines\nhere"));
  EXPECT_EQ(multi->GetLineCount(), 0u);
  parent->Show();
  Paint();
  ASSERT_EQ(multi->GetLineCount(), 3u);
  EXPECT_STREQ(multi->GetLine(2)->GetText().c_str(), "here");
}

TEST_F(MultiTextTest, PaintsItsLinesAndDiesCleanly)
{
  UI::Window* parent = new UI::Window(m_pFrame.get(), nullptr, String("Parent"));
  parent->SetRect(0, 0, 200, 100);
  UI::MultiText* multi = Make(String("Paint me\nplease"), false, 0, false, parent);
  multi->SetColor(0xFFFFFFFFu);
  multi->SetRect(5, 5, 150, 60);
  auto painted = Paint();
  int lit = 0;
  for (int y = 5; y < 65; ++y)
    for (int x = 5; x < 155; ++x)
      lit += (PixelAt(*painted, x, y) & 0xFF) > 128;
  EXPECT_GT(lit, 20);
  EXPECT_EQ(multi->GetLine(1)->m_uColor, 0xFFFFFFFFu);
  multi->SetAlpha(100);
  EXPECT_EQ(multi->GetLine(0)->m_uAlpha, 100);
  multi->SetPreRendered(true);
  EXPECT_TRUE(multi->GetLine(0)->IsPreRendered());
  // The parent deletes the multi-line text, which deletes its lines (under the sanitizers, cleanly).
  delete parent;
  Paint();
}

TEST_F(MultiTextTest, EmptyLabelThenTwoLinesShowsBoth)
{
  UI::MultiText* multi = Make(String(""));
  ASSERT_EQ(multi->GetLineCount(), 1u);
  multi->FitWidthToLines();
  EXPECT_EQ(multi->GetWidth(), 0);
  multi->SetText(String("first\nsecond"));
  ASSERT_EQ(multi->GetLineCount(), 2u);
  EXPECT_STREQ(multi->GetLine(0)->GetText().c_str(), "first");
  EXPECT_STREQ(multi->GetLine(1)->GetText().c_str(), "second");
}

TEST_F(MultiTextTest, SignalsOnPresses)
{
  UI::MultiText* multi = Make(String("click"));
  multi->SetRect(0, 0, 100, 30);
  multi->SetEnabled(true);
  hc::test::SignalLog log;
  multi->m_clicked.Connect(log.Recorder("clicked"));
  multi->m_doubleClicked.Connect(log.Recorder("double"));
  EXPECT_TRUE(Mouse(UI::kMouseLeftDown, 5, 5));
  EXPECT_TRUE(Mouse(UI::kMouseLeftDblClk, 5, 5));
  EXPECT_EQ(log.Joined(), "clicked,double");
}

} // namespace

namespace {

// The line windows take the widths the breaker computed; they must be the font's own.
TEST_F(MultiTextTest, LineWidthsAreTheFontsWidths)
{
  const String text("AVAST ye! To Tahiti, \xC3\xA9t\xC3\xA9 \xE2\x82\xAC 1,234.56 \"quoted\" Wolf\ttab-indented "
                    "continuation lines keep going; ff fi fl LT Ty Yo.\nNext paragraph \xE4\xB8\xAD\xE6\x96\x87 text.");
  for (int width : { 37, 80, 155 }) {
    UI::MultiText* multi = Make(text);
    multi->SetRect(0, 0, width, 200);
    ASSERT_GT(multi->GetLineCount(), 2u);
    for (size_t i = 0; i < multi->GetLineCount(); ++i) {
      UI::Text* line = multi->GetLine(i);
      EXPECT_EQ(line->GetWidth(), Font0().GetStringWidth(line->GetText())) << line->GetText().c_str();
    }
    delete multi;
  }
}

} // namespace


namespace {

// Records, for every child that leaves, how many children stay behind it.
class RemovalLoggingMultiText : public UI::MultiText
{
public:
  using UI::MultiText::MultiText;
  void OnChildRemoved(UI::Window* child) override
  {
    m_removals.emplace_back(std::string(child->GetName().c_str()), GetChildCount());
    UI::MultiText::OnChildRemoved(child);
  }
  std::vector<std::pair<std::string, size_t>> m_removals;
};

// A text of many lines (a long name without blanks gives one per few characters) is laid out again on
// every change: each old line window must leave from the end of the child list, so that none of the
// others moves and dropping n lines takes n steps, not n * n / 2.
TEST_F(MultiTextTest, LinesLeaveFromTheEndOfTheChildList)
{
  auto* multi =
    new RemovalLoggingMultiText(m_pFrame.get(), nullptr, String("Multi"), String(std::string(300, 'w').c_str()));
  multi->SetRect(0, 0, 40, 100);
  const size_t count = multi->GetLineCount();
  ASSERT_GT(count, 50u);
  multi->m_removals.clear();
  multi->SetText(String(std::string(300, 'm').c_str()));
  ASSERT_EQ(multi->m_removals.size(), count);
  for (size_t i = 0; i < count; ++i) {
    // The line named "Text k" is child k: it is last when k children stay.
    const size_t index = count - 1 - i;
    EXPECT_EQ(multi->m_removals[i].first, "Text " + std::to_string(index));
    EXPECT_EQ(multi->m_removals[i].second, index);
  }
}

// A character that no face draws (here an emoji, whose two UTF-16 halves are looked up one at a time,
// and an unassigned code point; on a system without the fallback faces also U+FFFD and CJK) adds
// nothing to the width of its line, not even a gap. The line window must still be as wide as the line
// is drawn: the same pixels as the line drawn on its own in a window wider than it, last letter included.
TEST_F(MultiTextTest, LinesHoldingCharactersNoFaceDrawsShowWhole)
{
  const char* const texts[] = {
    "emoji \xF0\x9F\x98\x80 bad",
    "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 bad \xF0\x9F\x98\x80",
    "unassigned \xCD\xB8 bad",
    "T\xF0\x9F\x98\x80o kerned across it, bad",
    "Latin-1 \xEF\xBF\xBD\xEF\xBF\xBD bad",
    "CJK \xE4\xB8\xAD\xE6\x96\x87 bad",
  };
  const int height = Font0().GetHeight();
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    UI::MultiText* multi = Make(String(text));
    multi->SetColor(0xFFFFFFFFu);
    multi->SetRect(0, 0, kClientWidth, height);
    ASSERT_EQ(multi->GetLineCount(), 1u);
    EXPECT_EQ(multi->GetLine(0)->GetWidth(), Font0().GetStringWidth(String(text)));
    const auto shown = Paint();
    delete multi;

    auto* whole = new UI::Text(m_pFrame.get(), nullptr, String("Whole"), String(text), checked_value<unsigned int>(), 0,
                               checked_value<UI::Point>(), checked_value<unsigned int>(0xFFFFFFFFu),
                               checked_value<String>(), false);
    whole->SetRect(0, 0, kClientWidth, height);
    const auto drawn = Paint();
    delete whole;
    int differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < kClientWidth; ++x)
        differing += PixelAt(*shown, x, y) != PixelAt(*drawn, x, y);
    EXPECT_EQ(differing, 0);
  }
}

// Wrapped at many widths (each wider than any one character), every line of such a text is exactly as
// wide as the font measures it, and fits the window.
TEST_F(MultiTextTest, WrappedLinesHoldingCharactersNoFaceDrawsKeepTheFontsWidths)
{
  const String text("Crash in \xF0\x9F\x98\x80 plug-in T\xF0\x9F\x98\x80o \xCD\xB8\xCD\xB8 Wave "
                    "\xF0\x9F\x9A\x80\xF0\x9F\x9A\x80\xF0\x9F\x9A\x80 bad; AV\xF0\x9F\x98\x80"
                    "A ends \xF0\x9F\x98\x80");
  for (int width : { 20, 41, 63, 97, 150 }) {
    UI::MultiText* multi = Make(text);
    multi->SetRect(0, 0, width, 200);
    for (size_t i = 0; i < multi->GetLineCount(); ++i) {
      UI::Text* line = multi->GetLine(i);
      const int fontWidth = Font0().GetStringWidth(line->GetText());
      EXPECT_EQ(line->GetWidth(), fontWidth) << width << ": " << line->GetText().c_str();
      EXPECT_LE(fontWidth, width) << line->GetText().c_str();
    }
    delete multi;
  }
}

} // namespace
