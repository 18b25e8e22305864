#include "NativeGuiFixture.h"

#include <gtk/gtk.h>

using UI::Rect;
using UI::Native::HostWindowCocoa;

namespace hc::test {

namespace {

// A window of this process that drags the given URIs when the left button drags out of it.
class DragSource
{
public:
  DragSource(int x, int y, std::vector<std::string> uris)
    : m_uris(std::move(uris))
  {
    m_pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* pBox = gtk_event_box_new();
    gtk_widget_set_size_request(pBox, 80, 80);
    gtk_container_add(GTK_CONTAINER(m_pWindow), pBox);
    GtkTargetEntry target = {const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(pBox, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(pBox, "drag-data-get",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, DragSource* self) {
                       std::vector<gchar*> uris;
                       for (std::string& uri : self->m_uris)
                         uris.push_back(const_cast<gchar*>(uri.c_str()));
                       uris.push_back(nullptr);
                       gtk_selection_data_set_uris(data, uris.data());
                     }),
                     this);
    // A failed drag would slide its icon back across the screen for a while; the tests that follow
    // look at what is on screen.
    g_signal_connect(pBox, "drag-failed",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
    gtk_window_move(GTK_WINDOW(m_pWindow), x, y);
    gtk_widget_show_all(m_pWindow);
  }
  ~DragSource() { gtk_widget_destroy(m_pWindow); }

  GtkWidget* m_pWindow;
  std::vector<std::string> m_uris;
};

// Presses at (fromX, fromY), moves in steps to (toX, toY) and lets go there.
void Drag(XHarness& x, int fromX, int fromY, int toX, int toY)
{
  x.MovePointer(fromX, fromY);
  x.Settle(3);
  x.Button(1, true);
  x.Settle(3);
  for (int step = 1; step <= 10; ++step)
  {
    x.MovePointer(fromX + (toX - fromX) * step / 10, fromY + (toY - fromY) * step / 10);
    x.Settle(3);
  }
  x.Button(1, false);
  x.Settle(10);
}

} // namespace

TEST_F(NativeGuiTest, DroppedFilesArriveAsPathsWhileOtherUrisAreLeftOut)
{
  HostWindowCocoa* pHost = MakeHost("Drops", Rect(300, 599, 100, 399));
  pHost->AcceptFileDrops();
  std::vector<std::vector<String>> drops;
  int entered = 0;
  int exited = 0;
  pHost->m_sigFilesDropped.Connect([&](const std::vector<String>& paths) { drops.push_back(paths); });
  pHost->m_sigDragEntered.Connect([&](const UI::Point&) { ++entered; });
  pHost->m_sigDragExited.Connect([&] { ++exited; });

  {
    DragSource source(50, 100, {"file:///tmp/report%20one.txt", "https://example.com/x", "file:///tmp/two"});
    ASSERT_TRUE(XHarness::PumpUntil([&] { return gtk_widget_get_mapped(source.m_pWindow); }));
    m_x.Settle(5);
    Drag(m_x, 90, 140, 400, 250);
    ASSERT_TRUE(XHarness::PumpUntil([&] { return drops.size() == 1; }));
    EXPECT_EQ((std::vector<String>{String("/tmp/report one.txt"), String("/tmp/two")}), drops[0]);
    EXPECT_GT(entered, 0);
    // The leave GTK sends just before the drop is no exit.
    m_x.Settle(5);
    EXPECT_EQ(0, exited);
  }
  {
    // Only addresses that name no file: the drop is refused.
    DragSource source(50, 100, {"https://example.com/x"});
    ASSERT_TRUE(XHarness::PumpUntil([&] { return gtk_widget_get_mapped(source.m_pWindow); }));
    m_x.Settle(5);
    Drag(m_x, 90, 140, 400, 250);
    m_x.Settle(20);
    EXPECT_EQ(1u, drops.size());
  }
  {
    // Through the view and out again without dropping: an exit.
    DragSource source(50, 100, {"file:///tmp/two"});
    ASSERT_TRUE(XHarness::PumpUntil([&] { return gtk_widget_get_mapped(source.m_pWindow); }));
    m_x.Settle(5);
    entered = 0;
    Drag(m_x, 90, 140, 900, 600);
    ASSERT_TRUE(XHarness::PumpUntil([&] { return exited == 1; }));
    EXPECT_GT(entered, 0);
    EXPECT_EQ(1u, drops.size());
  }
}

} // namespace hc::test
