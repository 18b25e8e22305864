// The file explorer view in a real host window under the virtual display: XTest clicks, a double click
// that opens the real inline editor, typed keys, a drag and modifier keys held on the server.
#include "../Native/Dialogs/GuiDriver.h"
#include "FixtureFonts.h"
#include "Platform/Toolkit.h"
#include "TestEnvironment.h"
#include "UI/Canvas.h"
#include "UI/Controls/FileExplorerView.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindowCocoa.h"
#include "UI/Native/InlineEditor.h"
#include "UI/Native/NativeLayer.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

namespace gui = hc::test::gui;

bool Exists(const std::string& path)
{
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

boost::shared_ptr<UI::DIBits> Image(int width, int height)
{
  return UI::DIBits::Create(UI::Size(width, height), checked_value<uint32>(0xFFC0C0C0u));
}

// Types a name into the first editor that shows, then Return; any later editor, or one still open
// after the deadline, gets Escape, so that the test fails instead of hanging.
struct RenameTypist
{
  std::string keys;
  gint64 deadline = 0;
  GtkWidget* typedInto = nullptr;
  bool extraEditor = false;

  static gboolean Tick(gpointer data)
  {
    RenameTypist& self = *static_cast<RenameTypist*>(data);
    GtkWidget* entry = static_cast<GtkWidget*>(UI::Native::InlineEditor::GetActiveEntry());
    if (entry == nullptr || !gtk_widget_get_mapped(entry))
      return G_SOURCE_CONTINUE;
    if (self.typedInto == nullptr && g_get_monotonic_time() < self.deadline)
    {
      self.typedInto = entry;
      gui::TypeText(self.keys);
      gui::PressKey(XK_Return);
    }
    else if (entry != self.typedInto || g_get_monotonic_time() > self.deadline)
    {
      self.extraEditor = true;
      gtk_test_widget_send_key(entry, GDK_KEY_Escape, static_cast<GdkModifierType>(0));
    }
    return G_SOURCE_CONTINUE;
  }
};

// Runs the main context for a while: separate clicks must not count as one double click.
void PumpFor(int milliseconds)
{
  const gint64 end = g_get_monotonic_time() + milliseconds * 1000;
  gui::PumpUntil([end]() { return g_get_monotonic_time() > end; });
}

void HoldKey(KeySym key, bool down)
{
  Display* display = gui::XDisplay();
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down ? True : False, CurrentTime);
  gui::Flush();
  PumpFor(100);
}

TEST(FileExplorerViewGuiTest, DoubleClickRenamesDragMovesControlAddsAltOpensTheSubtree)
{
  hc::test::UseFixtureFonts();
  if (!Platform::StartToolkit())
    GTEST_SKIP() << "no display";
  ASSERT_TRUE(UI::Native::NativeLayer::Install());
  const std::string root = hc::test::MakeTempSubdir("explorer-gui");
  for (const char* folder : {"/d", "/d/sub", "/d/sub/deeper"})
    ASSERT_EQ(0, ::mkdir((root + folder).c_str(), 0700));
  for (const char* file : {"/a.xml", "/b.xml", "/c.xml"})
    hc::test::WriteFileBytes(root + file, file);
  {
    UI::Canvas canvas(String("ExplorerTest"), 1000, 5, String("Test/resources"), String("UI/Layout"));
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    canvas.SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(&canvas, description)));
    auto host = std::make_unique<UI::Native::HostWindowCocoa>(&canvas, String("Explorer Host"), nullptr);
    host->Create(nullptr, nullptr, String("Explorer Host"), UI::Rect(100, 399, 100, 299), false, true,
                 UI::Native::HostWindowStyle(), false);
    UI::Frame* frame = host->GetFrame();
    ASSERT_NE(frame, nullptr);
    GtkWidget* native = static_cast<GtkWidget*>(host->GetNativeView());
    ASSERT_TRUE(gui::PumpUntil([native]() { return gui::IsShownOnServer(native); }));
    gui::FocusWindow(native);
    GtkWidget* toplevel = gtk_widget_get_toplevel(native);
    ASSERT_TRUE(gui::PumpUntil([toplevel]() { return gtk_window_is_active(GTK_WINDOW(toplevel)); }));

    UI::FileExplorerView* view =
      new UI::FileExplorerView(frame, nullptr, String("Files"), nullptr, String("Explorer/Expanded"), Image(7, 7),
                               Image(1, 1), Image(7, 7), Image(11, 11), Image(1, 1), Image(11, 11), false);
    view->SetRect(0, 0, 300, 190);
    view->GetExplorer().m_bAllowEditing = true;
    view->SetRootFolder(root.c_str());
    ASSERT_EQ(4u, view->GetRows().size());
    // The row's middle, in root coordinates.
    auto at = [native](int row, int x, int& rootX, int& rootY) { gui::RootPoint(native, rootX, rootY, x, row * 19 + 9); };
    int x = 0;
    int y = 0;

    // Double click on "a": the real editor opens over the row; the typed name renames the file.
    RenameTypist typist;
    typist.keys = "Renamed";
    typist.deadline = g_get_monotonic_time() + 8 * G_USEC_PER_SEC;
    const guint source = g_timeout_add(20, &RenameTypist::Tick, &typist);
    at(1, 100, x, y);
    gui::ClickAt(x, y);
    gui::ClickAt(x, y);
    EXPECT_TRUE(gui::PumpUntil([&root]() { return Exists(root + "/Renamed.xml"); }));
    EXPECT_FALSE(Exists(root + "/a.xml"));
    EXPECT_TRUE(typist.typedInto != nullptr);
    ASSERT_TRUE(gui::PumpUntil([view]() { return view->GetRows().size() == 4 && view->GetRows()[3].m_name == "Renamed"; }));
    PumpFor(600);

    // Click "b", Ctrl+click "c": both selected.
    at(1, 100, x, y);
    gui::ClickAt(x, y);
    ASSERT_TRUE(gui::PumpUntil([view, &root]() {
      return view->GetSelectedFiles() == std::vector<String>{(root + "/b.xml").c_str()};
    }));
    PumpFor(600);
    HoldKey(XK_Control_L, true);
    at(2, 100, x, y);
    gui::ClickAt(x, y);
    EXPECT_TRUE(gui::PumpUntil([view]() { return view->GetSelectedFiles().size() == 2; }));
    HoldKey(XK_Control_L, false);
    PumpFor(600);

    // Drag "c" (selected with "b") onto the folder "d": both move into it.
    Display* display = gui::XDisplay();
    at(2, 100, x, y);
    gui::MovePointer(x, y);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    EXPECT_TRUE(gui::PumpUntil([view]() { return view->m_bDragging; }));
    for (int step = 1; step <= 4; ++step)
    {
      gui::MovePointer(x, y - step * 19 / 2);
      PumpFor(30);
    }
    EXPECT_TRUE(gui::PumpUntil([view]() { return view->m_dropTargetRow == checked_value<int>(0); }));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    EXPECT_TRUE(gui::PumpUntil([&root]() { return Exists(root + "/d/b.xml") && Exists(root + "/d/c.xml"); }));
    EXPECT_FALSE(Exists(root + "/b.xml"));
    PumpFor(600);

    // Alt+click on the expander of "d": the folder and everything below open and are remembered.
    at(0, 5, x, y);
    gui::MovePointer(x, y);
    HoldKey(XK_Alt_L, true);
    gui::ClickAt(x, y);
    EXPECT_TRUE(gui::PumpUntil([view]() { return view->GetRememberedExpanded().size() == 3; }));
    HoldKey(XK_Alt_L, false);
    ASSERT_GE(view->GetRows().size(), 3u);
    EXPECT_STREQ("sub", view->GetRows()[1].m_name.c_str());
    EXPECT_STREQ("deeper", view->GetRows()[2].m_name.c_str());
    g_source_remove(source);
    EXPECT_FALSE(typist.extraEditor);
    host.reset();
  }
  gui::Flush();
  UI::Native::NativeLayer::Uninstall();
}

} // namespace
