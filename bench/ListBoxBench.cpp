// The list box against GtkTreeView: a 200 x 250 list of "Row number N of the list" rows 18 pixels high,
// row 3 selected, in font 0 (Liberation Sans 12 px) on a memory draw context, at 100 and at 100,000 rows:
// (a) a repaint, (b) Down at the last row in view and a repaint, (c) Page Down and a repaint. The peer is
// a fixed-height GtkTreeView on a GtkListStore of the same texts in a GtkScrolledWindow of a 200 x 250
// GtkOffscreenWindow, drawn with gtk_widget_draw into a cairo image surface and scrolled by
// gtk_adjustment_set_value and gtk_container_check_resize. The set-up checks that both lists move the
// selection and the view alike. Also: an open combo box list of 1,000,000 items against one of 10
// repainted, and the times and memory of a million-row list (add, open, select, paint, clear).
#include "FakePlatform.h"
#include "FrameworkTestSupport.h"
#include "UI/Canvas.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/ComboBoxPopup.h"
#include "UI/Controls/DefaultControlCreators.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/ScrollView.h"
#include "UI/DisplayGeometry.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Keyboard.h"
#include "UI/PlatformSupport.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"
#include "UI/WidgetCreatorTable.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using UI::Point;
using UI::Rect;

const int kWidth = 200;
const int kHeight = 250;
const int kRowHeight = 18;
const unsigned int kSelected = 3;
// The last row wholly in view with the list at the top, and the rows a page moves.
const unsigned int kLastInView = kHeight / kRowHeight - 1;
const unsigned int kPage = kHeight / kRowHeight;

std::string RowText(unsigned int row)
{
  return "Row number " + std::to_string(row) + " of the list";
}

void UseFont0(UI::Canvas& canvas)
{
  UI::FontDescription description;
  description.m_sFontName = String("Arial");
  description.m_fPointSize = 12.0f;
  description.m_nAntialias = 1;
  canvas.SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(&canvas, description)));
}

// Ours: a frame of the list's size over a memory draw context.
struct OurList
{
  explicit OurList(unsigned int rows)
    : canvas(String("Bench"), 0, 0, String(""), String(""))
  {
    UseFont0(canvas);
    UI::InstallDefaultControlCreators();
    canvas.GetWidgetCreators()->CopyScrollBarCreator(UI::GetDefaultWidgetCreators());
    frame.reset(new UI::Frame(&canvas, &view, &context, Point(0, 0), String("Frame"),
                              Rect(0, kWidth - 1, 0, kHeight - 1)));
    frame->SetBackgroundColor(checked_value<unsigned int>(0xFF202020u));
    frame->SetDrawingEnabled(true);
    list = new UI::ListBox(frame.get(), nullptr, String("List"));
    list->SetRect(0, 0, kWidth, kHeight);
    for (unsigned int i = 0; i < rows; ++i)
      list->AddItem(String(RowText(i).c_str()));
    list->Select(kSelected, true);
    Paint();
  }
  ~OurList() { frame.reset(); }

  void Paint()
  {
    frame->Invalidate(Rect(0, kWidth - 1, 0, kHeight - 1), false);
    frame->Paint(true);
  }
  void Key(unsigned int key) { list->OnKeyPress(key, 0, false); }
  void Reset(unsigned int selected)
  {
    list->Select(selected, false);
    list->GetScrollView()->ScrollTo(Point(0, 0));
    Paint();
  }
  unsigned int Selected() const { return list->GetSelection().GetValueOr(0); }
  int Offset() const { return list->GetScrollView()->GetOffset().y; }
  uint32_t Pixel(int x, int y) const
  {
    const UI::Native::DIBSection& surface = *context.GetDIBSection();
    return surface.GetPixels()[y * surface.GetStride() + x];
  }

  char view = 0;
  UI::Canvas canvas;
  UI::MemoryDrawContext context{ String("Bench") };
  std::unique_ptr<UI::Frame> frame;
  UI::ListBox* list = nullptr;
};

bool StartGtk()
{
  static const bool started = gtk_init_check(nullptr, nullptr);
  return started;
}

void Settle()
{
  while (gtk_events_pending())
    gtk_main_iteration_do(FALSE);
}

// The peer, moved the way the list moves: the selection and the view's top.
struct GtkList
{
  explicit GtkList(unsigned int rows)
  {
    window = gtk_offscreen_window_new();
    GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
    for (unsigned int i = 0; i < rows; ++i)
      gtk_list_store_insert_with_values(store, nullptr, -1, 0, RowText(i).c_str(), -1);
    tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(tree), FALSE);
    GtkCellRenderer* cell = gtk_cell_renderer_text_new();
    g_object_set(cell, "font", "Liberation Sans 12px", "ypad", 0, nullptr);
    gtk_cell_renderer_set_fixed_size(cell, -1, kRowHeight);
    GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes("", cell, "text", 0, nullptr);
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_append_column(GTK_TREE_VIEW(tree), column);
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(tree), TRUE);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scrolled), tree);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_set_size_request(window, kWidth, kHeight);
    gtk_widget_show_all(window);
    gtk_container_check_resize(GTK_CONTAINER(window));
    adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(tree));
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cr = cairo_create(surface);
    Settle();
    // The tree view adds its row separator to the cell's height: the cell gives up as much.
    const int pitch = RowPitch();
    if (pitch != kRowHeight)
    {
      gtk_cell_renderer_set_fixed_size(cell, -1, 2 * kRowHeight - pitch);
      gtk_tree_view_column_queue_resize(column);
      gtk_container_check_resize(GTK_CONTAINER(window));
      Settle();
    }
    Select(kSelected);
    Paint();
  }
  ~GtkList()
  {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    gtk_widget_destroy(window);
    Settle();
  }

  void Select(unsigned int row)
  {
    GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(row), -1);
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), path);
    gtk_tree_path_free(path);
    selected = row;
  }
  // The selection moves by step rows (at most to the last) and the view follows it as the list's does.
  void Step(unsigned int step, unsigned int rows)
  {
    Select(std::min(selected + step, rows - 1));
    const double bottom = static_cast<double>(selected + 1) * kRowHeight;
    const double page = gtk_adjustment_get_page_size(adjustment);
    if (bottom > gtk_adjustment_get_value(adjustment) + page)
      ScrollTo(bottom - page);
  }
  void ScrollTo(double y)
  {
    gtk_adjustment_set_value(adjustment, y);
    gtk_container_check_resize(GTK_CONTAINER(window));
  }
  void Reset(unsigned int row)
  {
    Select(row);
    ScrollTo(0);
    Paint();
  }
  void Paint()
  {
    gtk_container_check_resize(GTK_CONTAINER(window));
    gtk_widget_draw(window, cr);
    cairo_surface_flush(surface);
  }
  int RowPitch() const
  {
    GdkRectangle area;
    GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
    gtk_tree_view_get_background_area(GTK_TREE_VIEW(tree), path, nullptr, &area);
    gtk_tree_path_free(path);
    return area.height;
  }

  GtkWidget* window = nullptr;
  GtkWidget* tree = nullptr;
  GtkAdjustment* adjustment = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  unsigned int selected = 0;
};

enum Action
{
  kRepaint,
  kDown,
  kPageDown
};

// Both lists, stepped alike from the start of the action, must show the same selection and view.
bool SameMoves(OurList& ours, GtkList& peer, unsigned int rows, unsigned int key, unsigned int step)
{
  ours.Reset(kLastInView);
  peer.Reset(kLastInView);
  for (int i = 0; i < 5; ++i)
  {
    ours.Key(key);
    peer.Step(step, rows);
    if (ours.Selected() != peer.selected ||
        ours.Offset() != static_cast<int>(gtk_adjustment_get_value(peer.adjustment)))
      return false;
  }
  return true;
}

void BM_ListBox(benchmark::State& state, Action action, bool ours)
{
  const unsigned int rows = static_cast<unsigned int>(state.range(0));
  if (!StartGtk())
  {
    state.SkipWithError("no display for the GTK peer");
    return;
  }
  OurList list(rows);
  GtkList peer(rows);
  if (peer.RowPitch() != kRowHeight)
  {
    state.SkipWithError("the tree view's rows are not 18 pixels high");
    return;
  }
  const unsigned int key = action == kDown ? UI::Keyboard::kKeyDown : UI::Keyboard::kKeyPageDown;
  const unsigned int step = action == kDown ? 1 : kPage;
  if (action != kRepaint && !SameMoves(list, peer, rows, key, step))
  {
    state.SkipWithError("the list and the tree view moved differently");
    return;
  }
  list.Reset(action == kRepaint ? kSelected : kLastInView);
  peer.Reset(action == kRepaint ? kSelected : kLastInView);
  for (auto _ : state)
  {
    // At the end of the list both start again from the top, untimed.
    if (action != kRepaint && (ours ? list.Selected() : peer.selected) + step >= rows)
    {
      state.PauseTiming();
      list.Reset(kLastInView);
      peer.Reset(kLastInView);
      state.ResumeTiming();
    }
    if (ours)
    {
      if (action != kRepaint)
        list.Key(key);
      list.Paint();
      benchmark::DoNotOptimize(list.Pixel(5, 5));
    }
    else
    {
      if (action != kRepaint)
        peer.Step(step, rows);
      peer.Paint();
      benchmark::DoNotOptimize(cairo_image_surface_get_data(peer.surface));
    }
  }
}

BENCHMARK_CAPTURE(BM_ListBox, a_repaint_ours, kRepaint, true)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListBox, a_repaint_gtk, kRepaint, false)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListBox, b_down_ours, kDown, true)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListBox, b_down_gtk, kDown, false)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListBox, c_page_down_ours, kPageDown, true)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListBox, c_page_down_gtk, kPageDown, false)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A combo box whose list is open, on the tests' fake platform: the list's window paints into memory.
struct OpenCombo
{
  explicit OpenCombo(unsigned int items)
    : canvas(String("Bench"), 0, 0, String(""), String(""))
  {
    UseFont0(canvas);
    // The framework owns the platform it is given.
    platform = new hc::test::FakePlatform();
    UI::Native::SetPlatformSupport(platform);
    platform->m_hostWindowFactory = [](UI::Canvas* c, const String& name, UI::Frame* f,
                                      Util::ConfigFile* config) -> UI::Native::HostWindow* {
      hc::test::FakeHostWindow* host = new hc::test::FakeHostWindow(c, name, f, config);
      host->UseDrawContext(new UI::MemoryDrawContext(String("Popup")));
      return host;
    };
    UI::Native::SetDisplayLister([](std::vector<Rect>& displays) {
      displays.push_back(Rect(0, 1279, 0, 1023));
      return true;
    });
    UI::InstallDefaultControlCreators();
    canvas.GetWidgetCreators()->CopyScrollBarCreator(UI::GetDefaultWidgetCreators());
    canvas.GetWidgetCreators()->CopyComboBoxPopupCreator(UI::GetDefaultWidgetCreators());
    frame.reset(new UI::Frame(&canvas, &view, &context, Point(0, 0), String("Frame"), Rect(0, 399, 0, 299)));
    frame->SetDrawingEnabled(true);
    box = new UI::ComboBox(frame.get(), nullptr, String("Box"), String(""));
    box->SetRect(50, 40, 180, 20);
    for (unsigned int i = 0; i < items; ++i)
      box->AddItem(String(RowText(i).c_str()));
    box->SetSelection(checked_value<unsigned int>(items / 2));
  }
  ~OpenCombo()
  {
    if (box->IsPopupOpen())
      box->GetPopup()->Close();
    delete box;
    frame.reset();
    UI::Native::SetDisplayLister(UI::Native::DisplayLister());
    UI::Native::SetPlatformSupport(nullptr);
  }
  bool Paint()
  {
    UI::Native::HostWindow* host = box->GetPopupHostWindow();
    UI::Frame* popupFrame = host ? host->GetFrame() : nullptr;
    if (!popupFrame)
      return false;
    popupFrame->Invalidate(popupFrame->GetClientRect(), false);
    popupFrame->Paint(true);
    return true;
  }

  hc::test::FakePlatform* platform = nullptr;
  char view = 0;
  UI::Canvas canvas;
  UI::MemoryDrawContext context{ String("Bench") };
  std::unique_ptr<UI::Frame> frame;
  UI::ComboBox* box = nullptr;
};

void BM_OpenComboListRepaint(benchmark::State& state)
{
  OpenCombo combo(static_cast<unsigned int>(state.range(0)));
  const auto start = std::chrono::steady_clock::now();
  combo.box->OpenPopup(Point(5, 5), false);
  state.counters["open_ms"] =
    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!combo.box->IsPopupOpen() || !combo.Paint())
  {
    state.SkipWithError("the list did not open");
    return;
  }
  for (auto _ : state)
    combo.Paint();
}
BENCHMARK(BM_OpenComboListRepaint)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);

double ResidentMegabytes()
{
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r"))
  {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A million rows, once: each step's milliseconds and the memory the rows hold, as counters.
void BM_MillionRowList(benchmark::State& state)
{
  const unsigned int count = 1000000;
  for (auto _ : state)
  {
    OurList list(0);
    const double before = ResidentMegabytes();
    auto time = [](auto&& step) {
      const auto start = std::chrono::steady_clock::now();
      step();
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    state.counters["add_ms"] = time([&] {
      for (unsigned int i = 0; i < count; ++i)
        list.list->AddItem(String("Row number %1 of the list").Arg(i));
    });
    state.counters["open_ms"] = time([&] { list.Paint(); });
    state.counters["MB"] = ResidentMegabytes() - before;
    state.counters["select_ms"] = time([&] {
      list.list->Select(count / 2, true);
      list.Key(UI::Keyboard::kKeyEnd);
    });
    state.counters["paint_ms"] = time([&] { list.Paint(); });
    state.counters["clear_ms"] = time([&] { list.list->Clear(); });
  }
}
BENCHMARK(BM_MillionRowList)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
