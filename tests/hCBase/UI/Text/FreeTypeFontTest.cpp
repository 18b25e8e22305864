#include "TestFonts.h"
#include "TextReference.h"
#include "ScopedEnv.h"
#include "TestEnvironment.h"
#include "TextTestSupport.h"

#include "Platform/FontLookup.h"
#include "UI/Text/FreeTypeFont.h"
#include "UI/Text/StringWidthCache.h"
#include "Util/ConfigFile.h"

#include <fstream>
#include <sys/stat.h>
#include <sstream>

namespace {

using hc::test::FixtureFontPath;
using hc::test::ReferenceFace;

std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class FreeTypeFontTest : public hc::test::TextTest
{
protected:
  void TearDown() override
  {
    Util::ConfigFile(String("com.halcyra")).SetBool(String("ForceSystemFontRenderer"), false);
  }

  // A collection of faces named "<family>-<style>" made from the fixture's Liberation Sans files.
  std::string WriteCollection(const char* name, const char* family, const std::vector<const char*>& styles,
                              const std::vector<int>& faces)
  {
    std::vector<std::string> fonts;
    for (const char* style : styles)
      fonts.push_back(hc::test::RenamedFont(Liberation(style), family, style,
                                            std::string(family) + "-" + style));
    std::string path = RegisteredFontPath(name);
    hc::test::WriteFileBytes(path, hc::test::BuildCollection(fonts, faces));
    return path;
  }
};

TEST_F(FreeTypeFontTest, RendererChoice)
{
  auto freeType = MakeFont(Named("Arial", 12));
  EXPECT_TRUE(freeType->UsesFreeType());
  EXPECT_EQ(nullptr, freeType->m_pAttributes);
  EXPECT_EQ(freeType->GetFreeTypeFont()->m_pNSFont, freeType->GetNSFont());

  UI::FontDescription asked = Named("Arial", 12);
  asked.m_nUseSystemRenderer = 1;
  auto system = MakeFont(asked);
  EXPECT_FALSE(system->UsesFreeType());
  ASSERT_NE(nullptr, system->GetNSFont());
  EXPECT_STREQ("LiberationSans", system->GetNSFont()->GetPostScriptName().c_str());

  Util::ConfigFile(String("com.halcyra")).SetBool(String("ForceSystemFontRenderer"), true);
  EXPECT_FALSE(MakeFont(Named("Arial", 12))->UsesFreeType());
  UI::Canvas forced(String("Forced"), 0, 0, String(""), String(""), UI::Canvas::Options(true));
  EXPECT_EQ(nullptr, forced.GetStringWidthCache());
  EXPECT_TRUE(forced.UsesStringWidthCache());
  Util::ConfigFile(String("com.halcyra")).SetBool(String("ForceSystemFontRenderer"), false);
  // Fonts made before keep their renderer; fonts made afterwards use FreeType again.
  EXPECT_TRUE(MakeFont(Named("Arial", 12))->UsesFreeType());
  UI::Canvas cached(String("Cached"), 0, 0, String(""), String(""), UI::Canvas::Options(true));
  EXPECT_NE(nullptr, cached.GetStringWidthCache());
}

TEST_F(FreeTypeFontTest, MetricsFollowTheSizedFace)
{
  auto arial = MakeFont(Named("Arial", 12));
  EXPECT_EQ(11, arial->m_nAscent);
  EXPECT_EQ(3, arial->m_nDescent);
  EXPECT_EQ(15, arial->m_nLineHeight);
  EXPECT_EQ(15, arial->GetHeight());
  for (float size : {9.0f, 11.0f, 11.5f, 16.0f, 24.0f})
  {
    ReferenceFace reference(Liberation(), size, 0, 0);
    auto font = MakeFont(Named("Arial", size));
    EXPECT_EQ(reference.Ascent(), font->m_nAscent) << size;
    EXPECT_EQ(reference.Descent(), font->m_nDescent) << size;
    EXPECT_EQ(reference.LineHeight(), font->m_nLineHeight) << size;
  }
}

TEST_F(FreeTypeFontTest, LoadFlagsAndBlendFactors)
{
  struct Case
  {
    float size;
    int antialias, smoothing;
    bool autoHint;
    float blend;
    int32_t flags;
  } cases[] = {
    {12, 0, 0, false, 0.0f, 0x21000},  {12, 0, 2, true, 0.0f, 0x20},    {16, 1, 1, false, 1.0f, 0},
    {9, 1, 1, false, 1.0f, 0},         {10.9f, 1, 2, false, 0.6f, 0},   {11, 1, 2, false, 0.65f, 0},
    {11.5f, 1, 2, false, 0.65f, 0},    {12, 1, 2, false, 0.7f, 0},      {13, 1, 2, false, 0.75f, 0},
    {14, 1, 0, false, 0.8f, 0x21000},  {15.9f, 1, 3, false, 0.85f, 0},  {16, 1, 2, true, 0.9f, 0x20},
  };
  for (const Case& c : cases)
  {
    UI::FontDescription d = Named("Arial", c.size, c.antialias, c.smoothing);
    d.m_bAutoHint = c.autoHint;
    auto font = MakeFont(d);
    ASSERT_TRUE(font->UsesFreeType());
    EXPECT_EQ(c.blend, font->GetFreeTypeFont()->GetBlendFactor()) << c.size << " " << c.antialias << c.smoothing;
    EXPECT_EQ(c.flags, font->GetFreeTypeFont()->GetLoadFlags());
  }
}

TEST_F(FreeTypeFontTest, WidthsMatchTheReference)
{
  auto arial = MakeFont(Named("Arial", 12));
  EXPECT_EQ(13, arial->MeasureString(String("Te")));
  EXPECT_EQ(66, arial->MeasureString(String("Hello, World")));
  EXPECT_EQ(14, arial->GetFreeTypeFont()->GetCachedGlyphCount());

  const char32_t* texts[] = {U"Te", U"Hello, World", U"AVATAR To ff", U"1234567890-+:k", U"W", U"i", U" x "};
  struct Face
  {
    const char* name;
    std::string file;
    float size;
    int antialias, smoothing;
  } faces[] = {
    {"Arial", Liberation(), 12, 0, 0},
    {"Arial", Liberation(), 11.5f, 1, 2},
    {"Arial", Liberation(), 17, 1, 1},
    {"Arial-BoldMT", Liberation("Bold"), 10, 0, 0},
    {"DejaVu Sans", FixtureFontPath("DejaVuSans.ttf"), 13, 1, 2},
  };
  for (const Face& f : faces)
  {
    ReferenceFace reference(f.file, f.size, f.smoothing, f.antialias);
    auto font = MakeFont(Named(f.name, f.size, f.antialias, f.smoothing));
    for (const char32_t* text : texts)
    {
      std::u32string u(text);
      String utf8(reinterpret_cast<const uint32_t*>(u.c_str()));
      EXPECT_EQ(reference.Width(u), font->MeasureString(utf8)) << f.name << " " << f.size << " " << utf8.c_str();
    }
  }
}

TEST_F(FreeTypeFontTest, UnmappedUnitsAndFallbackGlyphs)
{
  auto arial = MakeFont(Named("Arial", 12));
  const int ab = arial->MeasureString(String("ab"));
  EXPECT_EQ(14, ab);
  EXPECT_EQ(ab, arial->MeasureString(String("ab\xCD\xB8")));     // U+0378 at the end
  EXPECT_EQ(ab, arial->MeasureString(String("\xCD\xB8" "ab")));  // and at the start
  EXPECT_EQ(0, arial->MeasureString(String("\xCD\xB8")));
  EXPECT_EQ(0, arial->MeasureString(String("")));
  EXPECT_EQ(0, arial->MeasureString(String()));
  EXPECT_EQ(1, arial->MeasureString(String(std::string(100001, 'a').c_str())));

  // U+4E2D is in no Liberation or DejaVu face: fallback 1 ("New Gulim") lends it at 11 points, loaded
  // with the asking font's flags; no kerning between faces.
  ReferenceFace droid(FixtureFontPath("DroidSansFallbackFull.ttf"), 11, 0, 0);
  ReferenceFace liberation(Liberation(), 12, 0, 0);
  EXPECT_EQ(droid.Width(U"\u4E2D"), arial->MeasureString(String("\xE4\xB8\xAD")));
  String mixed("a\xE4\xB8\xAD");
  String::UnicodeArray units = mixed.Unicode();
  UI::FreeTypeFont::GlyphList glyphs;
  arial->GetFreeTypeFont()->MapGlyphs(units.get(), glyphs);
  ASSERT_EQ(2u, glyphs.size());
  EXPECT_EQ(arial->GetFreeTypeFont(), glyphs[0].m_pFont);
  EXPECT_EQ(m_canvas->GetFallbackFont(1)->GetFreeTypeFont(), glyphs[1].m_pFont);
  EXPECT_EQ(droid.Width(U"\u4E2D"), droid.Width(U"\u4E2D"));
  FT_Face lf = liberation.Face();
  FT_Load_Glyph(lf, FT_Get_Char_Index(lf, 'a'), FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
  FT_Glyph ga;
  FT_Get_Glyph(lf->glyph, &ga);
  FT_BBox ba;
  FT_Glyph_Get_CBox(ga, FT_GLYPH_BBOX_PIXELS, &ba);
  long advance = lf->glyph->advance.x;
  FT_Done_Glyph(ga);
  FT_Face df = droid.Face();
  FT_Load_Glyph(df, FT_Get_Char_Index(df, 0x4E2D), FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
  FT_Glyph gz;
  FT_Get_Glyph(df->glyph, &gz);
  FT_BBox bz;
  FT_Glyph_Get_CBox(gz, FT_GLYPH_BBOX_PIXELS, &bz);
  FT_Done_Glyph(gz);
  EXPECT_EQ(static_cast<int>(-ba.xMin + ((advance + 32) >> 6) + bz.xMax), arial->MeasureString(mixed));
  // Surrogate halves are looked up one unit at a time, so a character beyond the first plane is found
  // in no face.
  EXPECT_EQ(0, arial->MeasureString(String("\xF0\x9F\x98\x80")));
}

TEST_F(FreeTypeFontTest, FontFileSearchInTheFontFolders)
{
  // The user's font folder comes first; the file name is the name, the style suffix and ".ttf".
  hc::test::ScopedEnv home("HOME", hc::test::TempDir().c_str());
  std::string folder = hc::test::TempDir() + "/.local";
  ::mkdir(folder.c_str(), 0700);
  ::mkdir((folder + "/share").c_str(), 0700);
  ::mkdir((folder + "/share/fonts").c_str(), 0700);
  const char* names[] = {"Arial.ttf", "Arial Bold.ttf", "Arial Italic.ttf", "Arial Bold Italic.ttf"};
  for (const char* name : names)
    hc::test::WriteFileBytes(folder + "/share/fonts/" + name, ReadAll(Liberation()));
  for (int style = 0; style < 4; ++style)
  {
    Util::FilePath found = UI::FreeTypeFont::FindFontFile(String("Arial"), style & 1, style & 2);
    EXPECT_EQ(folder + "/share/fonts/" + names[style], found.GetString().c_str());
  }
  EXPECT_TRUE(UI::FreeTypeFont::FindFontFile(String("Nowhere"), false, false).IsEmpty());
}

TEST_F(FreeTypeFontTest, FileGivenUsesItsFaceWithoutSearch)
{
  std::string ttc = WriteCollection("given.ttc", "HcGiven", {"Regular", "Bold", "Italic"}, {0, 1, 2});
  UI::FontDescription d = Named("ignored", 12);
  d.m_sFilePath = Util::FilePath(ttc.c_str());
  auto first = MakeFont(d);
  ASSERT_TRUE(first->UsesFreeType());
  EXPECT_STREQ("HcGiven-Regular", FT_Get_Postscript_Name(first->GetFreeTypeFont()->GetFace()));
  d.m_nFaceIndex = 2;
  auto third = MakeFont(d);
  ASSERT_TRUE(third->UsesFreeType());
  EXPECT_STREQ("HcGiven-Italic", FT_Get_Postscript_Name(third->GetFreeTypeFont()->GetFace()));
  d.m_nFaceIndex = 5;
  EXPECT_FALSE(MakeFont(d)->UsesFreeType());
}

TEST_F(FreeTypeFontTest, CollectionsAreSearchedByPostScriptName)
{
  std::string ttc = WriteCollection("three.ttc", "HcThree", {"Regular", "Bold", "Italic"}, {0, 1, 2});
  Util::FilePath path(ttc.c_str());
  for (const char* name : {"HcThree-Regular", "HcThree-Bold", "HCTHREE-ITALIC "})
  {
    FT_Face face = UI::FreeTypeFont::OpenFaceByPostScriptName(path, String(name));
    ASSERT_NE(nullptr, face) << name;
    EXPECT_EQ(String(name).Simplified().ToLower(), String(FT_Get_Postscript_Name(face)).ToLower());
    FT_Done_Face(face);
  }
  // No face has the name: every face opened on the way is closed once (the sanitizer checks), none kept.
  EXPECT_EQ(nullptr, UI::FreeTypeFont::OpenFaceByPostScriptName(path, String("NoSuchFace")));

  // Through the system lookup: the registered collection's bold face is found by its name.
  ASSERT_TRUE(Platform::FontLookup::RegisterFontFile(String(ttc.c_str())));
  auto bold = MakeFont(Named("HcThree-Bold", 12));
  ASSERT_TRUE(bold->UsesFreeType());
  EXPECT_EQ(ttc, bold->GetFreeTypeFont()->GetDescription().m_sFilePath.GetString().c_str());
  EXPECT_EQ(1, bold->GetFreeTypeFont()->GetFace()->face_index);
}

TEST_F(FreeTypeFontTest, AHundredAndOneFacesFallBackToTheSystemRenderer)
{
  std::string ttc = WriteCollection("many.ttc", "HcMany", {"Regular"}, std::vector<int>(101, 0));
  EXPECT_EQ(nullptr, UI::FreeTypeFont::OpenFaceByPostScriptName(Util::FilePath(ttc.c_str()), String("HcMany-Regular")));
  ASSERT_TRUE(Platform::FontLookup::RegisterFontFile(String(ttc.c_str())));
  auto font = MakeFont(Named("HcMany-Regular", 12));
  EXPECT_FALSE(font->UsesFreeType());
  EXPECT_NE(nullptr, font->GetNSFont());
  EXPECT_GT(font->m_nLineHeight, 1);
  EXPECT_GT(font->MeasureString(String("abc")), 0);
}

} // namespace
