// The frame view against a GtkDrawingArea that paints the same RGB24 surface with cairo, in windows of
// the same size at the same place: a full 1920 x 1080 present, a 64 x 32 dirty rectangle, and an XTest
// click to its painted 64 x 32 reaction. The two sides are shown one at a time and must put the same
// pixels on screen. Skipped without a display (run under xvfb-run -s "-screen 0 1920x1080x24").
#include "Platform/Toolkit.h"
#include "UI/Canvas.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/MouseEventType.h"
#include "UI/Native/HostWindowCocoa.h"
#include "UI/Native/NativeLayer.h"

#include "BenchDisplay.h"

#include <benchmark/benchmark.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/extensions/XTest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using hc::bench::PaintNow;
using hc::bench::Pump;
using hc::bench::ScreenHolds;
using hc::bench::ScreenPixel;
using hc::bench::Settle;

// Compares how fast two native windows bring the same picture to the screen. GetScene builds both
// once, fills them from the same seed and sets bReady only if sampled screen pixels agree; each
// benchmark then goes through Prepare, which skips it if the scene is not ready and otherwise
// shows just the side to be measured. Draw handlers on both sides count paints in the shared
// Scene, and those counters are what the waiting code watches. The click benchmark also needs the
// reaction counters, which rise when a press has turned the block over.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Left, right, top, bottom with inclusive edges: 100 to 163 is 64 columns and 100 to 131 is 32
// rows.
const UI::Rect kDirty(100, 163, 100, 131);

// One random number is drawn per visible pixel, row by row, and none for padding. The same seed
// therefore gives the same picture even if the two buffers have different strides.
void FillSeeded(uint32_t* pixels, int stride, unsigned seed)
{
  std::mt19937 random(seed);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      pixels[y * stride + x] = static_cast<uint32_t>(random()) | 0xFF000000u;
}

// Inverts the colour bits and keeps the top byte: 0xFF123456 becomes 0xFFEDCBA9, and a second call
// restores it. Every pixel of the block thus changes on each click.
void ToggleBlock(uint32_t* pixels, int stride)
{
  for (int y = kDirty.top; y <= kDirty.bottom; ++y)
    for (int x = kDirty.left; x <= kDirty.right; ++x)
      pixels[y * stride + x] ^= 0x00FFFFFFu;
}

// The frame side: no background and no windows, so drawing is the present alone; a left press turns
// the block over and invalidates it, as a control reacting to a click would.
class BenchFrame : public UI::Frame
{
public:
  explicit BenchFrame(UI::Canvas* canvas)
    : UI::Frame(canvas, nullptr, nullptr, UI::Point(0, 0), String("Bench Frame"), UI::Rect(0, 0, 0, 0))
  {
    SetBackgroundColor(checked_value<unsigned int>());
    SetDrawingEnabled(true);
  }
  bool InterceptMouseEvent(UI::MouseEventType type, const UI::Point&, unsigned int, int) override
  {
    // Clicks in quick succession count as double clicks; each press is a reaction all the same.
    if ((type == UI::kMouseLeftDown || type == UI::kMouseLeftDblClk) && m_pixels)
    {
      ToggleBlock(m_pixels, m_stride);
      Invalidate(kDirty, false);
      ++m_reactions;
    }
    return true;
  }
  // Borrowed from the draw context's DIB section, not owned. It stays null until GetScene sets it,
  // and presses before that are ignored.
  uint32_t* m_pixels = nullptr;
  int m_stride = 0;
  int m_reactions = 0;
};

// Shared by all the benchmarks through GetScene. The host is declared after the canvas it was
// built on, so it is destroyed first.
struct Scene
{
  bool bReady = false;
  std::unique_ptr<UI::Canvas> pCanvas;
  std::unique_ptr<UI::Native::HostWindowCocoa> pHost;
  BenchFrame* pFrame = nullptr;
  int ourDraws = 0;

  GtkWidget* pPeerWindow = nullptr;
  GtkWidget* pPeerArea = nullptr;
  std::vector<uint32_t> peerPixels;
  cairo_surface_t* pPeerSurface = nullptr;
  int peerDraws = 0;
  int peerReactions = 0;
};

void ShowOnly(Scene& scene, bool ours)
{
  GtkWidget* pShow = ours ? scene.pHost->GetGtkWindow() : scene.pPeerWindow;
  GtkWidget* pHide = ours ? scene.pPeerWindow : scene.pHost->GetGtkWindow();
  gtk_widget_hide(pHide);
  gtk_widget_show_all(pShow);
  // The draw counters run from the start of the scene and are not reset, so the paint condition
  // matters for a side's first showing; later ones wait for the window to be mapped.
  Pump([&] { return gtk_widget_get_mapped(pShow) && (ours ? scene.ourDraws : scene.peerDraws) > 0; });
  gdk_window_raise(gtk_widget_get_window(pShow));
  Settle();
}

Scene& GetScene()
{
  static Scene scene;
  static bool bTried = false;
  if (bTried)
    return scene;
  // Set before the work starts, so a failed setup is not tried again. The early returns leave
  // bReady false, which callers must check.
  bTried = true;
  if (!Platform::StartToolkit() || !UI::Native::NativeLayer::Install() || !ScreenHolds(kWidth, kHeight))
    return scene;

  scene.pCanvas.reset(new UI::Canvas("Bench", 1000, 5, "Bench/resources", "UI/Layout"));
  scene.pFrame = new BenchFrame(scene.pCanvas.get());
  scene.pHost.reset(new UI::Native::HostWindowCocoa(scene.pCanvas.get(), String("Bench Host"), scene.pFrame));
  scene.pHost->Create(nullptr, nullptr, String("Bench"), UI::Rect(0, kWidth - 1, 0, kHeight - 1), false, false,
                      UI::Native::HostWindowStyle(false, false, false, false, false, true, false, false), false);
  // Connected after the view's own handlers, so the count rises once the view has painted. The
  // plus turns the lambda into a plain function pointer, which the G_CALLBACK cast needs.
  g_signal_connect_after(scene.pHost->m_pView, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, Scene* s) -> gboolean {
                           ++s->ourDraws;
                           return FALSE;
                         }),
                         &scene);
  scene.pHost->Show(false);
  Pump([&] { return scene.ourDraws > 0; });
  auto* pContext = dynamic_cast<UI::MemoryDrawContext*>(scene.pHost->GetDrawContext());
  if (!pContext || !pContext->GetDIBSection())
    return scene;
  scene.pFrame->m_pixels = pContext->GetDIBSection()->GetPixels();
  scene.pFrame->m_stride = pContext->GetDIBSection()->GetStride();
  FillSeeded(scene.pFrame->m_pixels, scene.pFrame->m_stride, 7);

  scene.peerPixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
  FillSeeded(scene.peerPixels.data(), kWidth, 7);
  // Cairo draws straight from the vector's memory without copying it, so the vector must not be
  // resized while the surface lives. The stride is in bytes: 1920 * 4 = 7680.
  scene.pPeerSurface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(scene.peerPixels.data()),
                                                           CAIRO_FORMAT_RGB24, kWidth, kHeight, kWidth * 4);
  scene.pPeerWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_resizable(GTK_WINDOW(scene.pPeerWindow), FALSE);
  gtk_window_move(GTK_WINDOW(scene.pPeerWindow), 0, 0);
  scene.pPeerArea = gtk_drawing_area_new();
  gtk_widget_set_size_request(scene.pPeerArea, kWidth, kHeight);
  // A drawing area gets no button presses unless it asks for them.
  gtk_widget_add_events(scene.pPeerArea, GDK_BUTTON_PRESS_MASK);
  gtk_container_add(GTK_CONTAINER(scene.pPeerWindow), scene.pPeerArea);
  g_signal_connect(scene.pPeerArea, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, Scene* s) -> gboolean {
                     // Copies the pixels over the target instead of blending them with it.
                     cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                     cairo_set_source_surface(cr, s->pPeerSurface, 0, 0);
                     cairo_paint(cr);
                     ++s->peerDraws;
                     return FALSE;
                   }),
                   &scene);
  g_signal_connect(scene.pPeerArea, "button-press-event",
                   G_CALLBACK(+[](GtkWidget* area, GdkEventButton* e, Scene* s) -> gboolean {
                     // GTK sends an extra double-click event besides the normal press. Taking only
                     // GDK_BUTTON_PRESS counts each press once, so the block is not turned back by
                     // the extra event.
                     if (e->type != GDK_BUTTON_PRESS || e->button != 1)
                       return TRUE;
                     // The pixels are changed behind cairo's back, so the surface is flushed
                     // before and marked dirty after.
                     cairo_surface_flush(s->pPeerSurface);
                     ToggleBlock(s->peerPixels.data(), kWidth);
                     cairo_surface_mark_dirty(s->pPeerSurface);
                     gtk_widget_queue_draw_area(area, kDirty.left, kDirty.top, kDirty.Width(), kDirty.Height());
                     ++s->peerReactions;
                     return TRUE;
                   }),
                   &scene);

  // Both sides must show the same pixels.
  ShowOnly(scene, true);
  // The seeded pixels were written after the window's first paint, so a full repaint is needed to
  // bring them to the screen.
  scene.pFrame->Invalidate(UI::Rect(0, kWidth - 1, 0, kHeight - 1), false);
  Pump([&] { return scene.ourDraws > 1; });
  Settle();
  const uint32_t ours[3] = {ScreenPixel(10, 10), ScreenPixel(kDirty.left, kDirty.top), ScreenPixel(1900, 1000)};
  ShowOnly(scene, false);
  const uint32_t peer[3] = {ScreenPixel(10, 10), ScreenPixel(kDirty.left, kDirty.top), ScreenPixel(1900, 1000)};
  // Comparing with the peer's buffer as well keeps two equally blank windows from passing. The
  // mask drops the top byte, which is not part of the colour.
  scene.bReady = ours[0] == peer[0] && ours[1] == peer[1] && ours[2] == peer[2] &&
                 ours[0] == (scene.peerPixels[10 * kWidth + 10] & 0xFFFFFFu);
  return scene;
}

// On false the error is already recorded and the caller must return without entering its timed
// loop.
bool Prepare(benchmark::State& state, bool ours)
{
  Scene& scene = GetScene();
  if (!scene.bReady)
  {
    state.SkipWithError("no display of 1920 x 1080 or more, or the two sides did not show the same pixels");
    return false;
  }
  ShowOnly(scene, ours);
  return true;
}

void BM_NativePresentFull_FrameView(benchmark::State& state)
{
  if (!Prepare(state, true))
    return;
  Scene& scene = GetScene();
  for (auto _ : state)
  {
    scene.pFrame->Invalidate(UI::Rect(0, kWidth - 1, 0, kHeight - 1), false);
    // Invalidate only marks the area; the paint has to be forced inside the loop to be part of the
    // timing.
    PaintNow(scene.pHost->GetGtkWindow());
  }
  // Counts pixels, 2,073,600 for each run, so the reported rate is pixels per second.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_NativePresentFull_DrawingArea(benchmark::State& state)
{
  if (!Prepare(state, false))
    return;
  Scene& scene = GetScene();
  for (auto _ : state)
  {
    gtk_widget_queue_draw(scene.pPeerArea);
    PaintNow(scene.pPeerWindow);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_NativePresentDirty64x32_FrameView(benchmark::State& state)
{
  if (!Prepare(state, true))
    return;
  Scene& scene = GetScene();
  for (auto _ : state)
  {
    // The block is 2,048 pixels, about a thousandth of the full present, so fixed costs per paint
    // weigh far more here.
    scene.pFrame->Invalidate(kDirty, false);
    PaintNow(scene.pHost->GetGtkWindow());
  }
}

void BM_NativePresentDirty64x32_DrawingArea(benchmark::State& state)
{
  if (!Prepare(state, false))
    return;
  Scene& scene = GetScene();
  for (auto _ : state)
  {
    gtk_widget_queue_draw_area(scene.pPeerArea, kDirty.left, kDirty.top, kDirty.Width(), kDirty.Height());
    PaintNow(scene.pPeerWindow);
  }
}

// From an XTest click at the block to the block painted in its new state.
template <bool Ours>
void ClickToPaint(benchmark::State& state)
{
  if (!Prepare(state, Ours))
    return;
  bool bLost = false;
  Scene& scene = GetScene();
  Display* pDisplay = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  // Moves the pointer to (110, 110), inside the block, which relies on both windows sitting at the
  // screen's origin. It is done before the loop so that the move is not timed.
  XTestFakeMotionEvent(pDisplay, -1, kDirty.left + 10, kDirty.top + 10, CurrentTime);
  XSync(pDisplay, False);
  Settle();
  for (auto _ : state)
  {
    // Both counters are noted before the click. A rise in draws alone could be an unrelated
    // repaint, so the wait asks for a reaction as well.
    const int reactions = Ours ? scene.pFrame->m_reactions : scene.peerReactions;
    const int draws = Ours ? scene.ourDraws : scene.peerDraws;
    XTestFakeButtonEvent(pDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(pDisplay, 1, False, CurrentTime);
    // Without this the fake events could stay in Xlib's output buffer while Pump waits for them.
    XSync(pDisplay, False);
    auto reacted = [&] {
      return (Ours ? scene.pFrame->m_reactions : scene.peerReactions) > reactions &&
             (Ours ? scene.ourDraws : scene.peerDraws) > draws;
    };
    Pump(reacted);
    // Pump can return without the condition being met, so it is tested again; one lost click marks
    // the whole benchmark as failed after the loop.
    bLost |= !reacted();
    // Waits until the X server has handled the drawing requests, so that their cost falls within
    // this run.
    gdk_display_sync(gdk_display_get_default());
  }
  if (bLost)
    state.SkipWithError("a click was not painted");
}

void BM_NativeClickToPaint_FrameView(benchmark::State& state)
{
  ClickToPaint<true>(state);
}

void BM_NativeClickToPaint_DrawingArea(benchmark::State& state)
{
  ClickToPaint<false>(state);
}

} // namespace

// The two sides are registered in pairs, so their results stand next to each other; each benchmark
// switches windows itself and can be run alone.
BENCHMARK(BM_NativePresentFull_FrameView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativePresentFull_DrawingArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativePresentDirty64x32_FrameView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativePresentDirty64x32_DrawingArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeClickToPaint_FrameView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeClickToPaint_DrawingArea)->Unit(benchmark::kMicrosecond);
