#include "FrameworkTestSupport.h"

#include "UI/Controls/Box.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"

#include <gtest/gtest.h>

using hc::test::FrameworkScene;
using UI::Rect;

namespace {

const int kSize = 32;

// Paints the frame into a 32 x 32 memory draw context and returns its pixels.
std::vector<uint32_t> Pixels(UI::MemoryDrawContext* dc)
{
  std::vector<uint32_t> out(kSize * kSize, 0);
  boost::shared_ptr<UI::Native::DIBSection> surface = dc->GetDIBSection();
  if (!surface)
    return out;
  const uint32_t* pixels = surface->GetPixels();
  for (int i = 0; i < kSize * kSize; ++i)
    out[i] = pixels[i] | 0xFF000000u;
  return out;
}

// The expected image: background, then each rectangle (already clipped by the test) in its colour.
std::vector<uint32_t> Expected(uint32_t background, const std::vector<std::pair<Rect, uint32_t>>& fills)
{
  std::vector<uint32_t> image(kSize * kSize, background);
  for (const auto& fill : fills)
  {
    for (int y = std::max(0, fill.first.top); y <= std::min(kSize - 1, fill.first.bottom); ++y)
      for (int x = std::max(0, fill.first.left); x <= std::min(kSize - 1, fill.first.right); ++x)
        image[y * kSize + x] = fill.second;
  }
  return image;
}

int CountDifferences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
  int count = 0;
  for (size_t i = 0; i < a.size(); ++i)
    count += a[i] != b[i];
  return count;
}

} // namespace

TEST(FramePaintPixelTest, WindowsPaintBottomUpClippedToTheirParentsAndTheDirtyArea)
{
  UI::MemoryDrawContext* dc = new UI::MemoryDrawContext("Back buffer");
  FrameworkScene scene(kSize, kSize, false, dc);
  UI::Frame* frame = scene.GetFrame();
  frame->SetBackgroundColor(0xFF204060u);

  UI::Box* panel = new UI::Box(frame, nullptr, "Panel", false, 0, 0xFF0000FFu, Rect(4, 19, 4, 19));
  // A child that reaches past its parent is cut at the parent's edge.
  new UI::Box(frame, panel, "Child", false, 0, 0xFF00FF00u, Rect(8, 29, 8, 11));
  // A later top-level window covers the panel.
  new UI::Box(frame, nullptr, "Cover", false, 0, 0xFFFF0000u, Rect(16, 23, 0, 5));
  UI::Box* hidden = new UI::Box(frame, nullptr, "Hidden", false, 0, 0xFFFFFFFFu, Rect(0, 31, 0, 31));
  hidden->Hide();

  frame->Paint(true);
  const std::vector<uint32_t> full = Expected(0xFF204060u, { { Rect(4, 19, 4, 19), 0xFF0000FFu },
                                                             { Rect(12, 19, 12, 15), 0xFF00FF00u },
                                                             { Rect(16, 23, 0, 5), 0xFFFF0000u } });
  EXPECT_EQ(CountDifferences(Pixels(dc), full), 0);

  // Moving the cover repaints only the union of its old and new places.
  // Top-level window 0 is the designer's hidden mouse proxy, 1 the panel.
  scene.GetFrame()->GetWindow(2)->SetRect(0, 24, 8, 6);
  ASSERT_EQ(frame->GetDirtyRects(), (std::vector<Rect>{ Rect(16, 23, 0, 5), Rect(0, 7, 24, 29) }));
  frame->Paint(true);
  const std::vector<uint32_t> moved = Expected(0xFF204060u, { { Rect(4, 19, 4, 19), 0xFF0000FFu },
                                                              { Rect(12, 19, 12, 15), 0xFF00FF00u },
                                                              { Rect(0, 7, 24, 29), 0xFFFF0000u } });
  EXPECT_EQ(CountDifferences(Pixels(dc), moved), 0);
}

TEST(FramePaintPixelTest, OnlyTheDirtyAreaIsRepainted)
{
  UI::MemoryDrawContext* dc = new UI::MemoryDrawContext("Back buffer");
  FrameworkScene scene(kSize, kSize, false, dc);
  UI::Frame* frame = scene.GetFrame();
  frame->SetBackgroundColor(0xFF000000u);
  UI::Box* box = new UI::Box(frame, nullptr, "Box", false, 0, 0xFF808080u, Rect(0, 31, 0, 31));
  frame->Paint(true);
  // The colour changes without an invalidation of its own; only the area given is painted again.
  box->m_uColor = 0xFFFFFFFFu;
  frame->InvalidateAndPaint(Rect(2, 5, 3, 4));
  EXPECT_EQ(CountDifferences(Pixels(dc), Expected(0xFF808080u, { { Rect(2, 5, 3, 4), 0xFFFFFFFFu } })), 0);
}
