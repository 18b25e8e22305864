#include "ControlTest.h"

#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/SimpleScrollBar.h"
#include "UI/Controls/Splitter.h"
#include "UI/Frame.h"
#include "UI/Palette.h"

#include <climits>
#include <cmath>

namespace hc::test {
namespace {

// A vertical bar with 10-pixel arrows at both ends and the track between them, and a settable minimum.
class TestBar : public UI::ScrollBar
{
public:
  TestBar(UI::Frame* frame, UI::Orientation orientation = 1)
    : UI::ScrollBar(frame, nullptr, String("Bar"), orientation)
  {
  }
  UI::Rect GetDecrementArrowRect() override
  {
    return m_bArrows ? (IsVertical() ? UI::Rect(0, GetWidth() - 1, 0, 9) : UI::Rect(0, 9, 0, GetHeight() - 1))
                     : UI::Rect();
  }
  UI::Rect GetIncrementArrowRect() override
  {
    if (!m_bArrows)
      return UI::Rect();
    return IsVertical() ? UI::Rect(0, GetWidth() - 1, GetHeight() - 10, GetHeight() - 1)
                        : UI::Rect(GetWidth() - 10, GetWidth() - 1, 0, GetHeight() - 1);
  }
  UI::Rect GetTrackRect() override
  {
    const int a = m_bArrows ? 10 : 0;
    return IsVertical() ? UI::Rect(0, GetWidth() - 1, a, GetHeight() - 1 - a)
                        : UI::Rect(a, GetWidth() - 1 - a, 0, GetHeight() - 1);
  }
  int GetMinThumbLength() override { return m_nMin; }

  bool m_bArrows = true;
  int m_nMin = 12;
};

class ScrollBarTest : public ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    // Room for a bar with a 200-pixel track.
    m_pFrame->SetClientRect(UI::Rect(0, 399, 0, 299));
  }
  // A vertical bar at (20, 0), 10 wide and 220 high: a 200-pixel track from y = 10 to 209.
  TestBar* MakeBar(std::pair<int, int> range, int position, int page)
  {
    TestBar* bar = new TestBar(m_pFrame.get());
    bar->SetRect(20, 0, 10, 220);
    bar->SetRange(range, position, page);
    bar->m_positionChanged.Connect([this](int p) { m_positions.push_back(p); });
    bar->m_scrolledPastEnd.Connect([this](bool end) { m_pastEnd.push_back(end); });
    return bar;
  }
  // Advances the fake clock and runs the frame's timers, 50 ms at a time.
  void Hold(uint32_t ms)
  {
    for (uint32_t t = 0; t < ms; t += 50)
    {
      AdvanceClock(50);
      m_pFrame->OnIdle();
    }
  }
  void MouseAt(int x, int y) { m_pPlatform->m_mousePosition = UI::Point(x, y); }

  std::vector<int> m_positions;
  std::vector<bool> m_pastEnd;
};

// The thumb's length is L x page / (span + page + 1) with halves rounded away from zero, at least the
// minimum and at most L; its offset is the position's share of the travel.
TEST_F(ScrollBarTest, ThumbTable)
{
  struct Case
  {
    int min, max, position, page, minimum;
    int length, offset;
  };
  const Case cases[] = {
    { 0, 100, 0, 100, 12, 100, 0 },     // round(200 x 100 / 201) = 100
    { 0, 100, 50, 100, 12, 100, 50 },    // half of the 100-pixel travel
    { 0, 100, 100, 100, 12, 100, 100 },
    { 0, 100, 30, 0, 12, 200, 0 },       // page 0: the thumb is the track
    { 0, 1000, 500, 10, 12, 12, 94 },    // 1.97 pixels -> the minimum; round(0.5 x 188)
    { 0, 1000, 0, 10, 250, 250, 0 },     // a minimum longer than the track wins
    { 5, 5, 5, 10, 12, 182, 0 },         // a single value: round(2000 / 11)
    { 1, 0, 0, 10, 12, 0, 0 },           // no range
    { INT_MIN, INT_MAX, INT_MAX, 100, 12, 12, 188 },
    { INT_MIN, INT_MAX, INT_MIN, 100, 12, 12, 0 },
    { INT_MIN, INT_MAX, 0, 100, 12, 12, 94 },
  };
  for (const Case& c : cases)
  {
    TestBar* bar = MakeBar(std::make_pair(c.min, c.max), c.position, c.page);
    bar->m_nMin = c.minimum;
    bar->UpdateThumb();
    EXPECT_EQ(bar->GetThumbLengthValue(), c.length) << c.min << ".." << c.max << " page " << c.page;
    EXPECT_EQ(bar->GetThumbOffset(), c.offset) << c.min << ".." << c.max << " position " << c.position;
    delete bar;
  }
}

TEST_F(ScrollBarTest, SetRangeComparesEndsClampsSilentlyAndSkipsUnchanged)
{
  TestBar* bar = MakeBar(std::make_pair(0, 100), 10, 20);
  m_pFrame->Paint(true);
  bar->SetRange(std::make_pair(0, 100), 10, 20);
  EXPECT_TRUE(m_pFrame->GetDirtyRects().empty());

  bar->SetRange(std::make_pair(0, 50), 80, 20);
  EXPECT_EQ(bar->GetPosition(), 50);
  EXPECT_TRUE(m_positions.empty());

  // Same lower end and span as (3, 3) would say; the ends themselves differ.
  bar->SetRange(std::make_pair(3, 3), 3, 20);
  EXPECT_TRUE(bar->HasRange());
  bar->SetRange(std::make_pair(4, 3), 3, 20);
  EXPECT_FALSE(bar->HasRange());
  EXPECT_EQ(bar->GetPosition(), 0);
  EXPECT_EQ(bar->GetThumbLengthValue(), 0);

  bar->ClearRange();
  EXPECT_EQ(bar->GetRange(), std::make_pair(1, 0));
  EXPECT_EQ(bar->GetPage(), 0);
}

TEST_F(ScrollBarTest, SetPositionAndScrollByClampAndSignalInSixtyFourBits)
{
  TestBar* bar = MakeBar(std::make_pair(INT_MIN, INT_MAX), INT_MAX - 5, 100);
  bar->ScrollBy(INT_MAX);
  EXPECT_EQ(bar->GetPosition(), INT_MAX);
  bar->ScrollBy(INT_MIN);
  EXPECT_EQ(bar->GetPosition(), -1);
  bar->SetPosition(-1);
  EXPECT_EQ(m_positions, (std::vector<int>{ INT_MAX, -1 }));
}

// Arrows: one step at the press, none at the 200 ms tick, the next at 300 ms, then every 100 ms while the
// mouse stays over the arrow; the release stops it.
TEST_F(ScrollBarTest, ArrowRepeatTimeline)
{
  TestBar* bar = MakeBar(std::make_pair(0, 1000), 0, 100);
  MouseAt(25, 215);
  Mouse(UI::kMouseLeftDown, 25, 215);
  EXPECT_EQ(m_positions, (std::vector<int>{ 10 }));
  EXPECT_EQ(m_pFrame->GetMouseCapture(), bar);
  Hold(250);
  EXPECT_EQ(m_positions.size(), 1u);
  Hold(50); // 300 ms
  EXPECT_EQ(m_positions, (std::vector<int>{ 10, 20 }));
  Hold(200); // 400 and 500
  EXPECT_EQ(m_positions, (std::vector<int>{ 10, 20, 30, 40 }));
  MouseAt(25, 100); // off the arrow: the repeat pauses
  Hold(200);
  EXPECT_EQ(m_positions.size(), 4u);
  MouseAt(25, 215);
  Hold(100);
  EXPECT_EQ(m_positions.size(), 5u);
  Mouse(UI::kMouseLeftUp, 25, 215);
  EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);
  EXPECT_TRUE(m_pFrame->GetTimers().empty());
  Hold(300);
  EXPECT_EQ(m_positions.size(), 5u);

  // At the minimum the decrement arrow reports the end, and still repeats (without moving).
  bar->SetPosition(0);
  m_positions.clear();
  MouseAt(25, 5);
  Mouse(UI::kMouseLeftDown, 25, 5);
  EXPECT_EQ(m_pastEnd, (std::vector<bool>{ false }));
  EXPECT_EQ(m_pFrame->GetTimers().size(), 1u);
  Hold(400);
  EXPECT_TRUE(m_positions.empty());
  EXPECT_EQ(m_pastEnd.size(), 1u);
  Mouse(UI::kMouseLeftUp, 25, 5);

  // Page 5: arrow steps of 0.
  bar->SetRange(std::make_pair(0, 1000), 500, 5);
  Mouse(UI::kMouseLeftDown, 25, 215);
  Mouse(UI::kMouseLeftUp, 25, 215);
  EXPECT_EQ(bar->GetPosition(), 500);
}

// A track press after the thumb pages at once, then from 300 ms every 100 ms until the thumb reaches
// the mouse; the mouse outside the track pauses it.
TEST_F(ScrollBarTest, TrackPagingStopsUnderTheMouse)
{
  TestBar* bar = MakeBar(std::make_pair(0, 300), 0, 100); // thumb round(200 x 100 / 401) = 50
  ASSERT_EQ(bar->GetThumbLengthValue(), 50);
  MouseAt(25, 150); // track coordinate 140
  Mouse(UI::kMouseLeftDown, 25, 150);
  EXPECT_EQ(m_positions, (std::vector<int>{ 100 })); // thumb at 50..99
  Hold(300);
  EXPECT_EQ(m_positions, (std::vector<int>{ 100, 200 })); // thumb at 100..149: under the mouse
  Hold(300);
  EXPECT_EQ(m_positions.size(), 2u);
  MouseAt(25, 205); // after the thumb again, but the bar is told only through the timer
  MouseAt(60, 205); // outside the track: paused
  Hold(200);
  EXPECT_EQ(m_positions.size(), 2u);
  MouseAt(25, 205);
  Hold(100);
  EXPECT_EQ(m_positions, (std::vector<int>{ 100, 200, 300 }));
  Mouse(UI::kMouseLeftUp, 25, 205);
  EXPECT_EQ(bar->GetPressedPart(), 0);
}

TEST_F(ScrollBarTest, ThumbDragClampsAndReachesExactEnds)
{
  struct Case
  {
    int min, max;
  };
  for (const Case& c : { Case{ 0, 300 }, Case{ INT_MIN, INT_MAX }, Case{ 1, 16777217 } })
  {
    TestBar* bar = MakeBar(std::make_pair(c.min, c.max), c.min, 100);
    const int thumbMid = 10 + bar->GetThumbOffset() + bar->GetThumbLengthValue() / 2;
    Mouse(UI::kMouseLeftDown, 25, thumbMid);
    EXPECT_EQ(bar->GetPressedPart(), 1);
    Mouse(UI::kMouseMove, 300, 900); // far past the end, outside the window: the capture keeps it
    EXPECT_EQ(bar->GetPosition(), c.max);
    Mouse(UI::kMouseMove, 25, -500);
    EXPECT_EQ(bar->GetPosition(), c.min);
    Mouse(UI::kMouseLeftUp, 25, -500);
    EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);
    delete bar;
  }
  // Halfway along the travel is halfway along the range.
  TestBar* bar = MakeBar(std::make_pair(0, 300), 0, 100);
  Mouse(UI::kMouseLeftDown, 25, 10);
  Mouse(UI::kMouseMove, 25, 10 + 75);
  EXPECT_EQ(bar->GetPosition(), 150); // round(300 x 75 / 150)
  Mouse(UI::kMouseLeftUp, 25, 85);
}

// One notch moves the thumb 3 pixels (30 with Shift, 1 with Command, 10 with both).
TEST_F(ScrollBarTest, WheelTable)
{
  struct Case
  {
    int delta;
    unsigned int flags;
    int position; // after one event from position 1000
  };
  // Range 0-3000, page 100: thumb round(200 x 100 / 3101) = 6 < 12 -> 12; travel 188; offset at 1000 is
  // round(1000 / 3000 x 188) = 63.
  const Case cases[] = {
    { -120, 0, 1053 },                                // round(3000 x 66 / 188)
    { 120, 0, 957 },                                  // round(3000 x 60 / 188)
    { -120, UI::kInputShift, 1484 },                  // 93
    { -120, UI::kInputCommand, 1021 },                // 64
    { -120, UI::kInputShift | UI::kInputCommand, 1165 }, // 73
  };
  for (const Case& c : cases)
  {
    TestBar* bar = MakeBar(std::make_pair(0, 3000), 1000, 100);
    ASSERT_EQ(bar->GetThumbOffset(), 63);
    m_pFrame->OnMouseEvent(UI::kMouseWheel, UI::Point(25, 100), c.flags, c.delta);
    EXPECT_EQ(bar->GetPosition(), c.position) << c.delta << " flags " << c.flags;
    delete bar;
  }
}

TEST_F(ScrollBarTest, SmoothWheelDeltasAddUpAndSmallRangesStillMove)
{
  TestBar* bar = MakeBar(std::make_pair(0, 3000), 1000, 100);
  // Three thirds of a notch: one pixel each, as one notch of Command.
  for (int i = 0; i < 3; ++i)
    m_pFrame->OnMouseEvent(UI::kMouseWheel, UI::Point(25, 100), 0, -40);
  EXPECT_EQ(bar->GetThumbOffset(), 66);
  // A tenth of a notch is 0.3 pixel: four of them make one pixel.
  const int before = bar->GetPosition();
  for (int i = 0; i < 3; ++i)
    m_pFrame->OnMouseEvent(UI::kMouseWheel, UI::Point(25, 100), 0, -12);
  EXPECT_EQ(bar->GetPosition(), before);
  m_pFrame->OnMouseEvent(UI::kMouseWheel, UI::Point(25, 100), 0, -12);
  EXPECT_GT(bar->GetPosition(), before);
  delete bar;

  // Range 0-10 on a 200-pixel track with page 1: three pixels round back to the same position.
  bar = MakeBar(std::make_pair(0, 10), 0, 1);
  for (int expected = 1; expected <= 10; ++expected)
  {
    m_pFrame->OnMouseEvent(UI::kMouseWheel, UI::Point(25, 100), 0, -120);
    EXPECT_EQ(bar->GetPosition(), expected);
  }
  m_pFrame->OnMouseEvent(UI::kMouseWheel, UI::Point(25, 100), 0, 120);
  EXPECT_EQ(bar->GetPosition(), 9);
}

TEST_F(ScrollBarTest, WithoutRangeOnlyTheArrowsReport)
{
  TestBar* bar = MakeBar(std::make_pair(1, 0), 0, 10);
  Mouse(UI::kMouseLeftDown, 25, 215);
  Mouse(UI::kMouseLeftUp, 25, 215);
  Mouse(UI::kMouseLeftDown, 25, 5);
  Mouse(UI::kMouseLeftUp, 25, 5);
  Mouse(UI::kMouseLeftDown, 25, 100);
  EXPECT_EQ(m_pastEnd, (std::vector<bool>{ true, false }));
  EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);
  EXPECT_TRUE(m_pFrame->GetTimers().empty());
  m_pFrame->OnMouseEvent(UI::kMouseWheel, UI::Point(25, 100), 0, -120);
  EXPECT_EQ(bar->GetPosition(), 0);
  EXPECT_TRUE(m_positions.empty());
}

// The owner empties the content while the arrow is held: the release still gives the capture back and
// stops both timers.
TEST_F(ScrollBarTest, ReleaseAfterTheRangeWentAwayEndsThePress)
{
  TestBar* bar = MakeBar(std::make_pair(0, 1000), 0, 100);
  MouseAt(25, 215);
  Mouse(UI::kMouseLeftDown, 25, 215);
  Hold(300);
  ASSERT_EQ(m_pFrame->GetTimers().size(), 1u);
  bar->ClearRange();
  Mouse(UI::kMouseLeftUp, 25, 215);
  EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);
  EXPECT_TRUE(m_pFrame->GetTimers().empty());
  EXPECT_EQ(bar->GetPressedPart(), 0);

  // A single value: capture on the press, given back with both timers on the release.
  bar->SetRange(std::make_pair(7, 7), 7, 100);
  Mouse(UI::kMouseLeftDown, 25, 215);
  EXPECT_EQ(m_pFrame->GetMouseCapture(), bar);
  Mouse(UI::kMouseLeftUp, 25, 215);
  EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);
  EXPECT_TRUE(m_pFrame->GetTimers().empty());

  // A repeat that finds the capture gone (taken without a release) stops.
  Mouse(UI::kMouseLeftDown, 25, 215);
  Hold(300);
  m_pFrame->m_pCapture = nullptr;
  Hold(100);
  EXPECT_TRUE(m_pFrame->GetTimers().empty());
  EXPECT_EQ(bar->GetPressedPart(), 0);
}

// --- the skin ------------------------------------------------------------------------------------------

uint32_t Opaque(uint32_t rgb)
{
  return 0xFF000000u | rgb;
}

TEST_F(ScrollBarTest, FlatSkinPixelsBothOrientationsAndPalette)
{
  for (int orientation : { 1, 0 })
  {
    UI::SimpleScrollBar* bar =
      static_cast<UI::SimpleScrollBar*>(UI::NewSimpleScrollBar(m_pFrame.get(), nullptr, String("Flat"), orientation));
    const bool v = orientation == 1;
    bar->SetRect(10, 10, v ? 50 : 100, v ? 80 : 50);
    EXPECT_EQ(v ? bar->GetWidth() : bar->GetHeight(), 12);
    EXPECT_EQ(v ? bar->GetHeight() : bar->GetWidth(), v ? 80 : 100);
    bar->SetRange(std::make_pair(0, 100), 100, 100);
    // Track (3, 8, 2, 77) vertical: 76 long, thumb round(76 x 100 / 201) = 38, at offset 38.
    const int trackLength = v ? 76 : 96;
    const int thumb = static_cast<int>(std::floor(trackLength * 100.0 / 201.0 + 0.5));
    EXPECT_EQ(bar->GetThumbLengthValue(), thumb);
    EXPECT_EQ(bar->GetThumbOffset(), trackLength - thumb);
    boost::shared_ptr<UI::DIBits> image = Paint(0xFF000000u);
    auto at = [&](int along, int across) {
      return v ? PixelAt(*image, 10 + across, 10 + along) : PixelAt(*image, 10 + along, 10 + across);
    };
    EXPECT_EQ(at(10, 5), Opaque(0xd5d5d5)) << orientation;                         // track before the thumb
    EXPECT_EQ(at(2 + trackLength - thumb / 2, 5), Opaque(0x7f7f7f)) << orientation; // thumb
    EXPECT_EQ(at(10, 1), Opaque(0x000000)) << orientation;                         // beside the track
    EXPECT_EQ(at(0, 5), Opaque(0x000000)) << orientation;                          // before it

    m_pCanvas->SetPalette(new UI::Palette());
    m_pCanvas->SetPaletteColor(String("SliderColor"), 0xFF102030u);
    m_pCanvas->SetPaletteColor(String("SliderHandleColor"), 0xFF405060u);
    image = Paint(0xFF000000u);
    EXPECT_EQ(at(10, 5), Opaque(0x102030));
    EXPECT_EQ(at(2 + trackLength - thumb / 2, 5), Opaque(0x405060));
    // Without a range there is no thumb.
    bar->ClearRange();
    image = Paint(0xFF000000u);
    EXPECT_EQ(at(2 + trackLength - thumb / 2, 5), Opaque(0x102030));
    delete bar;
    m_pCanvas->SetPalette(nullptr);
  }
}

uint32_t Picture(int k)
{
  return 0xFF000000u | static_cast<uint32_t>(20 * k) << 16 | 100u << 8 | static_cast<uint32_t>(250 - 20 * k);
}

// The packed pictures: vertical arrows 12 x 14, track ends 12 x 5, thumb ends 8 x 3, fills one row.
TEST_F(ScrollBarTest, ImageSkinFromPackedPicturesAndFallbackWhenOneIsMissing)
{
  ASSERT_TRUE(LoadPackedResources());
  UI::SimpleScrollBar bar(m_pFrame.get(), nullptr, String("Images"), 1, UI::SimpleScrollBar::kStyleImages);
  EXPECT_EQ(bar.GetStyle(), 0);
  bar.SetRect(10, 0, 40, 100);
  EXPECT_EQ(bar.GetWidth(), 12);
  EXPECT_EQ(bar.GetTrackRect(), UI::Rect(0, 11, 18, 81));
  EXPECT_EQ(bar.GetIncrementArrowRect(), UI::Rect(0, 11, 86, 99));
  EXPECT_EQ(bar.GetMinThumbLength(), 6);
  bar.SetRange(std::make_pair(0, 100), 0, 100); // thumb round(64 x 100 / 201) = 32 at 18..49
  ASSERT_EQ(bar.GetThumbLengthValue(), 32);
  boost::shared_ptr<UI::DIBits> image = Paint(0xFF000000u);
  auto at = [&](int x, int y) { return PixelAt(*image, 10 + x, y); };
  EXPECT_EQ(at(5, 0), Picture(1));   // decrement arrow
  EXPECT_EQ(at(5, 99), Picture(2));  // increment arrow
  EXPECT_EQ(at(0, 15), Picture(3));  // track start from 15 (track top - 3) to 19
  EXPECT_EQ(at(0, 20), Picture(5));  // fill rows
  EXPECT_EQ(at(0, 84), Picture(4));  // track end up to 84 (track bottom + 3)
  EXPECT_EQ(at(3, 18), Picture(6));  // thumb start at (2, 18)
  EXPECT_EQ(at(3, 30), Picture(8));  // thumb fill
  EXPECT_EQ(at(3, 49), Picture(7));  // thumb end at (12 - 2 - 8, 47)
  EXPECT_EQ(at(11, 30), Picture(5)); // beside the thumb: the track

  // The horizontal thumb fill is not packed: the bar falls back to the flat style.
  UI::SimpleScrollBar horizontal(m_pFrame.get(), nullptr, String("Missing"), 0, UI::SimpleScrollBar::kStyleImages);
  EXPECT_EQ(horizontal.GetStyle(), 1);
  horizontal.SetRect(0, 0, 100, 40);
  EXPECT_EQ(horizontal.GetHeight(), 12);
  EXPECT_EQ(horizontal.GetTrackRect(), UI::Rect(2, 97, 3, 8));
}

} // namespace
} // namespace hc::test

namespace hc::test {
namespace {

// Listeners run outside code that may delete the control it listens to (ASan watches the rest). The
// press comes from the frame, or from a signal the control's handler is bound to: while that slot runs
// the signal keeps the control's tracking token alive, so only the control's own flag can tell.
TEST_F(ScrollBarTest, ListenersMayDeleteTheirControl)
{
  for (bool bound : { false, true })
  {
    for (int y : { 5, 215, 150 })
    {
      TestBar* bar = MakeBar(std::make_pair(0, 1000), 500, 100);
      bar->m_positionChanged.Connect([bar](int) { delete bar; });
      MouseAt(25, y);
      if (bound)
      {
        Signal<const UI::Point&, unsigned int> press;
        press.Connect(bar, &UI::ScrollBar::OnLeftDown);
        press.Emit(UI::Point(5, y), 0);
      }
      else
      {
        Mouse(UI::kMouseLeftDown, 25, y);
      }
      Hold(400);
      Mouse(UI::kMouseLeftUp, 25, y);
      EXPECT_TRUE(m_pFrame->GetTimers().empty()) << y << (bound ? " bound" : "");
    }
    for (bool live : { true, false })
    {
      UI::Splitter* splitter = new UI::Splitter(m_pFrame.get(), nullptr, String("Split"), 1, live);
      splitter->SetRect(0, 40, 100, 3);
      splitter->m_moveRequested.Connect([](UI::Splitter* s, int) { delete s; });
      // Announcing the move after the deletion would emit the freed splitter's own signal.
      splitter->m_moved.Connect([]() { ADD_FAILURE() << "moved after the deletion"; });
      Mouse(UI::kMouseLeftDown, 50, 41);
      if (bound)
      {
        Signal<const UI::Point&, unsigned int> gesture;
        gesture.Connect(splitter, live ? &UI::Splitter::OnMouseMove : &UI::Splitter::OnLeftUp);
        gesture.Emit(UI::Point(50, 20), 0);
      }
      else
      {
        Mouse(UI::kMouseMove, 50, 60);
      }
      Mouse(UI::kMouseLeftUp, 50, 60);
      EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr) << live << (bound ? " bound" : "");
    }
  }
}

} // namespace
} // namespace hc::test
