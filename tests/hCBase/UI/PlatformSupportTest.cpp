/*
 * Calls the UI::Native functions, which pass requests to one process-wide support object. With
 * none installed, the answers are false, null, zero or empty, so callers needn't test for a
 * missing layer. SetPlatformSupport takes ownership of what it is given and deletes what it
 * replaces; a null argument removes the installed object. Because that object is shared state, a
 * test that installs one removes it before it ends.
 */
#include "UI/PlatformSupport.h"

#include "FakePlatform.h"

#include <gtest/gtest.h>

namespace Native = UI::Native;

TEST(PlatformSupportTest, WithoutANativeLayerEveryQueryAnswersNothing)
{
  EXPECT_NE(Native::GetPlatformSupport(), nullptr);
  EXPECT_FALSE(Native::IsControlKeyDown());
  EXPECT_FALSE(Native::IsShiftKeyDown());
  EXPECT_FALSE(Native::IsCapsLockOn());
  EXPECT_EQ(Native::GetMousePositionInFrame(nullptr), UI::Point());
  EXPECT_EQ(Native::CreateMenu(), nullptr);
  EXPECT_EQ(Native::CreateHostWindow(nullptr, "Main Host Window"), nullptr);
  EXPECT_EQ(Native::GetViewAtScreenPoint(UI::Point(5, 5)), nullptr);
  // A failed edit returns false and must leave the caller's text as it was.
  String text("unchanged");
  EXPECT_FALSE(Native::RunInlineEditor(nullptr, UI::Point(), text, checked_value<int>(), {}, false, 0));
  EXPECT_STREQ(text.c_str(), "unchanged");
  // The toolkit-specific paths run only under the GTK layer.
  EXPECT_EQ(Native::GetPlatformID(), 0);
  EXPECT_EQ(Native::GetPlatformIDChecked(), checked_value<int>(0));
}

TEST(PlatformSupportTest, TheFacadeReachesTheInstalledObjectUntilItIsRemoved)
{
  {
    hc::test::ScopedFakePlatform platform;
    EXPECT_EQ(Native::GetPlatformSupport(), platform.Get());
    platform->m_mousePosition = UI::Point(12, 34);
    platform->m_bShiftDownNow = true;
    platform->m_nFrameInsetTop = 20;
    EXPECT_EQ(Native::GetMousePositionInFrame(nullptr), UI::Point(12, 34));
    EXPECT_TRUE(Native::IsShiftKeyDownNow());
    // The style is the window tree's; the fake never reads it.
    alignas(16) static char styleStorage[64] = {};
    const Native::HostWindowStyle& style = *reinterpret_cast<Native::HostWindowStyle*>(styleStorage);
    // Rect takes left, right, top, bottom with inclusive edges. The inset of 20 lifts the top from
    // 50 to 30, and the reverse call brings it back to 50.
    const UI::Rect client(10, 109, 50, 99);
    UI::Rect outer = Native::GetFrameRectForContentRect(client, false, style,
                                                        "title");
    EXPECT_EQ(outer, UI::Rect(10, 109, 30, 99));
    EXPECT_EQ(Native::GetContentRectForFrameRect(outer, false, style, ""),
              client);

    int view = 0;
    Native::MakeKeyWindow(&view);
    EXPECT_TRUE(Native::IsKeyWindow(&view));
    EXPECT_EQ(platform->m_calls,
              (std::vector<std::string>{ "GetMousePositionInFrame", "IsShiftKeyDownNow", "GetFrameRectForContentRect",
                                         "GetContentRectForFrameRect", "MakeKeyWindow", "IsKeyWindow" }));
  }
  EXPECT_FALSE(Native::IsShiftKeyDownNow());
  EXPECT_EQ(Native::GetMousePositionInFrame(nullptr), UI::Point());
}

TEST(PlatformSupportTest, InstallingAnotherObjectDeletesThePreviousOne)
{
  struct Counting : hc::test::FakePlatform
  {
    explicit Counting(int& deleted)
      : m_deleted(deleted)
    {
    }
    // Counts through a reference because the object itself is gone when the test checks.
    ~Counting() override { ++m_deleted; }
    int& m_deleted;
  };
  int deleted = 0;
  Native::SetPlatformSupport(new Counting(deleted));
  // Replaces the first object, so the count is 1; the null below deletes the second and makes it
  // 2.
  Native::SetPlatformSupport(new Counting(deleted));
  EXPECT_EQ(deleted, 1);
  Native::SetPlatformSupport(nullptr);
  EXPECT_EQ(deleted, 2);
}
