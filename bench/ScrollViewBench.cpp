// Scrolling a long list: a 400 x 300 frame holding a vertical-stack scroll view of N rows 400 x 20
// (alternating two greys) with the flat vertical bar. One step scrolls by 7 pixels (wrapping within the
// first 1,500) and paints the frame. Ours at N = 100 and N = 10,000 (off-screen rows must cost nothing
// per step), and cairo on a 400 x 300 image surface painting the background, the visible rows and the
// bar's two radius-3 rounded rectangles for the same offset. The set-up checks that both give the same
// pixels away from the rounded corners.
#include "UI/Canvas.h"
#include "UI/Controls/Box.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Controls/SimpleScrollBar.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>

namespace {

using UI::Point;
using UI::Rect;

const int kWidth = 400;
const int kHeight = 300;
const int kRowHeight = 20;
const int kStep = 7;
const int kWrap = 1500;
const int kBarWidth = 12;
const uint32_t kBackground = 0xFF000000u;
const uint32_t kRowColors[2] = { 0xff303030u, 0xff505050u };
const uint32_t kTrackColor = 0xffd5d5d5u;
const uint32_t kThumbColor = 0xff7f7f7fu;

int NextOffset(int offset)
{
  return offset + kStep > kWrap ? 0 : offset + kStep;
}

// Ours: the frame, the view and its rows.
struct Scene
{
  explicit Scene(int rows)
    : canvas("Bench", 1000, 5, "Bench/resources", "UI/Layout")
  {
    frame.reset(new UI::Frame(&canvas, &view, &context, Point(0, 0), "Frame", Rect(0, kWidth - 1, 0, kHeight - 1)));
    frame->SetBackgroundColor(kBackground);
    frame->SetDrawingEnabled(true);
    UI::ScrollBar* bar = UI::NewSimpleScrollBar(frame.get(), nullptr, String("Bar"), 1);
    list = new UI::ScrollView(frame.get(), nullptr, String("List"), UI::ScrollView::kVerticalStack,
                              UI::ScrollView::kBarNever, UI::ScrollView::kBarAutomatic, nullptr, bar);
    list->SetRect(0, 0, kWidth, kHeight);
    list->m_bLayoutSuspended = true;
    for (int i = 0; i < rows; ++i)
    {
      UI::Box* row = new UI::Box(frame.get(), list, String("Row %1").Arg(i), false, 0, kRowColors[i % 2]);
      row->SetFilled(true);
      row->SetRect(0, 0, kWidth, kRowHeight);
      list->InsertStackedItem(static_cast<unsigned int>(i), row);
    }
    list->m_bLayoutSuspended = false;
    list->Relayout();
    frame->Paint(true);
  }
  ~Scene() { frame.reset(); }

  void Step()
  {
    const int offset = list->GetOffset().y;
    if (NextOffset(offset) == 0)
      list->ScrollTo(Point(0, 0));
    else
      list->ScrollBy(0, kStep);
    frame->Paint(true);
  }
  uint32_t Pixel(int x, int y) const
  {
    const UI::Native::DIBSection& surface = *context.GetDIBSection();
    return surface.GetPixels()[y * surface.GetStride() + x];
  }

  char view = 0;
  UI::Canvas canvas;
  UI::MemoryDrawContext context{ "Bench" };
  std::unique_ptr<UI::Frame> frame;
  UI::ScrollView* list = nullptr;
};

void SetColor(cairo_t* cr, uint32_t argb)
{
  cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}

void RoundRect(cairo_t* cr, double left, double top, double right, double bottom, double r)
{
  cairo_new_sub_path(cr);
  cairo_arc(cr, right - r, top + r, r, -M_PI / 2, 0);
  cairo_arc(cr, right - r, bottom - r, r, 0, M_PI / 2);
  cairo_arc(cr, left + r, bottom - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, left + r, top + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The peer: the same picture with cairo, the bar's thumb from the same formulas.
struct Peer
{
  explicit Peer(int rows)
    : m_nRows(rows)
    , surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight))
    , cr(cairo_create(surface))
  {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  }
  ~Peer()
  {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }

  void Paint(int offset)
  {
    SetColor(cr, kBackground);
    cairo_paint(cr);
    const int viewport = kWidth - kBarWidth;
    for (int row = offset / kRowHeight; row < m_nRows && row * kRowHeight - offset < kHeight; ++row)
    {
      SetColor(cr, kRowColors[row % 2]);
      cairo_rectangle(cr, 0, row * kRowHeight - offset, viewport, kRowHeight);
      cairo_fill(cr);
    }
    // Track (3 .. 8, 2 .. 297) of the bar at x = 388; thumb from the range, page and position.
    const int barX = viewport;
    const int track = kHeight - 4;
    const double max = static_cast<double>(m_nRows) * kRowHeight - kHeight;
    int thumb = static_cast<int>(std::floor(track * static_cast<double>(kHeight) / (max + kHeight + 1) + 0.5));
    thumb = std::max(thumb, 12);
    const int thumbOffset = static_cast<int>(std::floor(offset / max * (track - thumb) + 0.5));
    SetColor(cr, kTrackColor);
    RoundRect(cr, barX + 3, 2, barX + kBarWidth - 3, kHeight - 2, 3);
    cairo_fill(cr);
    SetColor(cr, kThumbColor);
    RoundRect(cr, barX + 3, 2 + thumbOffset, barX + kBarWidth - 3, 2 + thumbOffset + thumb, 3);
    cairo_fill(cr);
    cairo_surface_flush(surface);
  }
  uint32_t Pixel(int x, int y) const
  {
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface))[y * stride + x] | 0xFF000000u;
  }

  int m_nRows;
  cairo_surface_t* surface;
  cairo_t* cr;
};

// Rows at several heights, the track away from the thumb, the thumb's middle, and beside the bar.
bool SamePixels(const Scene& scene, const Peer& peer, int offset, int rows)
{
  const double max = static_cast<double>(rows) * kRowHeight - kHeight;
  int thumb = static_cast<int>(std::floor((kHeight - 4) * static_cast<double>(kHeight) / (max + kHeight + 1) + 0.5));
  thumb = std::max(thumb, 12);
  const int thumbTop = 2 + static_cast<int>(std::floor(offset / max * (kHeight - 4 - thumb) + 0.5));
  const Point points[] = { { 5, 1 }, { 200, 57 }, { 387, 150 }, { 10, 299 }, { 394, thumbTop + thumb / 2 },
                           { 394, thumbTop > 20 ? 10 : 290 }, { 389, 150 }, { 399, 150 } };
  for (const Point& p : points)
  {
    if ((scene.Pixel(p.x, p.y) | 0xFF000000u) != peer.Pixel(p.x, p.y))
      return false;
  }
  return true;
}

void BM_ScrollStep(benchmark::State& state, bool ours)
{
  const int rows = static_cast<int>(state.range(0));
  Scene scene(rows);
  Peer peer(rows);
  int offset = 0;
  for (int i = 0; i < 300; ++i)
  {
    scene.Step();
    offset = NextOffset(offset);
    peer.Paint(offset);
    if (scene.list->GetOffset().y != offset || !SamePixels(scene, peer, offset, rows))
    {
      state.SkipWithError("ours and cairo differ");
      return;
    }
  }
  for (auto _ : state)
  {
    if (ours)
    {
      scene.Step();
      benchmark::DoNotOptimize(scene.Pixel(0, 0));
    }
    else
    {
      offset = NextOffset(offset);
      peer.Paint(offset);
      benchmark::DoNotOptimize(peer.Pixel(0, 0));
    }
  }
}

} // namespace

BENCHMARK_CAPTURE(BM_ScrollStep, ours, true)->Arg(100)->Arg(10000);
BENCHMARK_CAPTURE(BM_ScrollStep, cairo, false)->Arg(100)->Arg(10000);
