/*
 * Checks how UI::Cursor turns a kind and variant, or a name with two planes, into an image that
 * equal requests share. The platform used here draws nothing and counts what it is asked for, so
 * the counts show when an image is made again and equal resource pointers show that it is shared.
 * It has to be constructed before the cursors whose images a test examines, since its constructor
 * is what registers it.
 */
#include "UI/Cursor.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// Makes a bare resource per image and counts the requests; refuses the kinds it is told to.
class CountingCursors : public UI::CursorPlatform
{
public:
  CountingCursors() { UI::Cursor::SetPlatform(this); }
  ~CountingCursors() override { UI::Cursor::SetPlatform(nullptr); }
  void SetCurrentCursor(const UI::Cursor&) override {}
  UI::Point GetMousePosition() override { return UI::Point(); }
  std::shared_ptr<UI::CustomCursorResource> CreateCustomCursor(int kind, int variant) override
  {
    // Counted before the refusal, so a refused request shows up in the map as well.
    ++m_requests[{kind, variant}];
    if (kind == m_refusedKind)
      return nullptr;
    return std::make_shared<UI::CustomCursorResource>();
  }
  std::shared_ptr<UI::CustomCursorResource> CreateCursorFromBits(int width, int, const UI::Point&, const uint8_t*,
                                                                 const uint8_t*) override
  {
    ++m_bitsRequests;
    // A width of zero is refused, which the nameless fallback at the end of the named cursor test
    // relies on.
    return width > 0 ? std::make_shared<UI::CustomCursorResource>() : nullptr;
  }
  std::map<std::pair<int, int>, int> m_requests;
  int m_bitsRequests = 0;
  int m_refusedKind = -1;
};

} // namespace

TEST(CursorResolutionTest, OddVariantsAreResolvedBeforeTheSlotsAndEachImageIsMadeOnce)
{
  CountingCursors cursors;
  const UI::Cursor odd(14, 5);
  EXPECT_EQ(14, odd.GetType());
  EXPECT_EQ(5, odd.GetVariant());
  const UI::Cursor hand(17, 0);
  EXPECT_EQ(hand.GetCustomCursor(), odd.GetCustomCursor());
  EXPECT_NE(odd, hand);
  // The inner parentheses keep the comma between the braces from splitting the macro's arguments.
  EXPECT_EQ(1, (cursors.m_requests[{17, 0}]));
  // Indexing the map adds a zero for an absent key, so 0 here means the platform was never asked
  // for that pair.
  EXPECT_EQ(0, (cursors.m_requests[{14, 5}]));

  // Each cursor is a temporary that dies at once; the single request shows that the image outlives
  // the cursors using it.
  for (int i = 0; i < 3; ++i)
    UI::Cursor(12, 0);
  EXPECT_EQ(1, (cursors.m_requests[{12, 0}]));
  // Kinds with one image share it whatever variant they are given.
  EXPECT_EQ(UI::Cursor(13, 0).GetCustomCursor(), UI::Cursor(13, 7).GetCustomCursor());

  struct Case
  {
    int kind;
    int variant;
  };
  // Both unknown kinds and known kinds with an unusable variant become the default cursor, and the
  // variant asked for is dropped too.
  for (const Case& c : {Case{19, 3}, Case{20, -1}, Case{22, 0}, Case{21, 0}, Case{-4, 0}, Case{1000, 1}})
  {
    const UI::Cursor cursor(c.kind, c.variant);
    EXPECT_EQ(UI::Cursor(), cursor) << c.kind << "/" << c.variant;
    EXPECT_EQ(0, cursor.GetVariant()) << c.kind << "/" << c.variant;
    EXPECT_EQ(nullptr, cursor.GetCustomCursor()) << c.kind << "/" << c.variant;
  }
  EXPECT_NE(UI::Cursor(1, 0), UI::Cursor(0, 0));

  // Every kind and variant lands in one of the 20 slots, each slot used once.
  std::map<int, int> slots;
  for (int kind = 0; kind <= 22; ++kind)
    for (int variant = 0; variant <= 2; ++variant)
    {
      const int slot = UI::Cursor::GetCustomSlot(kind, variant);
      EXPECT_LT(slot, 20);
      // A negative slot means the pair has no custom image. Twenty different slots, all from 0 to
      // 19, can only be the complete range.
      if (slot >= 0)
        ++slots[slot];
    }
  EXPECT_EQ(20u, slots.size());
}

TEST(CursorResolutionTest, ACursorThePlatformCannotMakeIsTheArrow)
{
  CountingCursors cursors;
  cursors.m_refusedKind = 16;
  EXPECT_EQ(UI::Cursor(), UI::Cursor(16, 1));
  // Refusing one kind must not affect its neighbour, which still resolves normally.
  EXPECT_EQ(15, UI::Cursor(15, 1).GetType());
}

TEST(CursorResolutionTest, NamedCursorsAreMadeOncePerNameAndFallBackToTheArrow)
{
  const uint8_t planes[128] = {};
  {
    const UI::Cursor unmade(String("Brush"), 32, 32, UI::Point(1, 1), planes, planes, 0);
    EXPECT_EQ(UI::Cursor::kNamedCustom, unmade.GetType()); // no window system: only remembered
  }
  // From here on a platform exists. The name remembered above without an image must still lead to
  // one request now.
  CountingCursors cursors;
  const UI::Cursor brush(String("Brush"), 32, 32, UI::Point(1, 1), planes, planes, 1);
  // The size and hot spot differ from the first call on purpose: the name alone decides, so no
  // second image is requested.
  const UI::Cursor again(String("Brush"), 16, 16, UI::Point(0, 0), planes, planes, 1);
  EXPECT_EQ(1, cursors.m_bitsRequests);
  EXPECT_EQ(brush.GetCustomCursor(), again.GetCustomCursor());
  EXPECT_EQ(brush, again);
  EXPECT_EQ(1, brush.GetVariant());
  EXPECT_NE(brush, UI::Cursor(String("Pen"), 32, 32, UI::Point(1, 1), planes, planes, 1));
  EXPECT_EQ(UI::Cursor(), UI::Cursor(String("Empty"), 0, 0, UI::Point(), nullptr, nullptr, 0));
}
