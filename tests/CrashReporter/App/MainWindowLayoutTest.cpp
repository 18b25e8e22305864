/*
 * Packs variants of the main window's layout into resource files, loads each with its own
 * ResourceManager and compares what UI::CheckMainWindowLayout returns with the exact text
 * expected, where an empty text means the layout is accepted. Both tests start from the layout
 * packed beside the test program and stop at once if it can't be loaded. The variants are made by
 * editing that text, so the helpers depend on how it is written: the tag spelling, the attribute
 * order and one child to a line.
 */
#include "CrashReporter/App/MainWindowLayout.h"

#include "ResourcePacker.h"
#include "TestEnvironment.h"
#include "Util/FolderPath.h"
#include "Util/Path.h"
#include "Util/ResourceManager.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

using Util::ResourceManager;

// The layout the build packs beside this test program, as it does beside the reporter.
std::string PackedLayout()
{
  ResourceManager packed;
  if (!packed.Load(Util::FolderPath(Util::Path::GetApplicationFolder(true))))
    return std::string();
  const char* data = nullptr;
  uint32_t size = 0;
  packed.GetEmbedded(UI::kMainWindowLayoutResource, data, size);
  // The bytes are copied into the string while `packed` still exists, so the result doesn't depend
  // on the manager's lifetime. A missing resource leaves `data` null and gives an empty string, as
  // a failed load does.
  return data != nullptr ? std::string(data, size) : std::string();
}

// The layout with the line of one child replaced (or removed, for an empty line).
std::string WithChildLine(std::string layout, const std::string& name, const std::string& line)
{
  // Matches only a child whose first attribute is Name; the closing quote keeps a longer name from
  // matching. If nothing matches, the empty result is packed as an empty layout, whose problem
  // text differs from what these cases expect, so the case fails instead of passing unnoticed.
  const size_t at = layout.find("<Child Name=\"" + name + "\"");
  if (at == std::string::npos)
    return std::string();
  const size_t end = layout.find('\n', at);
  // Replaces from the tag up to the newline, which stays. A child written over several lines would
  // lose only its first.
  return layout.replace(at, end - at, line);
}

// Nests `depth` children inside one another under the root. The attributes follow the tag name
// directly, so they must begin with a space.
std::string Deep(int depth, const std::string& attributes)
{
  std::string text = "<hCCanvasLayout-1>";
  for (int i = 0; i < depth; ++i)
    text += "<Child" + attributes + ">";
  for (int i = 0; i < depth; ++i)
    text += "</Child>";
  return text + "</hCCanvasLayout-1>";
}

// A resources file that loads but does not lay out the main window's controls is refused, whatever
// state its layout is in; the reason names what is wrong.
TEST(MainWindowLayoutTest, OnlyALayoutThatPlacesEveryControlServes)
{
  const std::string layout = PackedLayout();
  ASSERT_FALSE(layout.empty());
  const std::string none = "holds no layout of the main window";
  const std::string unreadable = "holds a layout of the main window that cannot be read";
  auto unplaced = [](const char* name) {
    return "holds a layout of the main window that does not place \"" + std::string(name) + "\" inside the window";
  };
  struct Case
  {
    const char* m_what;
    std::string m_layout; // empty: no layout resource at all
    // The exact text the check must return; empty when the layout serves.
    std::string m_problem;
  };
  // Rectangles are judged against a window of 446 by 535: the Comments Box at Y 500 with height
  // 140 ends at 640, below the edge, while its right side, 20 + 406 = 426, still fits.
  const Case cases[] = {
    {"packed", layout, ""},
    {"absent", "", none},
    {"empty", std::string(), none},
    {"garbage", std::string("\x89PNG\r\n\x1a\n\x01\x02<<>>", 14), unreadable},
    {"another document", "<html><body/></html>", unreadable},
    {"nested 100,000 deep", Deep(100000, ""), unreadable},
    {"nested within the parser's bound", Deep(100, " Name=\"Submit Button\" X=\"1\" Y=\"1\" Width=\"5\" Height=\"5\""), unplaced("Program Crashed Explanation")},
    {"no Send", WithChildLine(layout, "Submit Button", ""), unplaced("Submit Button")},
    {"Ignore of no size", WithChildLine(layout, "Ignore Button", "<Child Name=\"Ignore Button\" X=\"214\" Y=\"500\" Width=\"0\" Height=\"20\" />"),
     unplaced("Ignore Button")},
    {"a damaged number", WithChildLine(layout, "Email Edit", "<Child Name=\"Email Edit\" X=\"20\" Y=\"4:7\" Width=\"406\" Height=\"22\" />"),
     unplaced("Email Edit")},
    {"below the window", WithChildLine(layout, "Comments Box", "<Child Name=\"Comments Box\" X=\"20\" Y=\"500\" Width=\"406\" Height=\"140\" />"),
     unplaced("Comments Box")},
    {"named by its text", WithChildLine(layout, "Submit Button", "<Child X=\"326\" Y=\"500\" Width=\"100\" Height=\"20\">Submit Button</Child>"), ""},
  };
  int index = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_what);
    // Another resource is packed in every case, so "absent" tests a file without a layout and not
    // an empty pack.
    std::vector<ResourcePacker::Resource> resources = {{"UI/png/alert.png", "png"}};
    // The case's name decides this, not its text: "empty" packs the resource with no bytes, and
    // both must give the same problem.
    if (std::string(c.m_what) != "absent")
      resources.push_back({UI::kMainWindowLayoutResource, c.m_layout});
    const std::string base = hc::test::MakeTempSubdir("layout-" + std::to_string(index++));
    ASSERT_EQ(0, mkdir((base + "/Resources").c_str(), 0700));
    hc::test::WriteFileBytes(base + "/Resources/resources.resembed", ResourcePacker::Pack(resources));
    ResourceManager manager;
    // Load takes the folder that contains Resources, not Resources itself.
    ASSERT_TRUE(manager.Load(Util::FolderPath(base.c_str())));
    EXPECT_EQ(c.m_problem, UI::CheckMainWindowLayout(manager).c_str());
  }
}

// The layout reader applies each child's elements in order: a later rectangle for the same name
// replaces the earlier one, a later element without one keeps it, and the window's own rectangle, when
// the layout gives one, must stay the client area.
TEST(MainWindowLayoutTest, ReadsTheLayoutAsTheWindowDoes)
{
  const std::string layout = PackedLayout();
  ASSERT_FALSE(layout.empty());
  const std::string end = "</hCCanvasLayout-1>";
  const size_t close = layout.rfind(end);
  ASSERT_NE(std::string::npos, close);
  // Inserts just before the root's closing tag, so the added element comes after every packed
  // child and is applied last.
  auto before = [&](const std::string& text) { return std::string(layout).insert(close, text); };
  auto rooted = [&](const std::string& attributes) {
    std::string text = layout;
    // 18 is the length of the bare root tag. If the packed root had attributes, find would fail
    // and replace would throw.
    return text.replace(text.find("<hCCanvasLayout-1>"), 18, "<hCCanvasLayout-1 " + attributes + ">");
  };
  const std::string sendUnplaced =
    "holds a layout of the main window that does not place \"Submit Button\" inside the window";
  const std::string moved = "holds a layout of the main window that moves the window's own area";
  struct Case
  {
    const char* m_what;
    std::string m_layout;
    std::string m_problem;
  };
  // The first rectangle spans X -5 to 95, so it leaves the window on the left. "The window moved"
  // keeps the size and changes only X, which shows that position counts as well as size.
  const Case cases[] = {
    {"a later rectangle out of the window", before("<Child Name=\"Submit Button\" X=\"-5\" Y=\"500\" Width=\"100\" Height=\"20\" />"),
     sendUnplaced},
    {"a later element without a rectangle", before("<Child Name=\"Submit Button\"><Property Name=\"a\" Type=\"b\" Value=\"c\"/></Child>"),
     ""},
    {"a new child of the same name", before("<NewChild Name=\"Submit Button\" Type=\"T\" X=\"0\" Y=\"0\" Width=\"0\" Height=\"0\" />"),
     sendUnplaced},
    {"the window's own area", rooted("X=\"0\" Y=\"0\" Width=\"446\" Height=\"535\""), ""},
    {"the window shrunk", rooted("X=\"0\" Y=\"0\" Width=\"1\" Height=\"1\""), moved},
    {"the window moved", rooted("X=\"300\" Y=\"0\" Width=\"446\" Height=\"535\""), moved},
  };
  int index = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_what);
    const std::string base = hc::test::MakeTempSubdir("read-as-the-window-" + std::to_string(index++));
    ASSERT_EQ(0, mkdir((base + "/Resources").c_str(), 0700));
    hc::test::WriteFileBytes(base + "/Resources/resources.resembed",
                             ResourcePacker::Pack({{UI::kMainWindowLayoutResource, c.m_layout}}));
    ResourceManager manager;
    ASSERT_TRUE(manager.Load(Util::FolderPath(base.c_str())));
    EXPECT_EQ(c.m_problem, UI::CheckMainWindowLayout(manager).c_str());
  }
}

} // namespace
