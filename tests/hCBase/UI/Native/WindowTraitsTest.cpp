/*
 * Checks two pure mappings that need no open window: from a host window style to its mask, kind,
 * GTK traits and Motif hints, and between content and frame rectangles. The second depends on
 * insets stored per window kind for the whole process, so that test resets them before and after
 * its work.
 */
#include "UI/HostWindow.h"
#include "UI/Native/DecorationInsets.h"
#include "UI/Native/PlatformSupportFactoryCocoa.h"
#include "UI/Native/WindowTraits.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <vector>

using UI::Rect;
using UI::Native::DecorationInsets;
using UI::Native::HostWindowStyle;
using UI::Native::WindowKind;
using UI::Native::WindowTraits;

TEST(WindowTraitsTest, StylesGiveTheirMaskWindowKindGtkTraitsAndMotifHints)
{
  struct Case
  {
    // Names the row in failure messages, since the EXPECT checks carry on through the remaining
    // rows.
    const char* what;
    HostWindowStyle style;
    unsigned mask;
    WindowKind kind;
    bool bDecorated;
    int typeHint;
    bool bKeepAbove;
    bool bAcceptFocus;
    bool bResizable;
    // Motif function bits ORed together. 4 is in each row; 16 appears only where the window is
    // resizable, so "zoom without resizable" is left with 4 alone.
    unsigned functions;
    // 1 for the decorated rows and 0 for the borderless ones, except that hiding the buttons with
    // no box on gives 10. One box on brings back 1 despite the hide flag.
    unsigned decorations;
  };
  const int normal = GDK_WINDOW_TYPE_HINT_NORMAL;
  const int utility = GDK_WINDOW_TYPE_HINT_UTILITY;
  const int popup = GDK_WINDOW_TYPE_HINT_POPUP_MENU;
  // The mask does not tell whether a window can be resized: the first two rows both give 15, but
  // only the default is resizable. Borderless wins over utility: the last row has mask 0, a popup
  // hint and no focus, just like the tooltip.
  const std::vector<Case> cases = {
    {"default", HostWindowStyle(), 15, WindowKind::Normal, true, normal, false, true, true, 4 | 2 | 8 | 16 | 32, 1},
    {"the reporter's main window", HostWindowStyle(false, false, false, true, true, true, false, false), 15,
     WindowKind::Normal, true, normal, false, true, false, 4 | 8 | 32, 1},
    {"close box alone", HostWindowStyle(false, false, false, false, false, true, false, false), 7, WindowKind::Normal,
     true, normal, false, true, false, 4 | 32, 1},
    {"zoom without resizable", HostWindowStyle(false, false, false, false, true, false, false, false), 9,
     WindowKind::Normal, true, normal, false, true, false, 4, 1},
    {"utility", HostWindowStyle(false, true, true, false, false, true, false, false), 0x1F, WindowKind::Utility,
     true, utility, false, true, true, 4 | 2 | 32, 1},
    {"buttons hidden", HostWindowStyle(false, false, false, false, false, false, false, true), 1,
     WindowKind::Normal, true, normal, false, true, false, 4, 10},
    {"hide flag with a box on", HostWindowStyle(false, false, false, true, false, false, false, true), 5,
     WindowKind::Normal, true, normal, false, true, false, 4 | 8, 1},
    {"borderless tooltip", HostWindowStyle(true, false, true, true, true, true, false, false), 0,
     WindowKind::Borderless, false, popup, true, false, true, 4 | 2 | 8 | 16 | 32, 0},
    {"borderless utility", HostWindowStyle(true, true, false, false, false, true, false, false), 0,
     WindowKind::Borderless, false, popup, true, false, false, 4 | 32, 0},
  };
  for (const Case& c : cases)
  {
    const WindowTraits traits = WindowTraits::FromStyle(c.style);
    // The mask is reached in two ways, directly and through the traits, and both have to agree.
    EXPECT_EQ(c.mask, UI::Native::GetStyleMask(c.style)) << c.what;
    EXPECT_EQ(c.mask, traits.styleMask) << c.what;
    EXPECT_EQ(c.kind, traits.kind) << c.what;
    EXPECT_EQ(c.bDecorated, traits.bDecorated) << c.what;
    EXPECT_EQ(c.typeHint, traits.typeHint) << c.what;
    EXPECT_EQ(c.bKeepAbove, traits.bKeepAbove) << c.what;
    EXPECT_EQ(c.bAcceptFocus, traits.bAcceptFocus) << c.what;
    EXPECT_EQ(c.bResizable, traits.bResizable) << c.what;
    EXPECT_EQ(c.functions, traits.motifFunctions) << c.what;
    EXPECT_EQ(c.decorations, traits.motifDecorations) << c.what;
  }
}

TEST(WindowTraitsTest, FrameAndContentRectanglesDifferByTheInsetsOfTheirKindAndRoundTrip)
{
  DecorationInsets::Reset();
  UI::Native::PlatformSupportFactoryCocoa platform;
  const HostWindowStyle normal;
  const HostWindowStyle utility(false, true, true, true, true, true, false, false);
  const HostWindowStyle borderless(true, false, true, true, true, true, false, false);
  const Rect client(100, 545, 200, 756);

  // No window manager has spoken: the rectangles are the same.
  EXPECT_EQ(client, platform.GetFrameRectForContentRect(client, false, normal, String("t")));

  // The insets are left, right, top, bottom, the same order as in Rect.
  DecorationInsets::Set(WindowKind::Normal, {4, 5, 30, 6});
  DecorationInsets::Set(WindowKind::Utility, {1, 1, 18, 1});
  const Rect frame = platform.GetFrameRectForContentRect(client, true, normal, String("t"));
  // Each edge moves outwards by its inset: 100 - 4 = 96, 545 + 5 = 550, 200 - 30 = 170, 756 + 6 =
  // 762.
  EXPECT_EQ(Rect(96, 550, 170, 762), frame);
  EXPECT_EQ(client, platform.GetContentRectForFrameRect(frame, true, normal, String("t")));
  EXPECT_EQ(Rect(99, 546, 182, 757), platform.GetFrameRectForContentRect(client, false, utility, String()));
  // Borderless windows take no insets, even while the other two kinds have some set.
  EXPECT_EQ(client, platform.GetFrameRectForContentRect(client, false, borderless, String()));
  DecorationInsets::Reset();
}
