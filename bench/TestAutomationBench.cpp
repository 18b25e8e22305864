// The automation bridge's widget lookup and the screenshot writer.
//
// Lookup: 10,000 windows (10 top-level windows, each with 10 children of 99 children), every name of
// the same length, the last window the target. Ours by FindWidget with a one-part and a two-part path;
// the peer a depth-first search of a GtkWidget tree of the same shape by gtk_container_forall and
// gtk_widget_get_name. The set-up checks that both find the last window. A one-part path is answered
// from the name index; the first lookup after a change of the tree (a rename) pays for rebuilding it.
//
// Screenshot: the reporter's 446 x 535 frame captured, cut to the screenshot area and written as an
// opaque RGBA PNG by ours, against cairo_surface_write_to_png of the captured pixels; then the same
// writers on a surface of seeded noise. Both files must decode to the same pixels.
#include "ReporterScene.h"

#include "FrameworkTestSupport.h"
#include "TestAutomation/RPCReply.h"
#include "TestAutomation/Screenshot.h"
#include "TestAutomation/TestAutomation.h"
#include "TestAutomation/TestAutomationCore.h"
#include "UI/Canvas.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"
#include "UI/Window.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using UI::Point;
using UI::Rect;

class NullReply : public TestAutomation::RPCReply
{
public:
  void SetBool(bool, const char*) override {}
  void SetInt(int, const char*) override {}
  void SetFloat(float, const char*) override {}
  void SetString(const char*, const char*) override {}
  void SetError(const char*) override { m_bError = true; }
  bool HasError() override { return m_bError; }
  bool m_bError = false;
};

std::string Name(int top, int middle, int leaf)
{
  char text[16];
  std::snprintf(text, sizeof text, "W%02d%02d%03d", top, middle, leaf);
  return text;
}

struct LookupScene
{
  LookupScene()
    : canvas("Bench", 1000, 5, "Bench/resources", "UI/Layout")
  {
    frame.reset(new UI::Frame(&canvas, &view, &context, Point(0, 0), "Frame", Rect(0, 99, 0, 99)));
    for (int t = 0; t < 10; ++t)
    {
      UI::Window* top = new UI::Window(frame.get(), nullptr, Name(t, 99, 999).c_str());
      for (int m = 0; m < 10; ++m)
      {
        UI::Window* middle = new UI::Window(frame.get(), top, Name(t, m, 999).c_str());
        for (int l = 0; l < 99; ++l)
          last = new UI::Window(frame.get(), middle, Name(t, m, l).c_str());
      }
    }
  }

  UI::Canvas canvas;
  int view = 0;
  UI::MemoryDrawContext context{ "Bench" };
  std::unique_ptr<UI::Frame> frame;
  UI::Window* last = nullptr;
};

void BM_Lookup_Ours(benchmark::State& state, const char* path)
{
  LookupScene scene;
  TestAutomation::TestAutomationCore core;
  NullReply check;
  // FindWidget walks the canvas's frames; a frame made directly joins the canvas.
  if (core.FindWidget(path, &scene.canvas, &check) != scene.last)
  {
    state.SkipWithError("ours did not find the last window");
    return;
  }
  for (auto _ : state)
  {
    NullReply reply;
    benchmark::DoNotOptimize(core.FindWidget(path, &scene.canvas, &reply));
  }
}
BENCHMARK_CAPTURE(BM_Lookup_Ours, one_part, "W0909098")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lookup_Ours, two_parts, "W0999999|W0909098")->Unit(benchmark::kMicrosecond);

// The first lookup after a change of the tree pays for the walk that rebuilds the name index.
void BM_Lookup_Ours_AfterRename(benchmark::State& state)
{
  LookupScene scene;
  TestAutomation::TestAutomationCore core;
  UI::Window* renamed = scene.last->GetParent()->GetChild(0);
  int round = 0;
  for (auto _ : state)
  {
    renamed->Rename(++round % 2 ? "W0909000" : "W0909001");
    NullReply reply;
    benchmark::DoNotOptimize(core.FindWidget("W0909098", &scene.canvas, &reply));
  }
}
BENCHMARK(BM_Lookup_Ours_AfterRename)->Unit(benchmark::kMicrosecond);

struct GtkSearch
{
  const char* m_name;
  GtkWidget* m_found;
};

void SearchGtk(GtkWidget* widget, gpointer data)
{
  GtkSearch* search = static_cast<GtkSearch*>(data);
  if (search->m_found)
    return;
  if (std::strcmp(gtk_widget_get_name(widget), search->m_name) == 0)
  {
    search->m_found = widget;
    return;
  }
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), &SearchGtk, data);
}

GtkWidget* FindGtk(GtkWidget* root, const char* name)
{
  GtkSearch search{ name, nullptr };
  SearchGtk(root, &search);
  return search.m_found;
}

void BM_Lookup_Gtk(benchmark::State& state, bool twoParts)
{
  if (!gtk_init_check(nullptr, nullptr))
  {
    state.SkipWithError("no display");
    return;
  }
  GtkWidget* root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  g_object_ref_sink(root);
  GtkWidget* last = nullptr;
  for (int t = 0; t < 10; ++t)
  {
    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_name(top, Name(t, 99, 999).c_str());
    gtk_container_add(GTK_CONTAINER(root), top);
    for (int m = 0; m < 10; ++m)
    {
      GtkWidget* middle = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
      gtk_widget_set_name(middle, Name(t, m, 999).c_str());
      gtk_container_add(GTK_CONTAINER(top), middle);
      for (int l = 0; l < 99; ++l)
      {
        last = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_widget_set_name(last, Name(t, m, l).c_str());
        gtk_container_add(GTK_CONTAINER(middle), last);
      }
    }
  }
  auto find = [&]() {
    if (!twoParts)
      return FindGtk(root, "W0909098");
    GtkWidget* outer = FindGtk(root, "W0999999");
    return outer ? FindGtk(outer, "W0909098") : nullptr;
  };
  if (find() != last)
    state.SkipWithError("GTK's search did not find the last window");
  for (auto _ : state)
    benchmark::DoNotOptimize(find());
  g_object_unref(root);
}
BENCHMARK_CAPTURE(BM_Lookup_Gtk, one_part, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Lookup_Gtk, two_parts, true)->Unit(benchmark::kMicrosecond);

const int kShotWidth = reporter_scene::kWidth;
const int kShotHeight = reporter_scene::kHeight;

// The reporter's frame painted into a memory surface, as the designer's screenshot takes it.
class ReporterFrame
{
public:
  ReporterFrame()
  {
    m_pScene = std::make_unique<hc::test::FrameworkScene>(kShotWidth, kShotHeight, false,
                                                         new UI::MemoryDrawContext(String("Screenshot Bench")));
    m_pScene->m_pHost->Show(false);
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    m_pScene->m_pCanvas->SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(m_pScene->m_pCanvas.get(), description)));
    m_pBanner = reporter_scene::AddReporterWindows(Frame(), true);
    Frame()->OnIdle();
    Frame()->Invalidate(Frame()->GetClientRect(), false);
    Frame()->Paint(true);
  }

  UI::Frame* Frame() const { return m_pScene->GetFrame(); }

private:
  std::unique_ptr<hc::test::FrameworkScene> m_pScene;
  boost::shared_ptr<UI::DIBits> m_pBanner;
};

// Flat blocks with seeded noise in a few: harder to compress than any real frame.
boost::shared_ptr<UI::DIBits> NoisyPixels()
{
  boost::shared_ptr<UI::DIBits> image = UI::DIBits::Create(UI::Size(kShotWidth, kShotHeight));
  std::mt19937 random(7);
  for (int y = 0; y < kShotHeight; ++y)
    for (int x = 0; x < kShotWidth; ++x)
    {
      uint32_t word = (y / 40) % 2 ? 0xFFECECECu : 0xFFFFFFFFu;
      if (y % 40 < 12 && x % 90 < 60)
        word = 0xFF000000u | (random() & 0x3F3F3Fu);
      image->GetPixels()[y * image->m_nStride + x] = word;
    }
  return image;
}

std::vector<uint32_t> DecodeWithCairo(const std::string& path)
{
  std::vector<uint32_t> pixels;
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; data && y < cairo_image_surface_get_height(surface); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(surface); ++x)
      pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] | 0xFF000000u);
  cairo_surface_destroy(surface);
  return pixels;
}

long FileSize(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// Cairo's writer on the pixels of the image, made opaque as ours makes them.
void WriteWithCairo(const UI::DIBits& image, const std::string& path)
{
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
    reinterpret_cast<unsigned char*>(const_cast<UI::DIBits&>(image).GetPixels()), CAIRO_FORMAT_ARGB32,
    image.m_nWidth, image.m_nHeight, image.m_nStride * 4);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
}

boost::shared_ptr<UI::DIBits> Opaque(const UI::DIBits& image)
{
  boost::shared_ptr<UI::DIBits> copy = UI::DIBits::Create(UI::Size(image.m_nWidth, image.m_nHeight));
  for (int y = 0; y < image.m_nHeight; ++y)
    for (int x = 0; x < image.m_nWidth; ++x)
      copy->GetPixels()[y * copy->m_nStride + x] = image.GetPixels()[y * image.m_nStride + x] | 0xFF000000u;
  return copy;
}

// Ours writes and cairo writes the same pixels once; both files must decode alike. Sizes as counters.
bool SameDecodedPixels(benchmark::State& state, const UI::DIBits& pixels, const std::string& ours)
{
  const std::string peer = "/tmp/hc-bench-shot-cairo.png";
  WriteWithCairo(pixels, peer);
  state.counters["bytes"] = static_cast<double>(FileSize(ours));
  state.counters["cairo_bytes"] = static_cast<double>(FileSize(peer));
  return DecodeWithCairo(ours) == DecodeWithCairo(peer);
}

// Ours: the whole path of a saved screenshot after the dialog: capture without the overlay, the area,
// the crop and the RGBA write.
void BM_Screenshot_Reporter_Ours(benchmark::State& state)
{
  ReporterFrame frame;
  const std::string path = "/tmp/hc-bench-shot-ours.png";
  const boost::shared_ptr<UI::DIBits> image = UI::CaptureFrame(frame.Frame());
  if (!image || image->m_nWidth != kShotWidth || image->m_nHeight != kShotHeight ||
      !UI::WriteScreenshotPNG(*image, UI::GetScreenshotArea(frame.Frame()), path.c_str()) ||
      !SameDecodedPixels(state, *Opaque(*image), path))
  {
    state.SkipWithError("ours and cairo's files decode to different pixels");
    return;
  }
  for (auto _ : state)
  {
    const boost::shared_ptr<UI::DIBits> captured = UI::CaptureFrame(frame.Frame());
    UI::WriteScreenshotPNG(*captured, UI::GetScreenshotArea(frame.Frame()), path.c_str());
  }
}
BENCHMARK(BM_Screenshot_Reporter_Ours)->Unit(benchmark::kMillisecond);

void BM_Screenshot_Reporter_Cairo(benchmark::State& state)
{
  ReporterFrame frame;
  const boost::shared_ptr<UI::DIBits> image = Opaque(*UI::CaptureFrame(frame.Frame()));
  for (auto _ : state)
    WriteWithCairo(*image, "/tmp/hc-bench-shot-cairo.png");
}
BENCHMARK(BM_Screenshot_Reporter_Cairo)->Unit(benchmark::kMillisecond);

void BM_Screenshot_Noisy_Ours(benchmark::State& state)
{
  const boost::shared_ptr<UI::DIBits> image = NoisyPixels();
  const std::string path = "/tmp/hc-bench-shot-ours.png";
  if (!UI::WriteScreenshotPNG(*image, image->GetRect(), path.c_str()) || !SameDecodedPixels(state, *image, path))
  {
    state.SkipWithError("ours and cairo's files decode to different pixels");
    return;
  }
  for (auto _ : state)
    UI::WriteScreenshotPNG(*image, image->GetRect(), path.c_str());
}
BENCHMARK(BM_Screenshot_Noisy_Ours)->Unit(benchmark::kMillisecond);

void BM_Screenshot_Noisy_Cairo(benchmark::State& state)
{
  const boost::shared_ptr<UI::DIBits> image = NoisyPixels();
  for (auto _ : state)
    WriteWithCairo(*image, "/tmp/hc-bench-shot-cairo.png");
}
BENCHMARK(BM_Screenshot_Noisy_Cairo)->Unit(benchmark::kMillisecond);

} // namespace

// A handled mouse event's record, the bridge running on the real library (no client), against no bridge;
// the peer builds and dumps the same record line with nlohmann::json. The extra time of ours is the
// difference of the first two.
namespace {

void BM_MouseRecord(benchmark::State& state, bool running)
{
  if (running && !TestAutomation::IsRunning())
  {
    setenv("HC_TEST_AUTOMATION_LIBRARY", HC_TEST_AUTOMATION_LIBRARY_FILE, 1);
    TestAutomation::Start("APP:Bench");
  }
  if (!running)
    TestAutomation::Stop();
  if (TestAutomation::IsRunning() != running)
  {
    state.SkipWithError("the bridge did not start");
    return;
  }
  int x = 0;
  for (auto _ : state)
    TestAutomation::RecordMouseEvent(UI::kMouseMove, Point(x++ & 1023, 20), 0, true, nullptr);
}
BENCHMARK_CAPTURE(BM_MouseRecord, absent, false);
BENCHMARK_CAPTURE(BM_MouseRecord, running, true);

void BM_MouseRecord_Json(benchmark::State& state)
{
  unsigned long long seq = 0;
  int x = 0;
  for (auto _ : state)
  {
    const std::string detail = "Move(" + std::to_string(x++ & 1023) + ",21)";
    nlohmann::json record = { { "kind", "event" }, { "name", "MouseEvent" }, { "detail", detail }, { "value", 0 } };
    record["seq"] = ++seq;
    benchmark::DoNotOptimize(record.dump());
  }
}
BENCHMARK(BM_MouseRecord_Json);

} // namespace
