#include "TestAutomation/Screenshot.h"
#include "UI/Drawing/DIBits.h"
#include "Util/FilePath.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

// A backslash is an ordinary character of a file name here: the picture goes to the name as chosen,
// not to the file the canonical path ("\" read as "/") would name.
TEST(ScreenshotNames, ThePictureIsWrittenToTheChosenNameByteForByte)
{
  const std::string folder = hc::test::MakeTempSubdir("screenshot-names");
  ASSERT_EQ(0, ::mkdir((folder + "/a").c_str(), 0700));
  const boost::shared_ptr<UI::DIBits> image = UI::DIBits::Create(UI::Size(3, 2), checked_value<uint32>(0xFF102030u));
  const std::string chosen = folder + "/a\\b.png";
  EXPECT_EQ(0, UI::WritePNGFile(image, Util::FilePath(chosen.c_str()), nullptr, nullptr, false));
  struct stat info;
  EXPECT_EQ(0, ::stat(chosen.c_str(), &info));
  EXPECT_NE(0, ::lstat((folder + "/a/b.png").c_str(), &info));
}

} // namespace
