/*
 * Tests what the canvas keeps for text: numbered font slots, fallback fonts, the windows that
 * cache text, the stack of windows being drawn, and a text filter. The fixture supplies the canvas
 * and makes fonts from a name and size. Order matters in this state: fallback fonts are made when
 * first asked for, caching windows are searched in the order they were registered, and a drawing
 * window can be popped only while it is on top.
 */
#include "TextTestSupport.h"

#include "UI/Text/FreeTypeFont.h"
#include "UI/Text/TextBitmapCache.h"
#include "UI/Window.h"

namespace {

using UI::Canvas;
using UI::Font;
using UI::Window;

class CanvasFontTest : public hc::test::TextTest
{
};

TEST_F(CanvasFontTest, FontSlots)
{
  EXPECT_EQ(nullptr, m_canvas->GetFont());
  EXPECT_EQ(nullptr, m_canvas->GetFont(5u, true));
  auto a = MakeFont(Named("Arial", 12));
  auto c = MakeFont(Named("Courier", 10));
  // Filling slot 4 first grows the table to five entries and leaves 0 to 3 null.
  m_canvas->SetFont(4, c);
  ASSERT_EQ(5u, m_canvas->GetFontCount());
  for (unsigned int i = 0; i < 4; ++i)
    EXPECT_EQ(nullptr, m_canvas->GetFont(i, true));
  EXPECT_EQ(c.get(), m_canvas->GetFont(4u));
  m_canvas->SetFont(0, a);
  // An invalid index means slot 0. Index 5 is past the end and falls back to slot 0 unless an
  // exact match is asked for. Slot 2 exists but is empty and gives null even without exact: the
  // fallback covers a missing slot, not an empty one.
  struct Case
  {
    checked_value<unsigned int> index;
    bool exact;
    Font* expected;
  } cases[] = {
    {checked_value<unsigned int>(), false, a.get()}, {0u, true, a.get()},  {4u, true, c.get()},
    {5u, false, a.get()},                          {5u, true, nullptr},   {2u, false, nullptr},
  };
  for (const Case& k : cases)
    EXPECT_EQ(k.expected, m_canvas->GetFont(k.index, k.exact)) << k.index.GetValue() << k.exact;
}

TEST_F(CanvasFontTest, FallbackFontsAreMadeOnDemand)
{
  m_canvas->LoadFallbackFont(3);
  EXPECT_TRUE(m_canvas->m_fallbackFonts.empty());
  // The face behind fallback 1 has no digits: making it asks the other fallback fonts for them, which
  // makes fallback 0 and comes back without asking for fallback 1 again.
  Font* second = m_canvas->GetFallbackFont(1u);
  ASSERT_NE(nullptr, second);
  ASSERT_EQ(2u, m_canvas->m_fallbackFonts.size());
  ASSERT_NE(nullptr, m_canvas->m_fallbackFonts[0].get());
  EXPECT_EQ(0u, second->GetFreeTypeFont()->GetCachedGlyphCount());
  EXPECT_EQ(14u, m_canvas->m_fallbackFonts[0]->GetFreeTypeFont()->GetCachedGlyphCount());
  // Loading an entry that is already there keeps it, so the font pointer taken above stays the
  // same.
  m_canvas->LoadFallbackFont(1);
  EXPECT_EQ(second, m_canvas->GetFallbackFont(1u));

  const UI::FontDescription& d = second->m_description;
  EXPECT_STREQ("New Gulim", d.m_sFontName.c_str());
  EXPECT_STREQ("Arial", d.m_sFallbackFontName.c_str());
  EXPECT_EQ(11.0f, d.m_fPointSize);
  EXPECT_EQ(1, d.m_nAntialias);
  EXPECT_EQ(0, d.m_nSmoothing);
  EXPECT_FALSE(d.m_nFaceIndex.IsValid());
  EXPECT_TRUE(d.m_sFilePath.IsEmpty());
  ASSERT_TRUE(second->UsesFreeType());
  // The description keeps the requested name, while the file that was opened belongs to another
  // face, as its path shows.
  EXPECT_NE(std::string::npos,
            std::string(second->GetFreeTypeFont()->GetDescription().m_sFilePath.GetString().c_str()).find("Droid"));

  Font* first = m_canvas->GetFallbackFont();
  ASSERT_NE(nullptr, first);
  EXPECT_STREQ("Arial Unicode MS", first->m_description.m_sFontName.c_str());
  // Past the end: entry 0 (made by the call for index 0 before it).
  EXPECT_EQ(first, m_canvas->GetFallbackFont(7u));
  EXPECT_STREQ("Microsoft JhengHei", m_canvas->GetFallbackFont(2u)->m_description.m_sFontName.c_str());
}

TEST_F(CanvasFontTest, TextCachingWindowsAndTheDrawingStack)
{
  // Windows without a frame: child in inner in dialog.
  Window dialog(nullptr, nullptr, "Dialog");
  Window inner(nullptr, &dialog, "Inner");
  Window child(nullptr, &inner, "Child");
  Window other(nullptr, nullptr, "Other");
  Window* found = nullptr;
  EXPECT_FALSE(m_canvas->FindTextCachingWindow(&child, &found));

  m_canvas->SetTextCachingWindow(&inner, true);
  m_canvas->SetTextCachingWindow(&dialog, true);
  // Registering a window twice keeps its one entry and its first position.
  m_canvas->SetTextCachingWindow(&inner, true);
  ASSERT_EQ((std::vector<Window*>{&inner, &dialog}), m_canvas->m_textCachingWindows);
  // Registration order decides: the inner window was registered first.
  EXPECT_TRUE(m_canvas->FindTextCachingWindow(&child, &found));
  EXPECT_EQ(&inner, found);
  // A window counts as its own caching window. The inner entry comes first in the list but does
  // not contain the dialog, so the search goes on to the second.
  EXPECT_TRUE(m_canvas->FindTextCachingWindow(&dialog, found));
  EXPECT_EQ(&dialog, found);
  EXPECT_FALSE(m_canvas->FindTextCachingWindow(&other, &found));
  EXPECT_FALSE(m_canvas->FindTextCachingWindow(nullptr, &found));

  m_canvas->SetTextCachingWindow(&inner, false);
  m_canvas->SetTextCachingWindow(&other, false);
  EXPECT_EQ(std::vector<Window*>{&dialog}, m_canvas->m_textCachingWindows);
  EXPECT_TRUE(m_canvas->FindTextCachingWindow(&child, &found));
  EXPECT_EQ(&dialog, found);
  EXPECT_FALSE(m_canvas->GetTextBitmapCache()->IsCaching(&inner));
  EXPECT_TRUE(m_canvas->GetTextBitmapCache()->IsCaching(&dialog));

  EXPECT_EQ(nullptr, m_canvas->GetDrawingWindow());
  m_canvas->PushDrawingWindow(&dialog);
  m_canvas->PushDrawingWindow(&child);
  m_canvas->PopDrawingWindow(&dialog); // not the top: nothing
  EXPECT_EQ(&child, m_canvas->GetDrawingWindow());
  m_canvas->PopDrawingWindow(&child);
  EXPECT_EQ(&dialog, m_canvas->GetDrawingWindow());
  m_canvas->PopDrawingWindow(&dialog);
  EXPECT_EQ(nullptr, m_canvas->GetDrawingWindow());
  m_canvas->PopDrawingWindow(&dialog);
}

TEST_F(CanvasFontTest, TextFilterAppliesToMeasuringAndDrawing)
{
  auto font = MakeFont(Named("Arial", 12));
  EXPECT_FALSE(m_canvas->HasTextFilter());
  EXPECT_STREQ("abc", m_canvas->FilterText(String("abc")).c_str());
  int plain = font->MeasureString(String("abc"));
  // Measured rather than computed as twice the plain width, so the test doesn't assume that widths
  // add up. Both widths must be taken before the filter is set, or they would be filtered too.
  int doubled = font->MeasureString(String("abcabc"));
  m_canvas->SetTextFilter([](const String& text) { return text + text; });
  EXPECT_TRUE(m_canvas->HasTextFilter());
  EXPECT_EQ(doubled, font->MeasureString(String("abc")));
  EXPECT_EQ(doubled, font->GetStringWidth(String("abc")));
  EXPECT_GT(doubled, plain);
}

} // namespace
