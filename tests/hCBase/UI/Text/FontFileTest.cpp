#include "TestEnvironment.h"
#include "TextTestSupport.h"

#include "UI/Text/FontFile.h"
#include "UI/Text/FTLibraryWrapper.h"
#include "Util/CriticalSection.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <unistd.h>

namespace {

using hc::test::FixtureFontPath;

class FontFileTest : public hc::test::TextTest
{
protected:
  static FT_Face Open(const std::string& path, long index = 0)
  {
    Atomic::CriticalSection::Locker lock(UI::FTLibraryWrapper::GetCriticalSection());
    return UI::FontFile::OpenFace(UI::FTLibraryWrapper::Instance()->m_library, path, index);
  }

  static void Close(FT_Face face)
  {
    Atomic::CriticalSection::Locker lock(UI::FTLibraryWrapper::GetCriticalSection());
    FT_Done_Face(face);
  }

  // The advance of a glyph at 12 points: the face really reads its file's bytes.
  static long AdvanceOf(FT_Face face, char32_t character)
  {
    if (FT_Set_Char_Size(face, 0, 12 * 64, 72, 72) != 0 ||
        FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_DEFAULT) != 0)
      return -1;
    return face->glyph->advance.x;
  }

  static std::string Copy(const std::string& from, const std::string& to)
  {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return to;
  }
};

TEST_F(FontFileTest, FacesOfOneFileShareOneMapping)
{
  const std::string regular = Liberation("Regular");
  FT_Face a = Open(regular);
  FT_Face b = Open(regular);
  FT_Face bold = Open(Liberation("Bold"));
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  ASSERT_NE(nullptr, bold);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->stream->base, b->stream->base);
  EXPECT_NE(a->stream->base, bold->stream->base);
  EXPECT_EQ(a->stream->base, UI::FontFile::Open(regular)->GetData());

  // The mapping lasts as long as some face reads it, whoever else lets go.
  const long advance = AdvanceOf(a, U'W');
  Close(a);
  EXPECT_EQ(advance, AdvanceOf(b, U'W'));
  EXPECT_GT(advance, 0);
  Close(b);
  Close(bold);
}

TEST_F(FontFileTest, AFileWrittenAnewIsMappedAnew)
{
  const std::string path = Copy(Liberation("Regular"), hc::test::TempDir() + "/changing.ttf");
  FT_Face before = Open(path);
  ASSERT_NE(nullptr, before);
  ASSERT_STREQ("LiberationSans", FT_Get_Postscript_Name(before));

  // Replaced under the same name while the first face is open: the new face reads the new file, the
  // open one keeps reading what it opened.
  ASSERT_EQ(0, ::unlink(path.c_str()));
  Copy(Liberation("Bold"), path);
  FT_Face after = Open(path);
  ASSERT_NE(nullptr, after);
  EXPECT_STREQ("LiberationSans-Bold", FT_Get_Postscript_Name(after));
  EXPECT_STREQ("LiberationSans", FT_Get_Postscript_Name(before));
  EXPECT_GT(AdvanceOf(before, U'a'), 0);
  Close(before);
  Close(after);
}

TEST_F(FontFileTest, RefusedFilesAndFacesKeepNothing)
{
  const std::string empty = hc::test::TempDir() + "/empty.ttf";
  hc::test::WriteFileBytes(empty, "");
  const std::string text = hc::test::TempDir() + "/text.ttf";
  hc::test::WriteFileBytes(text, "not a font at all");
  struct Case
  {
    std::string path;
    long index;
  } cases[] = {
    {hc::test::TempDir() + "/missing.ttf", 0},
    {hc::test::TempDir(), 0},
    {empty, 0},
    {text, 0},
    // A face index the file does not have: FreeType refuses it after taking the mapping, and the
    // sanitizer's leak check sees that the mapping is given back.
    {Liberation("Regular"), 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nullptr, Open(c.path, c.index)) << c.path << " " << c.index;
  EXPECT_EQ(nullptr, UI::FontFile::Open(empty));
  EXPECT_NE(nullptr, UI::FontFile::Open(text));
}

} // namespace
