/*
 * Exercises a text or image link through frame mouse events and direct key, timer and palette
 * calls. An activation first emits the clicked signal and then hands the address to the launcher,
 * provided that it is a web address and the link still exists. The fixture replaces the launcher's
 * opening step with a hook that records addresses, so the signal count and the recorded list can
 * be checked separately. Both are shared by all links that a test makes through Make.
 */
#include "ControlTest.h"

#include "Platform/Launcher.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/Hyperlink.h"
#include "UI/Cursor.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Text/Font.h"

#include <string>
#include <vector>

namespace {

// Records the type of each cursor that gets set. Its own mouse position is constant; the timer
// test moves the mouse through the fixture's platform instead.
class RecordingCursors : public UI::CursorPlatform
{
public:
  void SetCurrentCursor(const UI::Cursor& cursor) override { m_set.push_back(cursor.GetType()); }
  UI::Point GetMousePosition() override { return UI::Point(); }
  std::vector<int> m_set;
};

class HyperlinkTest : public hc::test::ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    // The hook reports success without opening anything, so the tests start no browser.
    Platform::Launcher::SetOpenHook([this](const std::string& uri) {
      m_opened.push_back(uri);
      return true;
    });
  }
  void TearDown() override
  {
    // The hook captures this fixture and the cursor platform can be a local of a finished test, so
    // both are removed before the base class tears down.
    Platform::Launcher::SetOpenHook(Platform::Launcher::OpenHook());
    UI::Cursor::SetPlatform(nullptr);
    ControlTest::TearDown();
  }

  UI::Hyperlink* Make(const char* url, const char* text = "Download")
  {
    UI::Hyperlink* link = new UI::Hyperlink(m_pFrame.get(), nullptr, String("Update Link"), String(text), String(url),
                                            String(""), checked_value<unsigned int>(), 4, false);
    // The 1 by 1 size does not last: the link takes the size of its text, which is why clicks at
    // (25, 35) hit it.
    link->SetRect(20, 30, 1, 1);
    link->m_clicked.Connect([this]() { ++m_nClicks; });
    return link;
  }

  void Click(int x, int y, int releaseX, int releaseY)
  {
    Mouse(UI::kMouseLeftDown, x, y);
    Mouse(UI::kMouseLeftUp, releaseX, releaseY);
  }

  std::vector<std::string> m_opened;
  int m_nClicks = 0;
};

TEST_F(HyperlinkTest, OpensOnlyWebAddressesAfterAReleaseInside)
{
  struct Row
  {
    const char* url;
    // Spaces in an opened address become %20; addresses with a scheme other than http or https,
    // and the empty one, are not opened.
    const char* opened; // null: nothing opens
  };
  const Row rows[] = {
    { "http://example.com/update", "http://example.com/update" },
    { "https://example.com/get it now", "https://example.com/get%20it%20now" },
    { "", nullptr },
    { "file:///etc/passwd", nullptr },
    { "smb://server/share", nullptr },
    { "x-custom-handler://do/something", nullptr },
    { "javascript:alert(1)", nullptr },
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    m_opened.clear();
    m_nClicks = 0;
    UI::Hyperlink* link = Make(row.url);
    Click(25, 35, 26, 36);
    // The signal fires even when the address is refused.
    EXPECT_EQ(m_nClicks, 1);
    if (row.opened) {
      ASSERT_EQ(m_opened.size(), 1u);
      EXPECT_EQ(m_opened[0], row.opened);
    } else {
      EXPECT_TRUE(m_opened.empty());
    }
    EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);
    // Every row puts its link at the same spot, so the old one has to go before the next is
    // clicked.
    delete link;
  }
}

TEST_F(HyperlinkTest, ReleaseOutsideAndCaptureLossDoNothing)
{
  UI::Hyperlink* link = Make("http://example.com/");
  // The press lands on the link and the release far outside it, which cancels the click but must
  // still free the capture.
  Click(25, 35, 190, 90);
  EXPECT_EQ(m_nClicks, 0);
  EXPECT_TRUE(m_opened.empty());
  EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);

  UI::Window* other = new UI::Window(m_pFrame.get(), nullptr, String("Other"));
  Mouse(UI::kMouseLeftDown, 25, 35);
  ASSERT_EQ(m_pFrame->GetMouseCapture(), link);
  // Taking the capture away stands for an interruption between press and release.
  m_pFrame->SetMouseCapture(other);
  EXPECT_EQ(m_nClicks, 0);
  EXPECT_TRUE(m_opened.empty());
  EXPECT_EQ(m_pFrame->GetMouseCapture(), other);
}

TEST_F(HyperlinkTest, KeysActivate)
{
  UI::Hyperlink* link = Make("http://example.com/");
  EXPECT_FALSE(link->OnKeyPress(13, 0, false));
  EXPECT_EQ(m_nClicks, 0);
  EXPECT_TRUE(link->OnKeyPress(4096, 0, false));
  EXPECT_EQ(m_nClicks, 1);
  // Return (13) is ignored until this flag is set, while key 4096 activates the link in either
  // state.
  link->m_bReturnActivates = true;
  EXPECT_TRUE(link->OnKeyPress(13, 0, false));
  EXPECT_EQ(m_nClicks, 2);
  EXPECT_EQ(m_opened.size(), 2u);
  EXPECT_FALSE(link->OnChar('a', 0, false));
  // A slot may destroy the link; the activation then stops.
  link->m_clicked.Connect([&link]() {
    delete link;
    link = nullptr;
  });
  // The slot sets link to null, so the call uses a separate pointer.
  UI::Hyperlink* target = link;
  target->OnKeyPress(4096, 0, false);
  EXPECT_EQ(link, nullptr);
  // Still two: the signal comes before the opening, and the deletion in the slot prevents the
  // third one.
  EXPECT_EQ(m_opened.size(), 2u);

  // The same with the key handler bound to a signal, which keeps the link's tracking token alive while
  // it runs.
  link = Make("http://example.com/");
  link->m_clicked.Connect([&link]() {
    delete link;
    link = nullptr;
  });
  Signal<unsigned int, unsigned int, bool> key;
  key.Connect(link, &UI::Hyperlink::OnKeyPress);
  key.Emit(4096, 0, false);
  EXPECT_EQ(link, nullptr);
  EXPECT_EQ(m_opened.size(), 2u);
}

TEST_F(HyperlinkTest, SizeFollowsTextOrImage)
{
  UI::Hyperlink* link = Make("", "");
  EXPECT_EQ(link->GetWidth(), 0);
  // Empty text has no width but keeps the height of a text line.
  EXPECT_EQ(link->GetHeight(), Font0().GetHeight());
  link->SetText(String("Get the update"));
  EXPECT_EQ(link->GetWidth(), Font0().GetStringWidth(String("Get the update")));
  // The image's size takes over from the text's.
  link->SetImage(UI::DIBits::Create(UI::Size(30, 22), checked_value<uint32>(0xFF00FF00u)));
  EXPECT_EQ(link->GetWidth(), 30);
  EXPECT_EQ(link->GetHeight(), 22);
  link->SetTextColor(0xFFFF0000u);
  auto painted = Paint();
  int red = 0, green = 0;
  // The link covers x 20 to 49 and y 30 to 51. Pure red comes from the text, drawn over the green
  // image, so both colours must be found.
  for (int y = 30; y < 52; ++y)
    for (int x = 20; x < 50; ++x) {
      const uint32_t p = PixelAt(*painted, x, y);
      red += p == 0xFFFF0000u;
      green += p == 0xFF00FF00u;
    }
  EXPECT_GT(red, 5);
  EXPECT_GT(green, 100);
  // The first column to the right of the image stays background.
  EXPECT_EQ(PixelAt(*painted, 50, 30), 0xFF000000u);
}

TEST_F(HyperlinkTest, PaletteKeyCursorAndTimer)
{
  UI::Hyperlink* plain = Make("");
  EXPECT_EQ(plain->m_uTextColor, 0xFF0000FFu);
  // Without a palette key the default blue survives a palette change.
  plain->ApplyPalette();
  EXPECT_EQ(plain->m_uTextColor, 0xFF0000FFu);
  EXPECT_EQ(plain->GetCursor().GetType(), UI::Cursor::kPointingHand);

  m_pCanvas->SetPaletteColor(String("LinkColour"), 0xFF112233u);
  UI::Hyperlink* keyed = new UI::Hyperlink(m_pFrame.get(), nullptr, String("Keyed"), String("x"), String(""),
                                           String("LinkColour"), checked_value<unsigned int>(), 0, false);
  EXPECT_EQ(keyed->m_uTextColor, 0xFF112233u);
  UI::Hyperlink* missing = new UI::Hyperlink(m_pFrame.get(), nullptr, String("Missing"), String("x"), String(""),
                                             String("NoSuchColour"), checked_value<unsigned int>(), 0, false);
  // A key that the palette lacks gives colour 0, not the default blue.
  EXPECT_EQ(missing->m_uTextColor, 0u);

  RecordingCursors cursors;
  UI::Cursor::SetPlatform(&cursors);
  // Starts from the arrow and forgets that call, so that only the timer's own change is counted.
  UI::Cursor::SetArrow();
  cursors.m_set.clear();
  m_pPlatform->m_mousePosition = UI::Point(25, 35);
  plain->OnTimer(1);
  ASSERT_EQ(cursors.m_set.size(), 1u);
  EXPECT_EQ(cursors.m_set[0], UI::Cursor::kPointingHand);
  UI::Cursor::SetArrow();
  cursors.m_set.clear();
  m_pPlatform->m_mousePosition = UI::Point(190, 90);
  // Outside the link the timer leaves the cursor alone.
  plain->OnTimer(1);
  EXPECT_TRUE(cursors.m_set.empty());
}

TEST_F(HyperlinkTest, RightAlignedText)
{
  UI::Hyperlink* link = new UI::Hyperlink(m_pFrame.get(), nullptr, String("Right"), String("Go"), String(""),
                                          String(""), checked_value<unsigned int>(), 0, true);
  link->SetTextColor(0xFFFFFFFFu);
  // The black image makes the link 60 px wide, wider than the text, so there is room to see on
  // which side the text lands.
  link->SetImage(UI::DIBits::Create(UI::Size(60, 16), checked_value<uint32>(0xFF000000u)));
  link->SetRect(0, 0, 60, 16);
  auto painted = Paint();
  const int textWidth = Font0().GetStringWidth(String("Go"));
  int leftLit = 0, rightLit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 60; ++x) {
      // White text has soft edges, so a pixel counts as lit from a threshold and not by its exact
      // colour.
      const bool lit = (PixelAt(*painted, x, y) & 0xFF) > 100;
      (x < 60 - textWidth ? leftLit : rightLit) += lit;
    }
  EXPECT_EQ(leftLit, 0);
  EXPECT_GT(rightLit, 5);
}

} // namespace
