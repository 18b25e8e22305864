// SVG images from files: placement, failures, the clip, and real icons whose pixels follow from their
// path geometry.
#include "SvgTestSupport.h"
#include "VectorTestSupport.h"

#include "TestEnvironment.h"
#include "UI/Drawing/AGGRenderer.h"
#include "UI/Drawing/SVGImage.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace {

using VectorTest::Surface;

// Wraps the body in an XML declaration and an svg root, writes it to the test's temporary
// directory and returns the full path, ready for the constructor or for Load.
std::string WriteSvg(const std::string& name, const std::string& body)
{
  const std::string path = hc::test::TempDir() + "/" + name;
  hc::test::WriteFileBytes(path, "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">" + body +
                                     "</svg>");
  return path;
}

// Each pixel as 'X' (the colour), '.' (white) or '?' (anything else), row by row.
std::string Picture(const Surface& surface, uint32_t colour, int width, int height)
{
  std::string text;
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width; ++x)
    {
      const uint32_t p = surface.Pixel(x, y);
      // Blended edge pixels come out as '?', so the expected pictures do not depend on the exact
      // blend. The drawing's colour must not be white, or it could not be told from the background
      // in the text.
      text += p == colour ? 'X' : p == 0xFFFFFFFFu ? '.' : '?';
    }
    text += '\n';
  }
  return text;
}

TEST(SVGImage, DrawsAtItsOwnCoordinatesOnWhite)
{
  UI::SVGImage image(String(WriteSvg("rect.svg", "<rect x='0' y='0' width='10' height='10'/>").c_str()));
  EXPECT_EQ("", std::string(image.GetLoadError().c_str()));
  // Starting from black shows that Draw paints the background white itself: the pixels outside the
  // rectangle must change.
  Surface surface(40, 60, 0xFF000000u);
  image.Draw(&surface.context);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(x < 10 && y < 10 ? 0xFF000000u : 0xFFFFFFFFu, surface.Pixel(x, y)) << x << "," << y;

  // A second draw must give the same pixels, so drawing may not leave anything behind in the image
  // that shifts or alters the next one.
  const std::vector<uint32_t> first = surface.Pixels();
  image.Draw(&surface.context);
  EXPECT_EQ(first, surface.Pixels());

  // A drawing as large as the target reaches its last column and row.
  UI::SVGImage whole(String(WriteSvg("whole.svg", "<rect width='40' height='60' fill='#00ff00'/>").c_str()));
  whole.Draw(&surface.context);
  for (uint32_t pixel : surface.Pixels())
    ASSERT_EQ(0xFF00FF00u, pixel);
}

// The rectangle spans 1..4 by 1..3, so its centre is (2.5, 2). Doubled, it spans -0.5..5.5 by
// 0..4, which fills columns 0 to 4 and half of column 5, the '?'. Turned by 90 degrees it spans
// 1.5..3.5 by 0.5..3.5; the offset (0.5, -0.5) puts it on whole pixels, 2..4 by 0..3, so no edge
// blends.
TEST(SVGImage, Placement)
{
  struct Case
  {
    const char* what;
    double scale, rotation, dx, dy;
    const char* picture;
  } const cases[] = {
    {"as drawn", 1, 0, 0, 0,
     "......\n"
     ".XXX..\n"
     ".XXX..\n"
     "......\n"
     "......\n"
     "......\n"},
    {"moved", 1, 0, 2, 3,
     "......\n"
     "......\n"
     "......\n"
     "......\n"
     "...XXX\n"
     "...XXX\n"},
    {"doubled about the centre", 2, 0, 0, 0,
     "XXXXX?\n"
     "XXXXX?\n"
     "XXXXX?\n"
     "XXXXX?\n"
     "......\n"
     "......\n"},
    {"turned a quarter about the centre", 1, 90, 0.5, -0.5,
     "..XX..\n"
     "..XX..\n"
     "..XX..\n"
     "......\n"
     "......\n"
     "......\n"},
  };
  const std::string path = WriteSvg("small.svg", "<rect x='1' y='1' width='3' height='2' fill='#0000ff'/>");
  for (const Case& c : cases)
  {
    UI::SVGImage image(String(path.c_str()));
    // The placement fields are set after the file is loaded and take effect at the next Draw.
    image.m_dScale = c.scale;
    image.m_dRotation = c.rotation;
    image.m_dOffsetX = c.dx;
    image.m_dOffsetY = c.dy;
    Surface surface(6, 6, 0xFF000000u);
    image.Draw(&surface.context);
    EXPECT_EQ(c.picture, Picture(surface, 0xFF0000FFu, 6, 6)) << c.what;
  }
}

TEST(SVGImage, FailuresAreReportedAndWhatWasReadIsDrawn)
{
  UI::SVGImage empty;
  // The values start at 9, so a call that left them alone would be noticed; with nothing loaded
  // all four have to become 0.
  double x1 = 9, y1 = 9, x2 = 9, y2 = 9;
  empty.GetBoundingBox(&x1, &y1, &x2, &y2);
  EXPECT_EQ(0.0, x1 + y1 + x2 + y2);

  const std::string missing = hc::test::TempDir() + "/missing.svg";
  UI::SVGImage absent;
  EXPECT_FALSE(absent.Load(missing.c_str()));
  EXPECT_NE(std::string::npos, std::string(absent.GetLoadError().c_str()).find("missing.svg"));
  // Drawing after a failed load still paints the target white, so old content does not show
  // through.
  Surface surface(8, 8, 0xFF000000u);
  absent.Draw(&surface.context);
  for (uint32_t pixel : surface.Pixels())
    ASSERT_EQ(0xFFFFFFFFu, pixel);

  UI::SVGImage broken;
  // Parsing stops at the arc. The rectangle before it is kept and drawn, and the one at x = 5
  // after it is never reached, which the two pixels below check.
  EXPECT_FALSE(broken.Load(WriteSvg("arc.svg", "<rect width='2' height='2'/><path d='M 0 4 L 4 4 A 1 1 0 0 1 0 8'/>"
                                               "<rect x='5' width='2' height='2'/>")
                             .c_str()));
  EXPECT_STREQ("parse_path: Command A: NOT IMPLEMENTED YET", broken.GetLoadError().c_str());
  broken.Draw(&surface.context);
  EXPECT_EQ(0xFF000000u, surface.Pixel(0, 0));
  EXPECT_EQ(0xFFFFFFFFu, surface.Pixel(5, 0));

  UI::SVGImage malformed;
  const std::string path = hc::test::TempDir() + "/malformed.svg";
  hc::test::WriteFileBytes(path, "<svg><rect width='2' height='2'/>");
  EXPECT_FALSE(malformed.Load(path.c_str()));
  EXPECT_FALSE(std::string(malformed.GetLoadError().c_str()).empty());
  // The same object is loaded again after a failure: a good file has to return true and clear the
  // earlier error.
  EXPECT_TRUE(malformed.Load(WriteSvg("good.svg", "<rect width='1' height='1'/>").c_str()));
  EXPECT_STREQ("", malformed.GetLoadError().c_str());
}

TEST(SVGImage, PaintsOnlyInsideTheClipFromTheOrigin)
{
  const std::string path = WriteSvg("big.svg", "<rect x='-50' y='-50' width='100' height='100' fill='#ff0000'/>"
                                              "<rect width='1' height='1'/>");
  UI::SVGImage image(String(path.c_str()));
  Surface surface(20, 20, 0xFF123456u);
  // The rectangle is given as left, right, top, bottom, with the right and bottom pixels included:
  // columns 5 to 14 and rows 4 to 12.
  surface.context.SetClipRect(UI::Rect(5, 14, 4, 12));
  surface.context.SetOrigin(UI::Point(6, 5));
  image.Draw(&surface.context);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
    {
      // The renderer's buffer starts at the origin: the clip's column 5 and row 4 lie before it.
      const bool inClip = x >= 6 && x <= 14 && y >= 5 && y <= 12;
      // The origin (6, 5) is where the drawing's (0, 0) lands, so the 1 x 1 black rectangle covers
      // just that pixel and the large red one fills the rest of the clip. Pixels outside must keep
      // the starting colour.
      const uint32_t expected = !inClip ? 0xFF123456u : (x == 6 && y == 5) ? 0xFF000000u : 0xFFFF0000u;
      ASSERT_EQ(expected, surface.Pixel(x, y)) << x << "," << y;
    }

  // Drawn through a renderer of one's own, with its compositing operation ignored.
  Surface second(20, 20, 0xFF123456u);
  UI::AGGRenderer renderer("Own renderer", &second.context);
  renderer.SetCompOp(0);
  image.DrawWithRenderer(renderer);
  // Without a clip or an origin the red rectangle, reaching from -50 to 50, covers the surface up
  // to its last pixel.
  EXPECT_EQ(0xFFFF0000u, second.Pixel(19, 19));
  EXPECT_EQ(0xFF000000u, second.Pixel(0, 0));
}

// The vertex limit is met while rendering, not while parsing. Load therefore succeeds with no
// error, and GetLoadError gives the message after Draw; a caller that wants to know has to ask
// again then.
TEST(SVGImage, ADrawingTooLargeToDrawIsReported)
{
  // The square before the zigzag is drawn, and the draw tells why the rest is missing.
  UI::SVGImage image;
  ASSERT_TRUE(image.Load(WriteSvg("zigzag.svg", SvgTest::SquareThenTooManyVertices()).c_str()));
  EXPECT_STREQ("", image.GetLoadError().c_str());
  Surface surface(16, 16, 0xFF000000u);
  image.Draw(&surface.context);
  EXPECT_STREQ("The drawing needs more than 1000000 vertices; it was drawn up to there",
               image.GetLoadError().c_str());
  EXPECT_EQ(0xFF000000u, surface.Pixel(1, 1));
  EXPECT_EQ(0xFFFFFFFFu, surface.Pixel(10, 10));
}

const char* const kIcons = "/usr/share/icons/Adwaita/scalable";

TEST(SVGImage, AdwaitaIconsWithHolesRenderOpen)
{
  struct Case
  {
    const char* file;
    uint32_t colour;
    const char* picture; // 16 x 16
  } const cases[] = {
    // Outer square 3.99..12 by 3.99..12.004, hole 5.99..10 by 5.99..10.004 drawn the other way round and
    // reached by "z m 2 2": the hole's pixels 6..9 stay white, the ring's whole pixels take the colour,
    // the edges that cut a pixel blend.
    {"ui/window-maximize-symbolic.svg", 0xFF2E3436u,
     "................\n"
     "................\n"
     "................\n"
     "....????????....\n"
     "...?XXXXXXXX....\n"
     "...?XX????XX....\n"
     "...?X?....XX....\n"
     "...?X?....XX....\n"
     "...?X?....XX....\n"
     "...?X?....XX....\n"
     "...?XXXXXXXX....\n"
     "...?XXXXXXXX....\n"
     "................\n"
     "................\n"
     "................\n"
     "................\n"},
    // A square 1.97..14.03 with corners of radius 1.32 and two holes, 7..9 by 4..6 and 7..9 by 7..12, in absolute
    // commands after "z" and a relative "m0 3" from the first hole's start.
    {"legacy/preferences-system-details-symbolic.svg", 0xFF474747u,
     "................\n"
     "...??????????...\n"
     "..?XXXXXXXXXX?..\n"
     ".?XXXXXXXXXXXX?.\n"
     ".?XXXXX..XXXXX?.\n"
     ".?XXXXX..XXXXX?.\n"
     ".?XXXXXXXXXXXX?.\n"
     ".?XXXXX..XXXXX?.\n"
     ".?XXXXX..XXXXX?.\n"
     ".?XXXXX..XXXXX?.\n"
     ".?XXXXX..XXXXX?.\n"
     ".?XXXXX..XXXXX?.\n"
     ".?XXXXXXXXXXXX?.\n"
     "..?XXXXXXXXXX?..\n"
     "...??????????...\n"
     "................\n"},
  };
  for (const Case& c : cases)
  {
    const std::string path = std::string(kIcons) + "/" + c.file;
    struct stat info;
    // GTEST_SKIP leaves the whole test, so one missing icon also skips the rows after it.
    if (::stat(path.c_str(), &info) != 0)
      GTEST_SKIP() << "no Adwaita icons";
    UI::SVGImage image(String(path.c_str()));
    EXPECT_STREQ("", image.GetLoadError().c_str());
    Surface surface(16, 16, 0xFF000000u);
    image.Draw(&surface.context);
    EXPECT_EQ(c.picture, Picture(surface, c.colour, 16, 16)) << c.file;
  }
}

// Runs the loader and the renderer over the installed icon set. Single files may fail to load, for
// example by using a command the parser does not implement, so the test counts successes instead
// of requiring all of them.
TEST(SVGImage, EveryAdwaitaIconLoadsAndDraws)
{
  std::vector<std::string> files;
  DIR* top = ::opendir(kIcons);
  if (top == nullptr)
    GTEST_SKIP() << "no Adwaita icons";
  while (dirent* folder = ::readdir(top))
  {
    // Skips "." and ".." as well as hidden folders.
    if (folder->d_name[0] == '.')
      continue;
    const std::string sub = std::string(kIcons) + "/" + folder->d_name;
    // opendir returns null for an entry that is not a directory, so plain files at the top level
    // are passed over.
    if (DIR* dir = ::opendir(sub.c_str()))
    {
      while (dirent* entry = ::readdir(dir))
        if (std::string(entry->d_name).find(".svg") != std::string::npos)
          files.push_back(sub + "/" + entry->d_name);
      ::closedir(dir);
    }
  }
  ::closedir(top);

  int loaded = 0;
  Surface surface(16, 16, 0xFF000000u);
  for (const std::string& file : files)
  {
    UI::SVGImage image(String(file.c_str()));
    loaded += image.GetLoadError().IsEmpty() ? 1 : 0;
    // Images with a load error are drawn too, so partly read drawings go through the renderer as
    // well.
    image.Draw(&surface.context);
  }
  // Both numbers are lower bounds, so a larger icon set passes too. With exactly 600 files, up to
  // 21 could fail to load.
  EXPECT_GE(files.size(), 600u);
  EXPECT_GE(loaded, 579);
}

} // namespace
