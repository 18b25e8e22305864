/*
 * Checks that UI::LayoutFile writes a tree of windows as XML and reads it back into windows. The
 * fixture gives each test a frame, a temporary folder and a window factory that can make Panel
 * windows. One golden text serves both directions: the tree of BuildTree() must be written as
 * exactly that text, and reading it must set existing windows, found by name, and create the ones
 * marked as new. Further tests cover the layout of a single window, partial or malformed input,
 * paths that fail and folder names with backslashes.
 */
#include "FrameworkTestSupport.h"

#include "TestEnvironment.h"
#include "UI/Controls/PushButton.h"
#include "UI/DialogBase.h"
#include "UI/LayoutFile.h"
#include "UI/WindowFactory.h"
#include "Util/PropertyHolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using hc::test::FrameworkScene;
using UI::LayoutFile;
using UI::Rect;
using UI::Window;

namespace {

// A class apart from Window, so that it can be registered with the factory while plain Window
// stays unregistered; the golden text needs a window of each sort.
class Panel : public Window
{
public:
  using Window::Window;
};

// The golden text has no element for this dialog: BuildTree() adds one, and the writer must pass
// over it.
class EmptyDialog : public UI::Dialog::Base
{
public:
  explicit EmptyDialog(UI::Frame* frame)
    : UI::Dialog::Base(frame, nullptr, "D", "", 4, false, false)
  {
  }
  void GetTabOrder(std::vector<Window*>&) override {}
};

// Rect takes left, right, top, bottom with both ends included, while SetRect() takes a position
// and a size. Rect(5, 14, 7, 26) thus becomes X 5, Y 7, width 14 - 5 + 1 = 10 and height 20, and
// Rect(0, 0, 0, 0) has size 1 by 1 and is not empty.
Window* MakeWindow(UI::Frame* frame, Window* parent, const char* name, int mode, const Rect& rect)
{
  Window* window = new Window(frame, parent, name);
  window->m_layoutMode = mode;
  window->SetRect(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
  return window;
}

class LayoutFileTest : public ::testing::Test
{
protected:
  LayoutFileTest()
    : m_folder(hc::test::MakeTempSubdir("layouts"))
  {
    // The writer puts this name in the Type attribute, and the reader looks it up to make the
    // window. The callback gets the new window's name through data, which must point to a String.
    m_scene.m_pCanvas->GetWindowFactory()->Register<Panel>(
      "TestPanel", [](UI::Frame* frame, Window* parent, void* data) -> Window* {
        return new Panel(frame, parent, *static_cast<String*>(data));
      });
  }

  UI::Frame* Frame() const { return m_scene.GetFrame(); }
  std::string Path() const { return m_folder + "/tree.layout"; }

  // The tree of the golden file: every mode at least once.
  Window* BuildTree()
  {
    Window* top = MakeWindow(Frame(), nullptr, "Top", 0, Rect(5, 14, 7, 26));
    // Setting index 1 alone leaves index 0 at 0, and both are written.
    top->SetMetric(1, 4, false);
    top->AddProperty<String>("Caption", String("Hi"));
    // In mode 0 without metrics or properties, this window is written as a bare name that holds
    // Inner; Plain, alike but childless, gets no element at all.
    Window* container = MakeWindow(Frame(), top, "Container", 0, Rect(0, 9, 0, 9));
    MakeWindow(Frame(), container, "Inner", 1, Rect(1, 2, 3, 4));
    // Mode 3 saves the rectangle alone: neither the metric set here nor the child Hidden reaches
    // the file.
    Window* fixed = MakeWindow(Frame(), top, "Fixed", 3, Rect(10, 29, 0, 9));
    fixed->SetMetric(0, 9, false);
    MakeWindow(Frame(), fixed, "Hidden", 1, Rect(0, 0, 0, 0));
    // Mode 4 keeps the window out of the file.
    MakeWindow(Frame(), top, "Internal", 4, Rect(0, 0, 0, 0));
    UI::PushButton* button = new UI::PushButton(Frame(), top, "Button");
    button->SetRect(3, 4, 50, 20);
    MakeWindow(Frame(), top, "Plain", 0, Rect(0, 0, 0, 0));
    Panel* made = new Panel(Frame(), top, "Made");
    // Mode 5 with a registered class is written as a NewChild with its Type, so a reader can
    // create the window.
    made->m_layoutMode = 5;
    made->SetRect(7, 8, 9, 10);
    MakeWindow(Frame(), made, "MadeChild", 0, Rect(0, 0, 0, 0));
    // Mode 5 again, but plain Window has no name in the factory, so this becomes an ordinary
    // Child, which a reader can only match to a window that exists.
    Window* unregistered = MakeWindow(Frame(), top, "Unregistered", 5, Rect(1, 1, 1, 1));
    (void)unregistered;
    new EmptyDialog(Frame());
    return top;
  }

  FrameworkScene m_scene;
  std::string m_folder;
};

const char* const kGolden = "<?xml version=\"1.0\" standalone=\"yes\" ?>\n"
                            "<hCCanvasLayout-1>\n"
                            "    <Child Name=\"Top\" X=\"5\" Y=\"7\" Width=\"10\" Height=\"20\" Metric0=\"0\" Metric1=\"4\">\n"
                            "        <Property Name=\"Caption\" Type=\"String\" Value=\"Hi\" />\n"
                            "        <Child Name=\"Container\">\n"
                            "            <Child Name=\"Inner\" X=\"1\" Y=\"3\" Width=\"2\" Height=\"2\" />\n"
                            "        </Child>\n"
                            "        <Child Name=\"Fixed\" X=\"10\" Y=\"0\" Width=\"20\" Height=\"10\" />\n"
                            "        <Child Name=\"Button\" X=\"3\" Y=\"4\" Width=\"50\" Height=\"20\">\n"
                            "            <Property Name=\"Caption Offset\" Type=\"Point\" Value=\"0, 0\" />\n"
                            "            <Property Name=\"Caption Text\" Type=\"String\" Value=\"\" />\n"
                            "            <Property Name=\"Enable Pre-rendered Caption Text\" Type=\"Bool\" Value=\"false\" />\n"
                            "            <Property Name=\"Label Offset\" Type=\"Point\" Value=\"0, 0\" />\n"
                            "            <Property Name=\"Label Text\" Type=\"String\" Value=\"\" />\n"
                            "        </Child>\n"
                            "        <NewChild Name=\"Made\" Type=\"TestPanel\" X=\"7\" Y=\"8\" Width=\"9\" Height=\"10\" />\n"
                            "        <Child Name=\"Unregistered\" X=\"1\" Y=\"1\" Width=\"1\" Height=\"1\" />\n"
                            "    </Child>\n"
                            "</hCCanvasLayout-1>\n";

} // namespace

TEST_F(LayoutFileTest, WritesTheGoldenFileForEveryMode)
{
  BuildTree();
  ASSERT_TRUE(LayoutFile::Write(Util::FolderPath(String(m_folder.c_str())), "tree.layout", Frame(), nullptr, false));
  EXPECT_EQ(hc::test::ReadFileBytes(Path()), kGolden);
}

TEST_F(LayoutFileTest, ReadingTheGoldenFileRestoresTheTreeAndCreatesRunTimeWindows)
{
  // The windows start with 1 by 1 rectangles and another caption, so the values checked below can
  // only come from the file.
  Window* top = MakeWindow(Frame(), nullptr, "Top", 0, Rect(0, 0, 0, 0));
  top->AddProperty<String>("Caption", String("Default"));
  Window* container = MakeWindow(Frame(), top, "Container", 0, Rect(0, 0, 0, 0));
  Window* inner = MakeWindow(Frame(), container, "Inner", 1, Rect(0, 0, 0, 0));
  MakeWindow(Frame(), top, "Fixed", 3, Rect(0, 0, 0, 0));
  hc::test::WriteFileBytes(Path(), kGolden);

  ASSERT_TRUE(LayoutFile::Read(Util::FolderPath(String(m_folder.c_str())), "tree.layout", Frame(), nullptr));
  EXPECT_EQ(top->m_rect, Rect(5, 14, 7, 26));
  EXPECT_EQ(top->m_layoutRect, Rect(5, 14, 7, 26));
  EXPECT_EQ(top->m_metrics, (std::vector<int>{ 0, 4 }));
  EXPECT_EQ(top->GetProperty<String>("Caption").GetValue(), "Hi");
  EXPECT_EQ(inner->m_rect, Rect(1, 2, 3, 4));
  Window* made = top->FindChild("Made");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<Panel*>(made), nullptr);
  // The reader gives a window it creates mode 5, and so the second write below calls it NewChild
  // again.
  EXPECT_EQ(made->m_layoutMode, 5);
  EXPECT_EQ(made->m_rect, Rect(7, 15, 8, 17));
  // Missing windows ("Button", "Unregistered") are skipped.
  EXPECT_EQ(top->FindChild("Button"), nullptr);

  // Writing the read tree again gives "NewChild" with the same type.
  ASSERT_TRUE(LayoutFile::Write(Util::FolderPath(String(m_folder.c_str())), "again.layout", Frame(), nullptr, false));
  const std::string again = hc::test::ReadFileBytes(m_folder + "/again.layout");
  EXPECT_NE(again.find("<NewChild Name=\"Made\" Type=\"TestPanel\" X=\"7\""), std::string::npos);
}

TEST_F(LayoutFileTest, AWindowsOwnLayoutCarriesItsRectangleOnTheRoot)
{
  Window* root = MakeWindow(Frame(), nullptr, "Root", 0, Rect(5, 14, 7, 26));
  root->SetMetric(0, 3, false);
  MakeWindow(Frame(), root, "Child", 1, Rect(0, 9, 0, 9));
  // With a window given, that window becomes the root element and its children lie directly inside
  // it; the layout of a whole frame is asked for with nullptr and false.
  ASSERT_TRUE(LayoutFile::Write(Util::FolderPath(String(m_folder.c_str())), "own.layout", Frame(), root, true));
  const std::string text = hc::test::ReadFileBytes(m_folder + "/own.layout");
  EXPECT_NE(text.find("<hCCanvasLayout-1 X=\"5\" Y=\"7\" Width=\"10\" Height=\"20\" Metric0=\"3\">"), std::string::npos);
  EXPECT_NE(text.find("<Child Name=\"Child\" X=\"0\""), std::string::npos);

  root->SetRect(0, 0, 1, 1);
  ASSERT_TRUE(LayoutFile::Read(Util::FolderPath(String(m_folder.c_str())), "own.layout", Frame(), root));
  EXPECT_EQ(root->m_rect, Rect(5, 14, 7, 26));
}

TEST_F(LayoutFileTest, ReadCases)
{
  struct Case
  {
    const char* what;
    const char* text;
    bool result;
    Rect rect;
    std::vector<int> metrics;
  };
  // Metric2 is missing in the first row, so Metric3 is dropped. Metrics count only together with a
  // rectangle: the bare child's Metric0 leaves the list empty. The W inside Nobody is not matched
  // to the W at the top, so its X of 9 has no effect. Unknown elements, types and properties that
  // are not applied still give true; in this table false comes from a wrong root name or broken
  // XML, and then the window keeps its old rectangle.
  const Case cases[] = {
    { "metrics stop at the first gap",
      "<hCCanvasLayout-1><Child Name=\"W\" X=\"1\" Y=\"2\" Width=\"3\" Height=\"4\" Metric0=\"5\" Metric1=\"6\" "
      "Metric3=\"8\"/></hCCanvasLayout-1>",
      true, Rect(1, 3, 2, 5), { 5, 6 } },
    { "a root name in other letter cases", "<hccanvaslayout-1><Child Name=\"W\" X=\"1\"/></hccanvaslayout-1>", false,
      Rect(0, 0, 0, 0), {} },
    { "another version", "<hCCanvasLayout-2><Child Name=\"W\" X=\"1\"/></hCCanvasLayout-2>", false, Rect(0, 0, 0, 0),
      {} },
    { "an unknown child is skipped with everything inside",
      "<hCCanvasLayout-1><Child Name=\"Nobody\" X=\"1\"><Child Name=\"W\" X=\"9\"/></Child></hCCanvasLayout-1>", true,
      Rect(0, 0, 0, 0), {} },
    { "a bare child has no rectangle",
      "<hCCanvasLayout-1><Child Name=\"W\" Metric0=\"4\"/><Unknown/></hCCanvasLayout-1>", true, Rect(0, 0, 0, 0), {} },
    { "a name given as text", "<hCCanvasLayout-1><Child X=\"2\" Y=\"2\" Width=\"2\" Height=\"2\">W</Child></hCCanvasLayout-1>",
      true, Rect(2, 3, 2, 3), {} },
    { "numbers that do not parse read as 0",
      "<hCCanvasLayout-1><Child Name=\"W\" X=\"x\" Y=\"\" Width=\"4\" Height=\"5\"/></hCCanvasLayout-1>", true,
      Rect(0, 3, 0, 4), {} },
    { "a property of a frame's root is not applied",
      "<hCCanvasLayout-1><Property Name=\"P\" Type=\"Int\" Value=\"1\"/></hCCanvasLayout-1>", true, Rect(0, 0, 0, 0),
      {} },
    { "a new child of an unknown type is skipped",
      "<hCCanvasLayout-1><NewChild Name=\"X\" Type=\"Nope\" X=\"1\"/><NewChild Name=\"Y\" X=\"1\"/></hCCanvasLayout-1>",
      true, Rect(0, 0, 0, 0), {} },
    { "not XML", "<hCCanvasLayout-1><Child", false, Rect(0, 0, 0, 0), {} },
  };
  for (const Case& c : cases)
  {
    Window* window = MakeWindow(Frame(), nullptr, "W", 0, Rect(0, 0, 0, 0));
    EXPECT_EQ(LayoutFile::ReadFromText(c.text, Frame(), nullptr), c.result) << c.what;
    EXPECT_EQ(window->m_rect, c.rect) << c.what;
    EXPECT_EQ(window->m_metrics, c.metrics) << c.what;
    // The window and the designer's hidden mouse proxy.
    EXPECT_EQ(Frame()->GetWindows().size(), 2u) << c.what;
    // Each case needs exactly one W: one left over would raise the window count of the next case
    // to 3 and could be matched by name in place of the new one.
    delete window;
  }
}

TEST_F(LayoutFileTest, FilesThatCannotBeReadOrWrittenGiveFalse)
{
  const Util::FolderPath folder(String(m_folder.c_str()));
  hc::test::WriteFileBytes(Path(), "");
  EXPECT_FALSE(LayoutFile::Read(folder, "tree.layout", Frame(), nullptr));
  hc::test::WriteFileBytes(Path(), "<hCCanvasLayout-1><Child");
  EXPECT_FALSE(LayoutFile::Read(folder, "tree.layout", Frame(), nullptr));
  // Without a folder the name is looked up in the resource container, which has no such layout.
  EXPECT_FALSE(LayoutFile::Read(Util::FolderPath(), "UI/Layout/None.layout", Frame(), nullptr));
  // Write() does not create a missing base folder.
  EXPECT_FALSE(LayoutFile::Write(Util::FolderPath(String((m_folder + "/missing/").c_str())), "x.layout", Frame(),
                                 nullptr, false));
}

// Folders are the ones their texts name, a backslash (inside or at the end) being a letter of a name:
// a layout is read from and written into them, never into the folder the canonical text would name.
TEST_F(LayoutFileTest, FoldersAreTheOnesTheirTextsName)
{
  // The doubled backslash is one character, so this folder's name is x followed by a backslash.
  // Taken as a separator, it would send the read to a folder x that does not exist.
  const std::string from = m_folder + "/x\\";
  const std::string to = m_folder + "/y\\z";
  ASSERT_EQ(0, mkdir(from.c_str(), 0700));
  ASSERT_EQ(0, mkdir(to.c_str(), 0700));
  Window* top = MakeWindow(Frame(), nullptr, "Top", 0, Rect(0, 0, 0, 0));
  hc::test::WriteFileBytes(from + "/tree.layout", kGolden);

  ASSERT_TRUE(LayoutFile::Read(Util::FolderPath(String(from.c_str())), "tree.layout", Frame(), nullptr));
  EXPECT_EQ(top->m_rect, Rect(5, 14, 7, 26));
  // Only the base folder was made above; sub belongs to the file name, and Write() has to create
  // it.
  ASSERT_TRUE(LayoutFile::Write(Util::FolderPath(String(to.c_str())), "sub/tree.layout", Frame(), nullptr, false));
  EXPECT_NE(hc::test::ReadFileBytes(to + "/sub/tree.layout").find("<Child Name=\"Top\" X=\"5\""), std::string::npos);
}
