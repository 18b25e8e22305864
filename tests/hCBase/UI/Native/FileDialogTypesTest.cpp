/*
 * Checks the plain string rules behind the file dialogs: turning a filter into a list of
 * extensions, giving a saved name an allowed extension, and swapping the extension when the format
 * changes.
 */
#include "UI/Native/FileDialogTypes.h"

#include <gtest/gtest.h>

namespace {

using namespace UI::Native::FileDialog;

TEST(FileDialogTypesTest, FiltersSplitIntoExtensions)
{
  struct Case
  {
    bool save;
    const char* filter;
    FileTypes types;
  };
  // In save filters a dot separates types, so "*.tar.gz" gives tar and gz; in open filters the
  // line break does and dots are dropped, so ".tar.gz" becomes targz. A bare wildcard or empty
  // filter gives an empty list.
  const Case cases[] = {
    {true, "*.png", {"png"}},
    {true, "*.wav;*.aif", {"wav", "aif"}},
    {true, "*.tar.gz", {"tar", "gz"}},
    {true, "*.*", {}},
    {true, "", {}},
    {true, "*.png\n*.jpg", {"png", "jpg"}},
    {false, ".wav\n.aif", {"wav", "aif"}},
    {false, "wav", {"wav"}},
    {false, ".tar.gz", {"targz"}},
    {false, ".wav\n\n", {"wav"}},
    {false, "", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.types, c.save ? GetSaveFilterTypes(String(c.filter)) : GetOpenFilterTypes(String(c.filter)))
      << c.filter;
  EXPECT_EQ("wav", GetPatternExtension(String("*.wav")));
  EXPECT_EQ("gz", GetPatternExtension(String("*.tar.gz")));
  EXPECT_EQ("*.png *.jpg", DescribeTypes({"png", "jpg"}));
}

TEST(FileDialogTypesTest, SavedNamesGetAnAllowedExtension)
{
  struct Case
  {
    const char* path;
    FileTypes types;
    const char* result;
  };
  // Only the last extension of the file name counts, compared without regard to case, and the
  // first type is appended if it is not allowed: a.zip becomes a.zip.tar. Dots in folder names are
  // ignored, a byte that is not valid UTF-8 does not upset the comparison, and an empty list
  // changes nothing.
  const Case cases[] = {
    {"/d/shot", {"png"}, "/d/shot.png"},
    {"/d/a.txt", {"png"}, "/d/a.txt.png"},
    {"/d/B.PNG", {"png"}, "/d/B.PNG"},
    {"/d/a.gz", {"tar", "gz"}, "/d/a.gz"},
    {"/d/a.zip", {"tar", "gz"}, "/d/a.zip.tar"},
    {"/d.x/shot", {"png"}, "/d.x/shot.png"},
    {"/d/.png", {"png"}, "/d/.png"},
    {"/d/shot.", {"png"}, "/d/shot..png"},
    {"/d/\xff.PnG", {"png"}, "/d/\xff.PnG"},
    {"/d/anything", {}, "/d/anything"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, WithAllowedExtension(c.path, c.types)) << c.path;
}

TEST(FileDialogTypesTest, AFormatChangeSwapsOnlyAKnownExtension)
{
  const FileTypes known = {"wav", "aif"};
  EXPECT_EQ("take.aif", SwapExtension("take.wav", known, "aif"));
  EXPECT_EQ("take.aif", SwapExtension("take.WAV", known, "aif"));
  EXPECT_EQ("take.wav", SwapExtension("take.aif", known, "wav"));
  EXPECT_EQ("take.txt", SwapExtension("take.txt", known, "aif"));
  EXPECT_EQ("take", SwapExtension("take", known, "aif"));
  // With no known extensions, even a matching-looking name is left alone.
  EXPECT_EQ("take.wav", SwapExtension("take.wav", {}, "aif"));
}

} // namespace
