// The window tree's painting against pixman filling the same rectangles, and layout reading against
// libxml2 parsing the same bytes. Both sides are checked for the same result before they are timed.
//
// Paint: an 800 x 600 frame of 200 windows (20 panels of 9 filled boxes) in the memory draw context,
// repainted after invalidating one 16 x 16 area, the whole client, or 50 scattered 16 x 16 areas. The
// peer fills the background and every box clipped to the same dirty rectangles with pixman.
// Layout: a 200-window layout (rectangle, three metrics and two properties each) read onto its tree,
// against xmlReadMemory of the same bytes walking every element and attribute.
#include "UI/Canvas.h"
#include "UI/Controls/Box.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/LayoutFile.h"
#include "UI/Window.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using UI::Point;
using UI::Rect;

const int kWidth = 800;
const int kHeight = 600;
const uint32_t kBackground = 0xFF202020u;

uint32_t BoxColor(int panel, int box)
{
  return 0xFF000000u | static_cast<uint32_t>((panel * 37 + box * 11) & 0xFF) << 16 |
         static_cast<uint32_t>((panel * 13) & 0xFF) << 8 | static_cast<uint32_t>((box * 29) & 0xFF);
}

// A canvas and one frame with a stand-in native view, painting into a memory draw context.
struct Scene
{
  Scene()
    : canvas("Bench", 1000, 5, "Bench/resources", "UI/Layout")
  {
    frame.reset(new UI::Frame(&canvas, &view, &context, Point(0, 0), "Frame", Rect(0, kWidth - 1, 0, kHeight - 1)));
    frame->SetBackgroundColor(kBackground);
    frame->SetDrawingEnabled(true);
  }
  ~Scene() { frame.reset(); }

  // 20 panels in a 5 x 4 grid, each holding 3 x 3 filled boxes.
  void BuildPanels()
  {
    for (int panel = 0; panel < 20; ++panel)
    {
      UI::Window* container = new UI::Window(frame.get(), nullptr, String("Panel %1").Arg(panel));
      container->SetRect((panel % 5) * 160, (panel / 5) * 150, 160, 150);
      for (int box = 0; box < 9; ++box)
      {
        const int x = 4 + (box % 3) * 52;
        const int y = 4 + (box / 3) * 48;
        UI::Box* filled = new UI::Box(frame.get(), container, String("Box %1").Arg(box), false, 1, BoxColor(panel, box),
                                      Rect(x, x + 47, y, y + 43));
        boxes.push_back(filled->GetCanvasRect());
        colors.push_back(BoxColor(panel, box));
      }
    }
    frame->Paint(true);
  }

  uint32_t* Pixels() const { return context.GetDIBSection()->GetPixels(); }

  char view = 0;
  UI::MemoryDrawContext context{ "Bench" };
  UI::Canvas canvas;
  std::unique_ptr<UI::Frame> frame;
  std::vector<Rect> boxes;
  std::vector<uint32_t> colors;
};

// The same picture drawn by pixman into its own buffer.
struct PixmanPeer
{
  explicit PixmanPeer(const Scene& scene)
    : pixels(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u)
    , boxes(scene.boxes)
    , colors(scene.colors)
  {
    image = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
  }
  ~PixmanPeer() { pixman_image_unref(image); }

  static pixman_color_t Color(uint32_t argb)
  {
    auto widen = [](uint32_t byte) { return static_cast<uint16_t>(byte * 0x101); };
    return pixman_color_t{ widen((argb >> 16) & 0xFF), widen((argb >> 8) & 0xFF), widen(argb & 0xFF),
                           widen(argb >> 24) };
  }
  void Fill(const Rect& rect, uint32_t argb)
  {
    if (rect.IsEmpty())
      return;
    const pixman_color_t color = Color(argb);
    const pixman_rectangle16_t box = { static_cast<int16_t>(rect.left), static_cast<int16_t>(rect.top),
                                       static_cast<uint16_t>(rect.right - rect.left + 1),
                                       static_cast<uint16_t>(rect.bottom - rect.top + 1) };
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, image, &color, 1, &box);
  }
  void Paint(const std::vector<Rect>& areas)
  {
    for (const Rect& area : areas)
    {
      Fill(area, kBackground);
      for (size_t i = 0; i < boxes.size(); ++i)
        Fill(Rect::Intersect(boxes[i], area), colors[i]);
    }
  }

  std::vector<uint32_t> pixels;
  std::vector<Rect> boxes;
  std::vector<uint32_t> colors;
  pixman_image_t* image = nullptr;
};

// The invalidated areas of each case: a 16 x 16 square, the whole client, or 50 seeded squares.
std::vector<Rect> Areas(int which)
{
  if (which == 0)
    return { Rect(392, 407, 292, 307) };
  if (which == 1)
    return { Rect(0, kWidth - 1, 0, kHeight - 1) };
  std::mt19937 random(12345);
  std::vector<Rect> areas;
  for (int i = 0; i < 50; ++i)
  {
    const int x = static_cast<int>(random() % (kWidth - 16));
    const int y = static_cast<int>(random() % (kHeight - 16));
    areas.emplace_back(x, x + 15, y, y + 15);
  }
  return areas;
}

// The frame's dirty list after invalidating the areas: what both sides paint.
std::vector<Rect> DirtyRects(Scene& scene, const std::vector<Rect>& areas)
{
  for (const Rect& area : areas)
    scene.frame->Invalidate(area, false);
  std::vector<Rect> dirty = scene.frame->GetDirtyRects();
  scene.frame->Paint(true);
  return dirty;
}

void BM_Paint(benchmark::State& state, bool ours, int which)
{
  Scene scene;
  scene.BuildPanels();
  PixmanPeer peer(scene);
  peer.Paint({ Rect(0, kWidth - 1, 0, kHeight - 1) });
  const std::vector<Rect> areas = Areas(which);
  const std::vector<Rect> dirty = DirtyRects(scene, areas);
  peer.Paint(dirty);
  if (std::memcmp(scene.Pixels(), peer.pixels.data(), peer.pixels.size() * 4) != 0)
  {
    state.SkipWithError("the frame and pixman painted different pixels");
    return;
  }
  int64_t pixels = 0;
  for (const Rect& rect : dirty)
    pixels += static_cast<int64_t>(rect.right - rect.left + 1) * (rect.bottom - rect.top + 1);
  for (auto _ : state)
  {
    if (ours)
    {
      for (const Rect& area : areas)
        scene.frame->Invalidate(area, false);
      scene.frame->Paint(true);
      benchmark::DoNotOptimize(scene.Pixels()[0]);
    }
    else
    {
      peer.Paint(dirty);
      benchmark::DoNotOptimize(peer.pixels[0]);
    }
  }
  state.SetItemsProcessed(state.iterations() * pixels);
  state.counters["dirty_rects"] = static_cast<double>(dirty.size());
}

BENCHMARK_CAPTURE(BM_Paint, ours_one_16x16, true, 0);
BENCHMARK_CAPTURE(BM_Paint, pixman_one_16x16, false, 0);
BENCHMARK_CAPTURE(BM_Paint, ours_whole_client, true, 1);
BENCHMARK_CAPTURE(BM_Paint, pixman_whole_client, false, 1);
BENCHMARK_CAPTURE(BM_Paint, ours_50_scattered_16x16, true, 2);
BENCHMARK_CAPTURE(BM_Paint, pixman_50_scattered_16x16, false, 2);

// --- layout reading -----------------------------------------------------------------------------------

// A tree of 200 windows (20 panels of 9 children), each with three metrics and two properties, and the
// text of its layout as the writer makes it.
struct LayoutScene
{
  LayoutScene()
  {
    for (int panel = 0; panel < 20; ++panel)
    {
      UI::Window* container = Make(nullptr, String("Panel %1").Arg(panel), panel);
      for (int child = 0; child < 9; ++child)
        Make(container, String("Child %1").Arg(child), panel * 9 + child);
    }
    char folder[] = "/tmp/hc_layout_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr)
      return;
    if (UI::LayoutFile::Write(Util::FolderPath(String(folder)), "bench.layout", scene.frame.get(), nullptr, false))
    {
      const std::string path = std::string(folder) + "/bench.layout";
      std::ifstream in(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      text = bytes.str();
      std::remove(path.c_str());
    }
    rmdir(folder);
  }

  UI::Window* Make(UI::Window* parent, const String& name, int seed)
  {
    UI::Window* window = new UI::Window(scene.frame.get(), parent, name);
    window->m_layoutMode = 1;
    window->SetRect(seed % 37, seed % 23, 20 + seed % 50, 10 + seed % 40);
    for (unsigned int metric = 0; metric < 3; ++metric)
      window->SetMetric(metric, seed * 3 + static_cast<int>(metric), false);
    window->AddProperty<String>("Caption", String("Caption %1").Arg(seed));
    window->AddProperty<Point>("Offset", Point(seed, -seed));
    windows.push_back(window);
    return window;
  }

  Scene scene;
  std::vector<UI::Window*> windows;
  std::string text;
};

int WalkLibxml2(xmlNode* node)
{
  int count = 0;
  for (; node; node = node->next)
  {
    if (node->type != XML_ELEMENT_NODE)
      continue;
    ++count;
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
    {
      xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
      count += value ? 1 : 0;
      xmlFree(value);
    }
    count += WalkLibxml2(node->children);
  }
  return count;
}

void BM_LayoutRead(benchmark::State& state, bool ours)
{
  LayoutScene layout;
  if (layout.text.empty())
  {
    state.SkipWithError("the layout could not be written");
    return;
  }
  // Both must see the same document: every window and property read back, libxml2 finding every element.
  std::vector<Rect> written;
  for (UI::Window* window : layout.windows)
  {
    written.push_back(window->m_rect);
    window->SetRect(0, 0, 1, 1);
  }
  const bool read = UI::LayoutFile::ReadFromText(layout.text.c_str(), layout.scene.frame.get(), nullptr);
  xmlDoc* document = xmlReadMemory(layout.text.data(), static_cast<int>(layout.text.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const int touched = WalkLibxml2(xmlDocGetRootElement(document));
  xmlFreeDoc(document);
  // Root + 200 windows + 400 properties; 8 attributes a window, 3 a property.
  bool same = read;
  for (size_t i = 0; i < layout.windows.size(); ++i)
    same = same && layout.windows[i]->m_rect == written[i];
  if (!same || touched != 1 + 200 + 400 + 200 * 8 + 400 * 3)
  {
    state.SkipWithError("the layout reader and libxml2 disagree on the document");
    return;
  }
  for (auto _ : state)
  {
    if (ours)
    {
      benchmark::DoNotOptimize(UI::LayoutFile::ReadFromText(layout.text.c_str(), layout.scene.frame.get(), nullptr));
    }
    else
    {
      xmlDoc* doc = xmlReadMemory(layout.text.data(), static_cast<int>(layout.text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
      benchmark::DoNotOptimize(WalkLibxml2(xmlDocGetRootElement(doc)));
      xmlFreeDoc(doc);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(layout.text.size()));
}

BENCHMARK_CAPTURE(BM_LayoutRead, ours, true);
BENCHMARK_CAPTURE(BM_LayoutRead, libxml2, false);

} // namespace
