/*
 * Cuts text at a separator character into String pieces and builds FilePath objects from C
 * strings, comparing both with tables of expected results. Pieces are first turned into standard
 * strings, because a null String and an empty one are different results here. Each mismatch prints
 * the input that caused it.
 */
#include "Util/SplitString.h"
#include "Util/FilePath.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A piece as text, "<null>" for the null String, so a table shows where the two differ.
std::vector<std::string> Pieces(const std::vector<String>& pieces)
{
  std::vector<std::string> texts;
  for (const String& piece : pieces)
    texts.push_back(piece.IsNull() ? "<null>" : std::string(piece.c_str(), piece.Length()));
  return texts;
}

TEST(SplitStringTest, PiecesBetweenSeparatorsKeepEmptyOnesAndEndNullAfterAFinalSeparator)
{
  struct Case
  {
    char separator;
    const char* text;
    std::vector<std::string> pieces;
  };
  // A final separator adds a null piece, so "a\n" gives "a" and null, while the empty text gives
  // no piece at all.
  const Case cases[] = {
    {'\n', "a\n\nb", {"a", "", "b"}},
    {'\n', "", {}},
    {'\n', "abc", {"abc"}},
    {'\n', "a\n", {"a", "<null>"}},
    {'\n', "\n", {"", "<null>"}},
    {'\n', "\na", {"", "a"}},
    {'|', "/x/|/y/||", {"/x/", "/y/", "", "<null>"}},
    {'.', "\xff\xfe.b", {"\xff\xfe", "b"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.pieces, Pieces(SplitString(c.separator, String(c.text)))) << c.text;
  EXPECT_TRUE(SplitString('\n', String()).empty());
}

TEST(SplitStringTest, FilePathFromCTextIsEmptyForBlankTextAndAbsoluteOtherwise)
{
  char buffer[4096];
  // The relative row depends on this folder: "shot.png" is stored with the working directory in
  // front.
  const std::string cwd = ::getcwd(buffer, sizeof(buffer)) ? buffer : "";
  struct Case
  {
    const char* text;
    std::string stored;
  };
  const Case cases[] = {
    {nullptr, ""},
    {"", ""},
    {"  ", ""},
    {"/a/b.png", "/a/b.png"},
    {"shot.png", cwd + "/shot.png"},
    // Bytes that are not UTF-8 are a name like any other.
    {"/tmp/\xff.png", "/tmp/\xff.png"},
  };
  for (const Case& c : cases)
  {
    const Util::FilePath path(c.text);
    // A null C string must not be streamed, so the message substitutes a printable text for it.
    EXPECT_EQ(c.stored.empty(), path.IsEmpty()) << (c.text ? c.text : "<null>");
    EXPECT_EQ(c.stored, std::string(path.GetStoredString().c_str())) << (c.text ? c.text : "<null>");
  }
}

} // namespace
