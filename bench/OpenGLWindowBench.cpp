// A NativeOpenGLWindow filling a 1920 x 1080 host against a bare GtkGLArea in a GtkWindow of the same
// size at the same place. Each frame both upload the same seeded 0xAARRGGBB buffer into a texture
// (GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV), draw it, and wait until the server has the pixels; the two
// sides are shown one at a time and must put the same pixels on screen. Ours runs with multisampling
// off and on. Skipped without a display or GL (run under xvfb-run -s "-screen 0 1920x1080x24").
#include "Platform/Toolkit.h"
#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindowCocoa.h"
#include "UI/Native/NativeLayer.h"
#include "UI/Native/NativeOpenGLWindow.h"
#include "UI/Window.h"

#include "BenchDisplay.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using hc::bench::PaintNow;
using hc::bench::Pump;
using hc::bench::ScreenHolds;
using hc::bench::ScreenPixel;
using hc::bench::Settle;

// Times one upload-and-draw frame on two window paths that share the Uploader code and a single
// pixel buffer. GetScene builds both sides once per process, shows each in turn and compares
// sampled screen pixels with the buffer; a benchmark runs its timed loop only if that check
// passed. UploadAndDraw then shows one side, asks it for a new frame and paints at once, reading
// the side's draw counter before and after to detect a frame that was not drawn. Each side has its
// own texture and framebuffer, created when its GL context is ready, so GL calls must run with
// that side's context current.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Uploads the buffer into a texture and copies it, top row first, into the bound framebuffer.
class Uploader
{
public:
  // Allocates the texture storage once, with no data, so that Draw only has to replace its
  // contents. The owning context must be current.
  void Prepare()
  {
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glGenFramebuffers(1, &m_framebuffer);
    // The read binding is saved and put back, so set-up leaves the caller's framebuffer state as
    // it found it.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  }

  // Zeroing the names makes a later Draw return early until Prepare runs again. GL ignores
  // deletion of name 0, so calling this before Prepare does no harm.
  void Clear()
  {
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_texture);
    m_framebuffer = m_texture = 0;
  }

  // The vector must hold at least kWidth * kHeight entries, because GL reads that many through a
  // bare pointer.
  void Draw(const std::vector<uint32_t>& pixels)
  {
    if (!m_texture)
      return;
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    // The target is looked up rather than taken as 0, because a GtkGLArea renders into a
    // framebuffer object of its own.
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    // Row 0 of the buffer is the top of the view, GL's row 0 its bottom.
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, kHeight, kWidth, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // GL_FRAMEBUFFER sets the read and the draw binding together, so m_framebuffer does not stay
    // bound for reading.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  }

private:
  GLuint m_texture = 0;
  GLuint m_framebuffer = 0;
};

class BenchGLWindow : public UI::NativeOpenGLWindow
{
public:
  BenchGLWindow(UI::Frame* frame, UI::Window* parent, const std::vector<uint32_t>& pixels)
    : UI::NativeOpenGLWindow(frame, parent, "Bench GL")
    , m_pixels(pixels)
  {
  }
  void OnDrawGL() override
  {
    m_uploader.Draw(m_pixels);
    ++m_draws;
  }
  // Nothing depends on the viewport: the blit uses fixed pixel rectangles and ignores it.
  void OnReshapeGL() override {}
  void OnPrepareGL() override { m_uploader.Prepare(); }
  void OnClearGLContext() override { m_uploader.Clear(); }

  int m_draws = 0;

private:
  // Held by reference, so the vector must outlive the window; in GetScene it is filled before the
  // window is built.
  const std::vector<uint32_t>& m_pixels;
  Uploader m_uploader;
};

// The peer's signal handlers keep the address of this object, so it must not move or die while the
// area exists. GetScene holds it as a static.
struct Scene
{
  bool bReady = false;
  std::vector<uint32_t> pixels;
  std::unique_ptr<UI::Canvas> pCanvas;
  std::unique_ptr<UI::Native::HostWindowCocoa> pHost;
  // Null until GetScene has passed its early return, so test bReady before using it.
  BenchGLWindow* pOurs = nullptr;

  GtkWidget* pPeerWindow = nullptr;
  GtkWidget* pPeerArea = nullptr;
  Uploader peerUploader;
  int peerDraws = 0;
};

int Draws(Scene& scene, bool ours)
{
  return ours ? scene.pOurs->m_draws : scene.peerDraws;
}

void ShowOnly(Scene& scene, bool ours)
{
  GtkWidget* pShow = ours ? scene.pHost->GetGtkWindow() : scene.pPeerWindow;
  GtkWidget* pHide = ours ? scene.pPeerWindow : scene.pHost->GetGtkWindow();
  gtk_widget_hide(pHide);
  gtk_widget_show_all(pShow);
  // Read after the show call, so only a draw that happens from here on ends the wait.
  const int draws = Draws(scene, ours);
  Pump([&] { return gtk_widget_get_mapped(pShow) && Draws(scene, ours) > draws; });
  gdk_window_raise(gtk_widget_get_window(pShow));
  Settle();
}

// A failed first attempt is remembered as well: later callers get the same scene with bReady still
// false, and nothing is tried again.
Scene& GetScene()
{
  static Scene scene;
  static bool bTried = false;
  if (bTried)
    return scene;
  bTried = true;
  if (!Platform::StartToolkit() || !UI::Native::NativeLayer::Install() || !ScreenHolds(kWidth, kHeight))
    return scene;
  scene.pixels.resize(static_cast<size_t>(kWidth) * kHeight);
  std::mt19937 random(11);
  for (uint32_t& pixel : scene.pixels)
    pixel = static_cast<uint32_t>(random()) | 0xFF000000u;

  scene.pCanvas.reset(new UI::Canvas("Bench", 1000, 5, "Bench/resources", "UI/Layout"));
  auto* pFrame = new UI::Frame(scene.pCanvas.get(), nullptr, nullptr, UI::Point(0, 0), String("GL Bench Frame"),
                               UI::Rect(0, 0, 0, 0));
  pFrame->SetDrawingEnabled(true);
  scene.pHost.reset(new UI::Native::HostWindowCocoa(scene.pCanvas.get(), String("GL Bench Host"), pFrame));
  // The bounds are inclusive ends with the horizontal pair first: 0 to 1919 and 0 to 1079 give
  // 1920 x 1080.
  scene.pHost->Create(nullptr, nullptr, String("GL Bench"), UI::Rect(0, kWidth - 1, 0, kHeight - 1), false, false,
                      UI::Native::HostWindowStyle(false, false, false, false, false, true, false, false), false);
  auto* pRoot = new UI::Window(pFrame, nullptr, "GL Bench Root");
  pFrame->SetRootWindow(pRoot);
  pRoot->SetRect(0, 0, kWidth, kHeight);
  scene.pOurs = new BenchGLWindow(pFrame, pRoot, scene.pixels);
  scene.pOurs->SetRect(0, 0, kWidth, kHeight);

  scene.pPeerWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_resizable(GTK_WINDOW(scene.pPeerWindow), FALSE);
  gtk_window_move(GTK_WINDOW(scene.pPeerWindow), 0, 0);
  scene.pPeerArea = gtk_gl_area_new();
  gtk_gl_area_set_has_depth_buffer(GTK_GL_AREA(scene.pPeerArea), TRUE);
  gtk_widget_set_size_request(scene.pPeerArea, kWidth, kHeight);
  gtk_container_add(GTK_CONTAINER(scene.pPeerWindow), scene.pPeerArea);
  // The area has a GL context only once its own realize handling has run. If that failed, Prepare
  // is skipped, the texture name stays 0 and Draw does nothing.
  g_signal_connect_after(scene.pPeerArea, "realize", G_CALLBACK(+[](GtkWidget* area, Scene* s) {
                           gtk_gl_area_make_current(GTK_GL_AREA(area));
                           if (!gtk_gl_area_get_error(GTK_GL_AREA(area)))
                             s->peerUploader.Prepare();
                         }),
                         &scene);
  g_signal_connect(scene.pPeerArea, "render", G_CALLBACK(+[](GtkGLArea*, GdkGLContext*, Scene* s) -> gboolean {
                     s->peerUploader.Draw(s->pixels);
                     ++s->peerDraws;
                     // TRUE ends the emission, so no further render handler draws over the
                     // picture.
                     return TRUE;
                   }),
                   &scene);

  // Both sides must show the buffer's pixels.
  ShowOnly(scene, true);
  Pump([&] { return scene.pOurs->m_draws > 0; });
  Settle();
  // Both windows sit at the screen's origin, so screen and buffer coordinates agree: (960, 540) is
  // entry 540 * 1920 + 960 = 1037760. The points near opposite corners also catch a flipped
  // picture, where (10, 10) would show row 1069.
  const int points[3][2] = {{10, 10}, {960, 540}, {1900, 1070}};
  bool same = scene.pOurs->m_draws > 0;
  for (const auto& point : points)
    same = same && ScreenPixel(point[0], point[1]) == (scene.pixels[point[1] * kWidth + point[0]] & 0xFFFFFFu);
  ShowOnly(scene, false);
  for (const auto& point : points)
    same = same && ScreenPixel(point[0], point[1]) == (scene.pixels[point[1] * kWidth + point[0]] & 0xFFFFFFu);
  scene.bReady = same && scene.peerDraws > 0;
  return scene;
}

template <bool Ours>
void UploadAndDraw(benchmark::State& state, bool multisample)
{
  Scene& scene = GetScene();
  if (!scene.bReady)
  {
    state.SkipWithError("no display of 1920 x 1080 or more, no GL, or the two sides did not show the same pixels");
    return;
  }
  // Set before ShowOnly, whose wait for a fresh draw keeps the change out of the timed loop.
  if (Ours)
    scene.pOurs->SetMultisample(multisample);
  ShowOnly(scene, Ours);
  GtkWidget* window = Ours ? scene.pHost->GetGtkWindow() : scene.pPeerWindow;
  bool bLost = false;
  for (auto _ : state)
  {
    // An unchanged counter after PaintNow means that no draw took place. One such frame sets bLost
    // for good and turns the whole result into an error.
    const int draws = Draws(scene, Ours);
    if (Ours)
      scene.pOurs->SwapBuffers();
    else
      gtk_gl_area_queue_render(GTK_GL_AREA(scene.pPeerArea));
    PaintNow(window);
    bLost |= Draws(scene, Ours) == draws;
  }
  // The scene is shared by all three benchmarks, so the setting is put back for the next one.
  if (Ours)
    scene.pOurs->SetMultisample(false);
  if (bLost)
    state.SkipWithError("a frame was not drawn");
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_GLUploadDraw_NativeOpenGLWindow(benchmark::State& state)
{
  UploadAndDraw<true>(state, false);
}

void BM_GLUploadDraw_NativeOpenGLWindowMultisample(benchmark::State& state)
{
  UploadAndDraw<true>(state, true);
}

void BM_GLUploadDraw_GtkGLArea(benchmark::State& state)
{
  UploadAndDraw<false>(state, false);
}

} // namespace

BENCHMARK(BM_GLUploadDraw_NativeOpenGLWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLUploadDraw_NativeOpenGLWindowMultisample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLUploadDraw_GtkGLArea)->Unit(benchmark::kMillisecond);
