#include "TestFonts.h"
#include "TextTestSupport.h"
#include "FuseFixture.h"
#include "TestEnvironment.h"

#include "Platform/FontLookup.h"
#include "UI/Text/FreeTypeFont.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using hc::test::FixtureFontPath;

class FontLookupTest : public hc::test::TextTest
{
protected:
  // The file and PostScript name that a name leads to; empty when the lookup finds nothing.
  static std::pair<std::string, std::string> Lookup(const char* name)
  {
    NSFont* font = Platform::FontLookup::FontWithName(String(name), 12.0f);
    if (font == nullptr)
      return {};
    std::pair<std::string, std::string> result(font->GetFilePath().c_str(), font->GetPostScriptName().c_str());
    font->Release();
    return result;
  }
};

TEST_F(FontLookupTest, NamesAndAliasesReachTheInstalledFiles)
{
  struct Case
  {
    const char* name;
    const char* file; // null: not found
  } cases[] = {
    {"Arial", "LiberationSans-Regular.ttf"},
    {"arial", "LiberationSans-Regular.ttf"},
    {"ArialMT", "LiberationSans-Regular.ttf"},
    {"Arial-BoldMT", "LiberationSans-Bold.ttf"},
    {"Arial-ItalicMT", "LiberationSans-Italic.ttf"},
    {"Arial-BoldItalicMT", "LiberationSans-BoldItalic.ttf"},
    {"Helvetica-Oblique", "LiberationSans-Italic.ttf"},
    {"Courier-BoldOblique", "LiberationMono-BoldItalic.ttf"},
    {"Courier", "LiberationMono-Regular.ttf"},
    {"Liberation Sans", "LiberationSans-Regular.ttf"},
    {"LiberationSerif-Bold", "LiberationSerif-Bold.ttf"},
    {"DejaVu Sans", "DejaVuSans.ttf"},
    {"DejaVuSans-Bold", "DejaVuSans-Bold.ttf"},
    {"ArialUnicodeMS", "DejaVuSans.ttf"},
    {"Arial Unicode MS", "DejaVuSans.ttf"},
    {"NewGulim", "DroidSansFallbackFull.ttf"},
    {"MicrosoftJhengHei", "DroidSansFallbackFull.ttf"},
    // Style that the family lacks, and names nobody has.
    {"Arial-CondensedBoldMT", nullptr},
    {"DroidSansFallback-Bold", nullptr},
    {"Nonexistent Family", nullptr},
    {"Arial-Wide", nullptr},
    {"", nullptr},
  };
  for (const Case& c : cases)
  {
    auto found = Lookup(c.name);
    if (c.file == nullptr)
      EXPECT_TRUE(found.first.empty()) << c.name << " -> " << found.first;
    else
      EXPECT_EQ(FixtureFontPath(c.file), found.first) << c.name;
  }
}

TEST_F(FontLookupTest, AConfigurationReadInTheBackgroundServesLookups)
{
  // A process of its own, whose lookup has not read fontconfig's configuration yet: the loading thread
  // reads the environment as the test left it, and the first lookup waits for it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
    {
      hc::test::UseFixtureFonts();
      Platform::FontLookup::LoadConfigInBackground();
      Platform::FontLookup::LoadConfigInBackground();
      const bool found = Lookup("Arial").first == FixtureFontPath("LiberationSans-Regular.ttf") &&
                         Lookup("NewGulim").first == FixtureFontPath("DroidSansFallbackFull.ttf") &&
                         Platform::FontLookup::GetConfig() != nullptr;
      std::exit(found ? 0 : 1);
    },
    ::testing::ExitedWithCode(0), "");
  // In this process, with the configuration read already or a load just started, the same answers.
  Platform::FontLookup::LoadConfigInBackground();
  EXPECT_EQ(FixtureFontPath("LiberationSans-Bold.ttf"), Lookup("Arial-BoldMT").first);
}

// fontconfig opens the file FONTCONFIG_FILE names with a plain open and reads it to its end: a FIFO
// would keep the configuration, and every lookup after it, waiting for good, and /dev/zero would feed it
// without end. Such a name is set aside, with one line, and the desktop's configuration read instead.
// Each case runs in a process of its own that has read no configuration yet (it is read once a
// process); an alarm ends one that waits.
// The folder of a case's files, made by the test's own process. The process that runs a death test's
// statement runs the test from its start again: it takes the folder from the environment and makes
// nothing.
bool g_bCaseFolderMadeHere = false;

std::string CaseFolder(const char* name)
{
  if (std::getenv("HC_FONTCONFIG_CASE_FOLDER") == nullptr)
  {
    setenv("HC_FONTCONFIG_CASE_FOLDER", hc::test::MakeTempSubdir(name).c_str(), 1);
    g_bCaseFolderMadeHere = true;
  }
  return std::getenv("HC_FONTCONFIG_CASE_FOLDER");
}

bool IsTheTestsOwnProcess()
{
  return g_bCaseFolderMadeHere;
}

TEST(FontLookupConfigTest, ANameThatHoldsNoFileIsSetAside)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string dir = CaseFolder("hostile-fontconfig");
  ASSERT_FALSE(dir.empty());
  const std::string fifo = dir + "/fonts.fifo";
  const std::string zero = dir + "/zero.conf";
  if (IsTheTestsOwnProcess())
  {
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    ASSERT_EQ(0, symlink("/dev/zero", zero.c_str()));
  }
  // A regular file whose read would wait for more to come, as the kernel's log does: a file of the FUSE
  // fixture that answers EAGAIN to a read that must not wait, and holds one that may. The test's own process serves it; the
  // children the death tests start see its mount and reach it through the link.
  const std::string log = dir + "/log.conf";
  const std::string noFuse = hc::test::FuseFixture::WhyUnavailable();
  std::unique_ptr<hc::test::FuseFixture> fuse;
  if (IsTheTestsOwnProcess() && noFuse.empty())
  {
    fuse = std::make_unique<hc::test::FuseFixture>();
    ASSERT_EQ(fuse->Problem(), "");
    hc::test::WriteFileBytes(fuse->BackingPath() + "/log.conf", "<fontconfig></fontconfig>\n");
    ASSERT_EQ(fuse->Command("nonblocking-eagain"), "ok");
    ASSERT_EQ(fuse->Command("blocking-read-waits"), "ok");
    ASSERT_EQ(0, symlink((fuse->MountPath() + "/log.conf").c_str(), log.c_str()));
  }
  struct Case
  {
    std::string name;
    const char* reason;
  };
  std::vector<Case> cases = {{fifo, "is a FIFO, not a file"}, {zero, "is a device, not a file"}};
  struct stat made;
  if (lstat(log.c_str(), &made) == 0)
    cases.push_back({log, "would make the program wait for more to come"});
  else if (IsTheTestsOwnProcess())
    std::printf("a FONTCONFIG_FILE whose read would wait is not tried: %s\n", noFuse.c_str());
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
      {
        alarm(30);
        setenv("FONTCONFIG_FILE", c.name.c_str(), 1);
        Platform::FontLookup::LoadConfigInBackground();
        const bool read = Platform::FontLookup::GetConfig() != nullptr;
        std::exit(read && std::getenv("FONTCONFIG_FILE") == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "Fonts: FONTCONFIG_FILE names " + c.name + ", which " + c.reason);
  }
  struct stat info;
  ASSERT_EQ(0, lstat(fifo.c_str(), &info));
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(FontLookupTest, NativeFontOfADescription)
{
  struct Case
  {
    const char* name;
    const char* fallback;
    bool bold, italic, condensed;
    const char* postScriptName;
  } cases[] = {
    {"Arial", nullptr, true, false, false, "LiberationSans-Bold"},
    {"Arial", nullptr, false, true, false, "LiberationSans-Italic"},
    {"Courier", nullptr, true, true, false, "LiberationMono-BoldItalic"},
    {"Helvetica", nullptr, false, true, false, "LiberationSans-Italic"},
    // Bold condensed Arial does not exist, so the family's plain face answers.
    {"Arial", nullptr, true, false, true, "LiberationSans"},
    {"Arial Unicode MS", "Arial", false, false, false, "DejaVuSans"},
    {"No Such Font", "Arial", true, false, false, "LiberationSans-Bold"},
    {"No Such Font", "Courier", false, false, false, "LiberationMono"},
    // The system font without a display is the fixture's "Sans".
    {"No Such Font", "Nor This", false, false, false, "DejaVuSans"},
    {"", nullptr, false, false, false, "DejaVuSans"},
  };
  for (const Case& c : cases)
  {
    UI::FontDescription d = Named(c.name, 13.0f);
    if (c.fallback)
      d.m_sFallbackFontName = String(c.fallback);
    d.m_bBold = c.bold;
    d.m_bItalic = c.italic;
    d.m_bCondensed = c.condensed;
    NSFont* font = UI::CreateNSFont(d);
    ASSERT_NE(nullptr, font) << c.name;
    EXPECT_STREQ(c.postScriptName, font->GetPostScriptName().c_str()) << c.name;
    EXPECT_EQ(13.0f, font->GetPointSize());
    String name;
    Util::FilePath file = UI::CopyFontFileFromCoreText(font, name);
    EXPECT_STREQ(c.postScriptName, name.c_str());
    EXPECT_STREQ(font->GetFilePath().c_str(), file.GetString().c_str());
    font->Release();
  }
}

TEST_F(FontLookupTest, ARegisteredFileIsFoundByName)
{
  std::string copy = RegisteredFontPath("Registered.ttf");
  auto makeCopy = [&copy] {
    hc::test::WriteFileBytes(copy, hc::test::RenamedFont(FixtureFontPath("LiberationMono-Bold.ttf"), "HcRegistered",
                                                          "Bold", "HcRegistered-Bold"));
  };
  makeCopy();
  EXPECT_FALSE(Platform::FontLookup::RegisterFontFile(String("/no/such/font.ttf")));
  EXPECT_TRUE(Platform::FontLookup::RegisterFontFile(String(copy.c_str())));
  EXPECT_TRUE(Lookup("HcRegistered").first.empty()) << "only a bold face";
  EXPECT_EQ(copy, Lookup("HcRegistered-Bold").first);
  EXPECT_EQ(copy, Lookup("Hc Registered-Bold").first);
  EXPECT_STREQ("HcRegistered-Bold", Lookup("HcRegistered-Bold").second.c_str());
  // A font description with that file registers it too, and uses the file itself.
  UI::FontDescription d = Named("Anything", 12.0f);
  d.m_sFilePath = Util::FilePath(copy.c_str());
  auto font = MakeFont(d);
  ASSERT_TRUE(font->UsesFreeType());
  EXPECT_EQ(copy, font->GetFreeTypeFont()->GetDescription().m_sFilePath.GetString().c_str());
  font.reset();
  // Once the file is gone the lookup no longer offers it.
  ::unlink(copy.c_str());
  EXPECT_TRUE(Lookup("HcRegistered-Bold").first.empty());
  // The file stays registered for the process; later tests find it whole again.
  makeCopy();
}

TEST_F(FontLookupTest, PangoDescriptionAtAbsoluteSize)
{
  NSFont* font = Platform::FontLookup::FontWithName(String("Arial-BoldMT"), 11.5f);
  ASSERT_NE(nullptr, font);
  ASSERT_NE(nullptr, font->GetPangoFontDescription());
  font->Retain();
  font->Release();
  EXPECT_STREQ("Liberation Sans", font->GetFamily().c_str());
  font->Release();
}

} // namespace
