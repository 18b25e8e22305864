// Dragging the value controls: 1,000 motion events over a bound 80 x 40 knob and over a slider group on a
// 302 x 20 slider in a 400 x 300 frame, each followed by a paint of the invalidated area, against cairo
// drawing the same disc, ring and dot (track and thumb) and Pango the same readout text there. Each
// event's dirty area must lie within the control. Items are motion events.
#include "UI/Canvas.h"
#include "UI/Controls/Knob.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/SliderGroup.h"
#include "UI/Controls/Text.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// These sizes and rectangles are shared by the UI benchmarks and the cairo ones, so both cover the
// same pixels. Changing one moves both sides, except where a benchmark repeats a size as a
// literal, such as the 80 by 40 given to the knob's SetRect.
const int kWidth = 400;
const int kHeight = 300;
const int kEvents = 1000;
// The order is left, right, top, bottom, with both ends included: 160 to 239 is 80 pixels wide and
// 130 to 169 is 40 high.
const UI::Rect kKnob(160, 239, 130, 169);
const UI::Rect kGroup(10, 389, 130, 169);

class Param : public Controller::FloatParam
{
public:
  void Set(const float& value) override
  {
    // An unchanged value sends no notification. The new value is stored before listeners are told,
    // so one that calls Get in response reads the new value.
    if (value == m_value)
      return;
    m_value = value;
    NotifyValueChanged();
  }
  float Get() const override { return m_value; }
  std::pair<float, float> GetRange() const override { return { -24.0f, 24.0f }; }
  float GetDefault() const override { return 0.0f; }

  float m_value = 0.0f;
};

// A slider drawn from two plain rectangles, so the cairo side can match it with two fills.
class FlatSlider : public UI::Slider
{
public:
  FlatSlider(UI::Frame* frame, UI::Window* parent)
    : Slider(frame, parent, String("Slider"), 0)
  {
  }
  void Draw(UI::DrawContext& dc) override
  {
    dc.DrawRect(UI::Rect(0, GetWidth() - 1, 0, GetHeight() - 1), 1, 0x404040u, m_uEffectiveAlpha);
    // Both ends count, so the thumb is 3 pixels wide, as in the peer.
    dc.DrawRect(UI::Rect(m_nPosition, m_nPosition + 2, 0, GetHeight() - 1), 1, 0xE0E0E0u, m_uEffectiveAlpha);
    // Calls Window's Draw and not Slider's, so the base slider's own drawing is left out.
    Window::Draw(dc);
  }
  void GetThumbExtent(int& before, int& after) override
  {
    before = 1;
    after = 1;
  }
};

class Group : public UI::SliderGroup
{
public:
  Group(UI::Frame* frame, Controller::FloatParam* param)
    : SliderGroup(frame, nullptr, String("Group"), param)
  {
    m_pSlider = new FlatSlider(frame, this);
    m_pSlider->SetReadoutWidth(checked_value<int>(0));
    ConnectSlider();
  }
  String GetAccessibleLabel() override { return String("Gain"); }
};

// The frame, its canvas and font, over a memory draw context.
struct Scene
{
  Scene()
    : canvas(String("Bench"), 0, 0, String(""), String(""))
    , context(String("Bench"))
  {
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    canvas.SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(&canvas, description)));
    // The frame is given raw pointers to the canvas and the context, so both must outlive it. They
    // are declared before it and the destructor resets it first; keep that order.
    frame = std::make_unique<UI::Frame>(&canvas, nullptr, &context, UI::Point(0, 0), String("Frame"),
                                        UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    frame->SetBackgroundColor(0xFF303030u);
    frame->SetDrawingEnabled(true);
  }
  ~Scene() { frame.reset(); }

  void PaintAll()
  {
    frame->Invalidate(UI::Rect(0, kWidth - 1, 0, kHeight - 1), false);
    frame->Paint(true);
  }
  // False when a dirty rectangle reaches outside the control.
  bool PaintDirty(const UI::Rect& control)
  {
    // Stays true when nothing is dirty, so an event that invalidates nothing passes the check. The
    // rectangles are read before Paint is called, while they still describe this event.
    bool inside = true;
    for (const UI::Rect& r : frame->GetDirtyRects())
      inside = inside && r.left >= control.left && r.right <= control.right && r.top >= control.top &&
               r.bottom <= control.bottom;
    frame->Paint(true);
    return inside;
  }

  UI::Canvas canvas;
  UI::MemoryDrawContext context;
  std::unique_ptr<UI::Frame> frame;
};

// A triangle wave of pointer offsets, so that every event moves the control.
int Wave(int i, int amplitude)
{
  // Rises from 0 to the amplitude and falls back, one step per event, with a period of twice the
  // amplitude. With 40, i = 39, 40, 41 gives 39, 40, 39, and i = 80 gives 0 again. The amplitude
  // must be above zero, or the remainder divides by zero.
  const int phase = i % (2 * amplitude);
  return phase < amplitude ? phase : 2 * amplitude - phase;
}

void BM_KnobDrag(benchmark::State& state)
{
  Scene scene;
  Param param;
  UI::Knob* knob = new UI::Knob(scene.frame.get(), nullptr, String("Knob"), String("Gain"), &param, 2);
  // Unlike the Rect constructor, SetRect takes left, top, width and height.
  knob->SetRect(kKnob.left, kKnob.top, 80, 40);
  // The full paint happens before timing, so the first drag event does not bear its cost.
  scene.PaintAll();
  knob->OnLeftDown(UI::Point(20, 20), UI::kInputLeftButton);
  bool inside = true;
  for (auto _ : state)
  {
    for (int i = 0; i < kEvents; ++i)
    {
      // The pointer moves between y = 40 and y = 0. As 1,000 is not a multiple of the 80-event
      // period, an iteration ends at y = 1 and the next one starts with a jump back to 40.
      knob->OnMouseMove(UI::Point(20, 40 - Wave(i, 40)), UI::kInputLeftButton);
      // PaintDirty stands on the left of the && so that it still runs after a failed check;
      // swapped, the first failure would stop all further painting and shorten the measured time.
      inside = scene.PaintDirty(knob->GetCanvasRect()) && inside;
    }
  }
  knob->OnLeftUp(UI::Point(20, 20), 0);
  if (!inside)
    state.SkipWithError("a dirty area reached outside the knob");
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_KnobDrag)->Unit(benchmark::kMillisecond);

void BM_SliderGroupDrag(benchmark::State& state)
{
  Scene scene;
  Param param;
  Group* group = new Group(scene.frame.get(), &param);
  group->SetRect(kGroup.left, kGroup.top, 380, 40);
  group->GetSlider()->SetRect(0, 10, 302, 20);
  group->Refresh();
  scene.PaintAll();
  UI::Slider* slider = group->GetSlider();
  // Presses at the thumb's current position, halfway down the 20-pixel track, so the moves that
  // follow act as a drag.
  slider->OnLeftDown(UI::Point(slider->m_nPosition, 10), UI::kInputLeftButton);
  bool inside = true;
  for (auto _ : state)
  {
    for (int i = 0; i < kEvents; ++i)
    {
      // x runs from 100 to 200 and back. The period of 200 divides 1,000, so iterations join
      // without a jump.
      slider->OnMouseMove(UI::Point(100 + Wave(i, 100), 10), UI::kInputLeftButton);
      inside = scene.PaintDirty(group->GetCanvasRect()) && inside;
    }
  }
  slider->OnLeftUp(UI::Point(0, 0), 0);
  if (!inside)
    state.SkipWithError("a dirty area reached outside the group");
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_SliderGroupDrag)->Unit(benchmark::kMillisecond);

// --- the peer -------------------------------------------------------------------------------------------

struct CairoScene
{
  CairoScene()
  {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cr = cairo_create(surface);
    pango = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // At 72 dots per inch a point is one pixel, so the 12-point font is 12 pixels in size.
    pango_cairo_context_set_resolution(pango, 72.0);
    font = pango_font_description_from_string("Liberation Sans 12");
    layout = pango_layout_new(pango);
    pango_layout_set_font_description(layout, font);
  }
  ~CairoScene()
  {
    // Releases what the constructor created. The default font map belongs to Pango and is not
    // released here.
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(pango);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void Begin(const UI::Rect& r)
  {
    // Pairs with the restore in End; without it each clip would intersect the earlier ones.
    // Clipping also clears the current path, so the point left by the last Text does not join the
    // next shape.
    cairo_save(cr);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0x30 / 255.0, 0x30 / 255.0, 0x30 / 255.0);
    cairo_paint(cr);
  }
  void Text(const char* text, double x, double y)
  {
    pango_layout_set_text(layout, text, -1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
  }
  void End()
  {
    cairo_restore(cr);
    cairo_surface_flush(surface);
  }

  cairo_surface_t* surface;
  cairo_t* cr;
  PangoContext* pango;
  PangoFontDescription* font;
  PangoLayout* layout;
};

void BM_KnobDragCairo(benchmark::State& state)
{
  CairoScene scene;
  cairo_t* cr = scene.cr;
  const double cx = kKnob.left + 20, cy = kKnob.top + 20, radius = 16;
  int position = 10000;
  char text[32];
  for (auto _ : state)
  {
    for (int i = 0; i < kEvents; ++i)
    {
      // Climbs 200 a step for 40 events, then falls for 40, held within 1 to 20000. The first
      // iteration swings between 10000 and 18000 and ends at 18000; position carries over, so the
      // second climbs into the upper limit.
      position = (i / 40) % 2 == 0 ? std::min(20000, position + 200) : std::max(1, position - 200);
      // Maps position 1 to 225 degrees and 20000 to -45, a 270-degree clockwise sweep through the
      // top. The sine is subtracted below because y grows downwards.
      const double angle = 3.92699 + (-0.785398 - 3.92699) * (position - 1) / 19999.0;
      scene.Begin(kKnob);
      cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
      cairo_set_source_rgb(cr, 0x21 / 255.0, 0x21 / 255.0, 0x21 / 255.0);
      // Keeps the circle's path, so the stroke draws the ring around the same disc.
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
      cairo_arc(cr, kKnob.left + 20 + std::cos(angle) * radius * 0.65, cy - std::sin(angle) * radius * 0.65, 3, 0,
                2 * M_PI);
      cairo_fill(cr);
      // Spreads the positions over the Param's range of -24 to 24: 18000 prints as 19.20.
      std::snprintf(text, sizeof text, "%.2f", -24.0 + 48.0 * (position - 1) / 19999.0);
      scene.Text(text, kKnob.left + 40, kKnob.top + 1);
      scene.Text("Gain", kKnob.left + 40, kKnob.top + 24);
      scene.End();
    }
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_KnobDragCairo)->Unit(benchmark::kMillisecond);

void BM_SliderGroupDragCairo(benchmark::State& state)
{
  CairoScene scene;
  cairo_t* cr = scene.cr;
  char text[32];
  for (auto _ : state)
  {
    for (int i = 0; i < kEvents; ++i)
    {
      const int position = 100 + Wave(i, 100);
      // Clears and redraws the whole group rectangle for each event, not just the strip the thumb
      // crossed.
      scene.Begin(kGroup);
      cairo_rectangle(cr, kGroup.left, kGroup.top + 10, 302, 20);
      cairo_set_source_rgb(cr, 0x40 / 255.0, 0x40 / 255.0, 0x40 / 255.0);
      cairo_fill(cr);
      cairo_rectangle(cr, kGroup.left + position, kGroup.top + 10, 3, 20);
      cairo_set_source_rgb(cr, 0xE0 / 255.0, 0xE0 / 255.0, 0xE0 / 255.0);
      cairo_fill(cr);
      // Position 100 prints as -8.0 and 200 as 8.0, taking 300 as the full travel.
      std::snprintf(text, sizeof text, "%.1f", -24.0 + 48.0 * position / 300.0);
      scene.Text(text, kGroup.left + 302, kGroup.top + 24);
      scene.End();
    }
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_SliderGroupDragCairo)->Unit(benchmark::kMillisecond);

} // namespace
