#include "ScopedEnv.h"
#include "TestEnvironment.h"
#include "TestFonts.h"
#include "TextTestSupport.h"

#include "Platform/FontLookup.h"
#include "UI/Text/FreeTypeFont.h"
#include "UI/Text/StringWidthCache.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

// Font files and the width cache's folder are the ones their texts name, a backslash being a letter
// of a name: the file the path's canonical text names (the backslash read as a separator) is never
// opened, registered or written instead.
namespace {

std::string FontBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class FontFileNamesTest : public hc::test::TextTest
{
protected:
  void SetUp() override
  {
    TextTest::SetUp();
    m_dir = hc::test::MakeTempSubdir("font-names");
    ASSERT_EQ(0, mkdir((m_dir + "/a").c_str(), 0700));
    // Where the canonical text leads there is no font at all.
    hc::test::WriteFileBytes(m_dir + "/a/b.ttf", "not a font");
  }

  std::string m_dir;
};

TEST_F(FontFileNamesTest, AGivenFileIsOpenedByItsName)
{
  hc::test::WriteFileBytes(m_dir + "/a\\b.ttf", FontBytes(Liberation()));
  UI::FontDescription d = Named("ignored", 12);
  d.m_sFilePath = Util::FilePath(String((m_dir + "/a\\b.ttf").c_str()));
  EXPECT_TRUE(MakeFont(d)->UsesFreeType());
}

TEST_F(FontFileNamesTest, TheFontFoldersAreSearchedWhereTheirTextsLead)
{
  // The home folder "h\x" holds the user's fonts; "h/x" holds none.
  const std::string home = m_dir + "/h\\x";
  for (const char* folder : {"", "/.local", "/.local/share", "/.local/share/fonts"})
    ASSERT_EQ(0, mkdir((home + folder).c_str(), 0700));
  hc::test::WriteFileBytes(home + "/.local/share/fonts/HcFolder.ttf", FontBytes(Liberation()));
  hc::test::ScopedEnv variable("HOME", home.c_str());
  const Util::FilePath found = UI::FreeTypeFont::FindFontFile(String("HcFolder"), false, false);
  EXPECT_EQ(home + "/.local/share/fonts/HcFolder.ttf", found.GetStoredString().c_str());
}

TEST_F(FontFileNamesTest, TheSystemRendererRegistersTheFileByItsName)
{
  // Registered fonts stay for the process: the file lives as long, under a family no test looks up.
  const std::string path = RegisteredFontPath("a\\b.ttf");
  hc::test::WriteFileBytes(path, hc::test::RenamedFont(Liberation(), "HcBackslashName", "Regular",
                                                       "HcBackslashName-Regular"));
  UI::FontDescription d = Named("HcBackslashName", 12);
  d.m_sFilePath = Util::FilePath(String(path.c_str()));
  NSFont* font = UI::CreateNSFont(d);
  ASSERT_NE(nullptr, font);
  EXPECT_EQ(path, font->GetFilePath().c_str());
  font->Release();
}

TEST_F(FontFileNamesTest, TheWidthCacheIsSavedInItsFolder)
{
  const std::string fontFile = m_dir + "/a\\b.ttf";
  hc::test::WriteFileBytes(fontFile, "the cache only looks at the file's time");
  UI::FontDescription d = Named("Arial", 12);
  d.m_sFilePath = Util::FilePath(String(fontFile.c_str()));
  const std::string folder = m_dir + "/cache\\app\\";
  {
    UI::StringWidthCache cache(m_canvas.get(), String(folder.c_str()));
    cache.AddWidth(String("x"), d, 7);
    EXPECT_EQ(folder + "/stringCache.dat", cache.GetFilePath().c_str());
  }
  struct stat info;
  EXPECT_EQ(0, stat((folder + "/stringCache.dat").c_str(), &info));
  EXPECT_NE(0, stat((m_dir + "/cache/app").c_str(), &info));
  {
    UI::StringWidthCache again(m_canvas.get(), String(folder.c_str()));
    EXPECT_EQ(7, again.GetWidth(String("x"), d).GetValueOr(-1));
  }
  // A changed font file, not the one the canonical text names, makes the widths stale.
  struct utimbuf later = {1500000000, 1500000000};
  ASSERT_EQ(0, utime(fontFile.c_str(), &later));
  UI::StringWidthCache stale(m_canvas.get(), String(folder.c_str()));
  EXPECT_EQ(0, stale.GetEntryCount());
}

} // namespace
