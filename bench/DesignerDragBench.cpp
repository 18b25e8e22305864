// Dragging the reporter's 100 x 20 "Send" button with the runtime designer over the reporter's main
// window contents (446 x 535, memory draw context): one step is the motion event and the paint of what
// it invalidated. Each step checks that it invalidated no more than the union of the button's old and
// new rectangles grown by the overlay's margin; the full repaint of the same scene, and
// BM_CairoPangoRepaint (MainWindowPaintBench) as the peer, give the scale. A step should take at most a
// tenth of the full repaint: BM_DesignerDragStepShare times both in one run.
#include "ReporterScene.h"

#include "FrameworkTestSupport.h"
#include "UI/Designer/Design.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"
#include "Util/ConfigFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace reporter_scene;

long long Area(const UI::Rect& r)
{
  return r.IsEmpty() ? 0 : static_cast<long long>(r.right - r.left + 1) * (r.bottom - r.top + 1);
}

class DesignerScene
{
public:
  DesignerScene()
  {
    // The designer's preference lives in a throw-away configuration folder, never the user's.
    char folder[] = "/tmp/hc-designer-bench-XXXXXX";
    if (::mkdtemp(folder))
      ::setenv("XDG_CONFIG_HOME", folder, 1);
    Util::ConfigFile preferences("com.halcyra");
    preferences.SetBool("RuntimeDesignEnable", true);
    m_pScene = std::make_unique<hc::test::FrameworkScene>(kWidth, kHeight, false,
                                                         new UI::MemoryDrawContext(String("Designer Bench")));
    m_pScene->m_platform->m_bCapsLockOn = true;
    m_pScene->m_pHost->Show(false);
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    m_pScene->m_pCanvas->SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(m_pScene->m_pCanvas.get(), description)));
    m_pBanner = AddReporterWindows(Frame(), true);
    m_pSend = Frame()->FindWindow(String("CrashReporter Main Window"))->FindChild(String("Submit Button"));
    m_pSend->SetRect(300, 490, 100, 20);
    Frame()->OnIdle();
    Paint(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    // Press on the button: it becomes the selection and the drag starts.
    m_start = UI::Point(350, 500);
    Frame()->OnMouseEvent(UI::kMouseLeftDown, m_start, 0, 0);
    Frame()->Paint(true);
  }

  ~DesignerScene() { Frame()->OnMouseEvent(UI::kMouseLeftUp, m_start, 0, 0); }

  UI::Frame* Frame() const { return m_pScene->GetFrame(); }
  bool IsDragging() const
  {
    const UI::Design* design = Frame()->GetDesign();
    return design->IsActive() && design->m_selection.size() == 1 && design->m_selection[0] == m_pSend;
  }

  // The fake platform and host window record every call made of them; emptied at each step so that
  // their logs do not grow through the run (the real ones keep none).
  void ForgetCalls()
  {
    m_pScene->m_platform->m_calls.clear();
    m_pScene->m_pHost->m_calls.clear();
    m_pScene->m_pHost->m_invalidated.clear();
  }

  void Paint(const UI::Rect& r)
  {
    ForgetCalls();
    Frame()->Invalidate(r, false);
    Frame()->Paint(true);
  }

  // One motion step of a back-and-forth drag over 100 positions; false when it invalidated more than
  // the bound.
  bool Step(int index, long long& dirty)
  {
    const int phase = index % 200;
    const int dx = phase < 100 ? phase - 50 : 150 - phase;
    ForgetCalls();
    const UI::Rect before = m_pSend->GetCanvasRect();
    Frame()->OnMouseEvent(UI::kMouseMove, UI::Point(m_start.x + dx, m_start.y), 0, 0);
    const UI::Rect after = m_pSend->GetCanvasRect();
    UI::Rect bound = UI::Rect::Union(before, after);
    bound = UI::Rect::Intersect(UI::Rect(bound.left - 3, bound.right + 3, bound.top - 3, bound.bottom + 3),
                                UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    dirty = 0;
    bool inside = true;
    for (const UI::Rect& r : Frame()->GetDirtyRects())
    {
      dirty += Area(r);
      inside = inside && UI::Rect::Intersect(r, bound) == r;
    }
    Frame()->Paint(true);
    return inside && dirty <= Area(bound);
  }

private:
  std::unique_ptr<hc::test::FrameworkScene> m_pScene;
  boost::shared_ptr<UI::DIBits> m_pBanner;
  UI::Window* m_pSend = nullptr;
  UI::Point m_start;
};

void BM_DesignerDragStep(benchmark::State& state)
{
  DesignerScene scene;
  if (!scene.IsDragging())
  {
    state.SkipWithError("the designer did not pick the button");
    return;
  }
  int index = 0;
  long long dirty = 0;
  long long total = 0;
  bool bounded = true;
  for (auto _ : state)
  {
    bounded = scene.Step(index++, dirty) && bounded;
    total += dirty;
  }
  if (!bounded)
    state.SkipWithError("a step invalidated more than the moved rectangles");
  state.counters["dirty_px"] = benchmark::Counter(static_cast<double>(total) / std::max(index, 1));
  state.counters["client_px"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight);
}
BENCHMARK(BM_DesignerDragStep)->Unit(benchmark::kMicrosecond);

// The whole client area with the designer's overlay, for the ratio.
void BM_DesignerFullRepaint(benchmark::State& state)
{
  DesignerScene scene;
  for (auto _ : state)
    scene.Paint(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
  if (!scene.IsDragging())
    state.SkipWithError("the designer did not pick the button");
}
BENCHMARK(BM_DesignerFullRepaint)->Unit(benchmark::kMicrosecond);

// The step's share of a full repaint, both timed in the same run and interleaved (one sweep of 100 steps,
// then one full repaint, per iteration) so that the machine's load weighs on them alike.
void BM_DesignerDragStepShare(benchmark::State& state)
{
  typedef std::chrono::steady_clock Clock;
  DesignerScene scene;
  if (!scene.IsDragging())
  {
    state.SkipWithError("the designer did not pick the button");
    return;
  }
  const int kSweep = 100;
  Clock::duration steps(0);
  Clock::duration repaints(0);
  int index = 0;
  long long dirty = 0;
  bool bounded = true;
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kSweep; ++i)
      bounded = scene.Step(index++, dirty) && bounded;
    const Clock::time_point swept = Clock::now();
    scene.Paint(UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    repaints += Clock::now() - swept;
    steps += swept - start;
  }
  if (!bounded)
    state.SkipWithError("a step invalidated more than the moved rectangles");
  const double sweeps = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  const double stepUs = std::chrono::duration<double, std::micro>(steps).count() / (sweeps * kSweep);
  const double repaintUs = std::chrono::duration<double, std::micro>(repaints).count() / sweeps;
  state.counters["step_us"] = benchmark::Counter(stepUs);
  state.counters["full_us"] = benchmark::Counter(repaintUs);
  state.counters["step_pct"] = benchmark::Counter(repaintUs > 0.0 ? 100.0 * stepUs / repaintUs : 0.0);
}
BENCHMARK(BM_DesignerDragStepShare)->Unit(benchmark::kMicrosecond);

} // namespace
