/*
 * Checks the in-app layout designer from several sides: when it switches on, how hits and drags
 * turn into rectangles, and what its commands, prompts, readout and overlay produce. Tests built
 * on DesignerFixture send key and mouse events through the frame or call a designer step directly,
 * then compare the selection, window rectangles, readout text or drawn output. Activation and
 * handle hit testing use no fixture; the first builds a fresh scene for each row. Many tests set
 * the designer's fields directly to reach a state, so those fields are part of what the tests
 * depend on.
 */
#include "DesignerFixture.h"

#include "UI/Controls/PushButton.h"
#include "UI/Controls/Text.h"
#include "UI/Designer/DesignerMessages.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Drawing/Size.h"

#include <climits>
#include <string>
#include <tuple>
#include <vector>

using namespace hc::test;

namespace {

// Keeps the rectangles the overlay draws.
class RectLog : public RecordingDrawContext
{
public:
  // Kept in the order left, right, top, bottom, style, colour, which is also the order of the Rect
  // constructor. The last argument is dropped, so expectations on this log say nothing about it.
  void DrawRect(const UI::Rect& rect, int style, uint32 rgb, uint8) override
  {
    m_rects.push_back(std::make_tuple(rect.left, rect.right, rect.top, rect.bottom, style, rgb));
  }
  std::vector<std::tuple<int, int, int, int, int, uint32>> m_rects;
};

} // namespace

TEST(DesignActivation, PreferencesCapsLockAndSuppression)
{
  struct Case
  {
    int enable; // -1 missing
    bool prevent, caps, suppressed, active;
  };
  // Only the third row is active. Each other row changes one input of it, so a failing row names
  // the condition that was not honoured.
  const Case cases[] = {
    { -1, false, true, false, false }, { 0, false, true, false, false }, { 1, false, true, false, true },
    { 1, true, true, false, false },   { 1, false, false, false, false }, { 1, false, true, true, false },
  };
  for (const Case& c : cases)
  {
    {
      // The inner scope ends the ConfigFile before the scene is built, so the new frame starts
      // from preferences already written.
      Util::ConfigFile preferences("com.halcyra");
      // The rows share one stored preference set. Without the removal, the missing case could find
      // a value left by an earlier run.
      preferences.Remove("RuntimeDesignEnable");
      if (c.enable >= 0)
        preferences.SetBool("RuntimeDesignEnable", c.enable == 1);
      preferences.SetBool("PreventRuntimeDesign", c.prevent);
      preferences.Synchronize();
    }
    FrameworkScene scene(100, 100);
    scene.m_pHost->Show(false);
    scene.m_platform->m_bCapsLockOn = c.caps;
    scene.GetFrame()->SetDesignSuppressed(c.suppressed);
    // The Caps Lock state and the suppression are set before this call, because the idle pass is
    // where the designer takes them into account.
    scene.GetFrame()->OnIdle();
    UI::Design& design = *scene.GetFrame()->GetDesign();
    EXPECT_EQ(design.IsActive(), c.active) << c.enable << c.prevent << c.caps << c.suppressed;
    // The readout exists exactly while active, and its own frame never shows a designer.
    EXPECT_EQ(design.m_pReadoutHostWindow != nullptr, c.active);
    if (design.m_pReadoutHostWindow)
    {
      EXPECT_EQ(design.m_pReadoutHostWindow->GetTitle(), String("Dynamic Layout"));
      UI::Frame* readoutFrame = design.m_pReadoutHostWindow->GetFrame();
      ASSERT_NE(readoutFrame, nullptr);
      EXPECT_FALSE(readoutFrame->GetDesign()->IsActive());
      EXPECT_EQ(design.m_pReadoutText->GetText(), String("no objects selected"));
    }
  }
}

// The first half starts a drag and cuts it off; the second half turns Caps Lock back on. What
// belongs to the drag and the selection must go, while trim mode and the no-select list must come
// back unchanged.
TEST_F(DesignerFixture, CapsLockOffMidDragEndsItAndKeepsTheModes)
{
  Key('1'); // nothing selected: only the message
  // Alpha covers canvas (20..49, 30..39) and Gain covers (22..61, 17..36), so they overlap. A y of
  // 38 is below Gain and hits Alpha alone.
  Mouse(UI::kMouseLeftDown, 25, 38);
  ASSERT_EQ(Design().m_selection, std::vector<UI::Window*>{ m_pA });
  EXPECT_EQ(Frame()->GetMouseCapture(), Design().m_pMouseProxyWindow);
  Mouse(UI::kMouseMove, 30, 38);
  // The pointer went from x 25 to 30, so Alpha's left goes from 10 to 15 while the button is still
  // down.
  EXPECT_EQ(m_pA->GetRect().left, 15);
  Design().m_noSelectWindows.push_back(m_pOther);
  Design().m_bTrimMode = true;
  Design().m_bTrimEntireFrame = false;
  Design().m_trimRect = UI::Rect(1, 2, 3, 4);

  Platform().m_bCapsLockOn = false;
  Frame()->OnIdle();
  EXPECT_FALSE(Design().IsActive());
  EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
  EXPECT_TRUE(Design().m_selection.empty());
  EXPECT_FALSE(Design().m_dragStart.IsValid());
  EXPECT_EQ(Design().m_pReadoutHostWindow, nullptr);

  Platform().m_bCapsLockOn = true;
  Frame()->OnIdle();
  EXPECT_TRUE(Design().IsActive());
  EXPECT_TRUE(Design().m_bTrimMode);
  EXPECT_EQ(Design().m_trimRect, UI::Rect(1, 2, 3, 4));
  EXPECT_EQ(Design().m_noSelectWindows, std::vector<UI::Window*>{ m_pOther });
}

TEST(DesignGeometry, HitTestHandles)
{
  const UI::Rect r(10, 49, 20, 39);
  struct Case
  {
    int x, y;
    bool fixedWidth, fixedHeight;
    int kind;
  };
  // Kinds run from the top-left corner down the left side and on round: 1 top-left, 2 left, 3
  // bottom-left, 4 bottom, 5 bottom-right, 6 right, 7 top-right, 8 top, and 0 for no handle. A
  // corner handle covers five pixels each way, so (14, 24) still hits the top-left one and (15,
  // 25) misses.
  const Case cases[] = {
    { 10, 20, false, false, 1 }, { 14, 24, false, false, 1 }, { 10, 39, false, false, 3 }, { 49, 39, false, false, 5 },
    { 45, 20, false, false, 7 }, { 12, 30, false, false, 2 }, { 47, 30, false, false, 6 }, { 30, 22, false, false, 8 },
    { 30, 37, false, false, 4 }, { 30, 30, false, false, 0 }, { 15, 25, false, false, 0 },
    // Fixed in one direction keeps the corners; fixed in both drops them.
    { 10, 20, true, false, 1 },  { 12, 30, true, false, 0 }, { 30, 22, false, true, 0 }, { 10, 20, true, true, 0 },
  };
  for (const Case& c : cases)
    EXPECT_EQ(UI::Design::HitTestHandles(c.x, c.y, r, c.fixedWidth, c.fixedHeight), c.kind) << c.x << "," << c.y;
}

TEST_F(DesignerFixture, SetWindowEdgesStopsAtEdgesAndParent)
{
  // Panel is 200 x 150 at canvas (10, 10).
  struct Case
  {
    UI::Point topLeft, bottomRight;
    int handle;
    bool option;
    UI::Rect expected; // own rectangle
  };
  // Corners are relative to the parent and inclusive. A move (handle 0) keeps the size: -5..24 is
  // 30 wide and becomes 0..29. A resize stops the dragged edge alone: a right edge of 300 becomes
  // 199 and the left stays at 10. With Option the limit is the frame's corner, which is -10 for a
  // panel at canvas 10.
  const Case cases[] = {
    { { -5, 3 }, { 24, 12 }, 0, false, UI::Rect(0, 29, 3, 12) },       // parent clamp
    { { -5, 3 }, { 24, 12 }, 0, true, UI::Rect(-5, 24, 3, 12) },       // Option: may leave the parent
    { { -20, 3 }, { 9, 12 }, 0, true, UI::Rect(-10, 19, 3, 12) },      // ... up to the frame's corner
    { { 190, 3 }, { 219, 12 }, 0, false, UI::Rect(170, 199, 3, 12) },  // right border
    { { 60, 20 }, { 39, 29 }, 2, false, UI::Rect(39, 39, 20, 29) },    // left edge past the right edge
    { { 10, 20 }, { 5, 29 }, 6, false, UI::Rect(10, 10, 20, 29) },     // right edge past the left edge
    { { 10, 20 }, { 300, 29 }, 5, false, UI::Rect(10, 199, 20, 29) },  // resize to the parent's width
  };
  for (const Case& c : cases)
  {
    // Option is not an argument of SetWindowEdges; it is read from the platform, so it has to be
    // set before the call.
    Platform().m_bOptionDown = c.option;
    Design().SetWindowEdges(m_pA, c.topLeft, c.bottomRight, c.handle);
    EXPECT_EQ(m_pA->GetRect(), c.expected) << c.handle << " " << c.topLeft.x;
  }
}

TEST_F(DesignerFixture, ApplyDragConstrainsAndPicksHandles)
{
  Design().m_selection = { m_pA };
  // Start rectangles pair with the selection by index and are in canvas coordinates, while the
  // expected ones are relative to Panel, 10 less in each direction.
  Design().m_dragStartRects = { m_pA->GetCanvasRect() }; // canvas (20..49, 30..39)
  struct Case
  {
    int handle, dx, dy;
    bool constrain;
    UI::Rect expected;
  };
  // Constraining keeps the axis with the larger distance: (5, 7) moves only down by 7. Equal
  // distances, compared without their sign, go to the horizontal, so (6, -6) moves right by 6.
  // Handle 5 moves the right and bottom edges, 1 the left and top, 4 the bottom; 9 changes
  // nothing.
  const Case cases[] = {
    { 0, 5, 7, false, UI::Rect(15, 44, 27, 36) }, { 0, 5, 7, true, UI::Rect(10, 39, 27, 36) },
    { 0, 6, 6, true, UI::Rect(16, 45, 20, 29) },  { 0, 6, -6, true, UI::Rect(16, 45, 20, 29) },
    { 5, 5, 7, false, UI::Rect(10, 44, 20, 36) }, { 1, 5, 7, false, UI::Rect(15, 39, 27, 29) },
    { 4, 5, 7, false, UI::Rect(10, 39, 20, 36) }, { 9, 5, 7, false, UI::Rect(10, 39, 20, 29) },
  };
  for (const Case& c : cases)
  {
    // Puts Alpha back where the recorded start rectangle says it was. SetRect takes position and
    // size, so this is Rect(10, 39, 20, 29).
    m_pA->SetRect(10, 20, 30, 10);
    Design().m_dragHandle = c.handle;
    Design().ApplyDrag(UI::Point(c.dx, c.dy), c.constrain);
    EXPECT_EQ(m_pA->GetRect(), c.expected) << c.handle << " " << c.dx << "," << c.dy << " " << c.constrain;
  }
}

TEST_F(DesignerFixture, AlignAndSpacing)
{
  m_pA->SetRect(0, 0, 10, 10);
  m_pB->SetRect(10, 30, 10, 10);
  m_pC->SetRect(20, 60, 10, 10);
  struct Case
  {
    unsigned int flags;
    unsigned int subKey;
    int left;
  };
  // With Panel's own 10 added, the three windows start at canvas left 10, 20 and 30. Plain A
  // brings them all to 10, shifted A to 30.
  for (const Case& c : { Case{ 0, 'L', 10 }, Case{ UI::kInputShift, 'L', 30 } })
  {
    m_pA->SetRect(0, 0, 10, 10);
    m_pB->SetRect(10, 30, 10, 10);
    m_pC->SetRect(20, 60, 10, 10);
    Design().m_selection = { m_pA, m_pB, m_pC };
    // A only asks the question, shown in the readout; the next key chooses the edge and does the
    // work.
    Key('A', c.flags);
    EXPECT_NE(Readout().find("Align (L)eft"), std::string::npos);
    Key(c.subKey);
    for (UI::Window* w : { m_pA, m_pB, m_pC })
      EXPECT_EQ(w->GetCanvasRect().left, c.left);
  }
  // Centre on the first selected window, whatever the case.
  m_pA->SetRect(0, 0, 20, 10);
  m_pB->SetRect(40, 30, 10, 10);
  Design().m_selection = { m_pA, m_pB };
  Key('A', UI::kInputShift);
  Key('C');
  // Alpha is 20 wide at 0 and Beta 10 wide, so centring leaves (20 - 10) / 2 = 5 on each side.
  EXPECT_EQ(m_pB->GetRect().left, 5);

  // Three 10-wide windows spanning 0..41: 's' spreads the spare pixel, 'S' leaves it at the end.
  for (const auto& c : { std::make_pair(0u, std::vector<int>{ 0, 16, 31 }),
                         std::make_pair(static_cast<unsigned int>(UI::kInputShift), std::vector<int>{ 0, 15, 30 }) })
  {
    UI::Window* w1 = MakeWindow(nullptr, "S1", 31, 0, 10, 10);
    UI::Window* w2 = MakeWindow(nullptr, "S2", 0, 0, 10, 10);
    UI::Window* w3 = MakeWindow(nullptr, "S3", 13, 0, 10, 10);
    // Selected in an order that differs from their positions (31, 0, 13), which shows that spacing
    // goes from left to right and not by selection order.
    Design().m_selection = { w1, w2, w3 };
    Platform().m_bOptionDown = true;
    Key('S', c.first);
    Platform().m_bOptionDown = false;
    Key('H');
    EXPECT_EQ(w2->GetRect().left, c.second[0]);
    EXPECT_EQ(w3->GetRect().left, c.second[1]);
    EXPECT_EQ(w1->GetRect().left, c.second[2]);
    delete w1;
    delete w2;
    delete w3;
  }
  // One selected window: the sub-key is ignored and the question stays.
  Design().m_selection = { m_pA, m_pB };
  Key('A');
  Design().m_selection = { m_pA };
  Key('L');
  EXPECT_TRUE(Design().m_pendingCommand.IsValid());
}

TEST_F(DesignerFixture, ReadoutLines)
{
  UI::Window* inner = MakeWindow(m_pA, "Inner", 1, 1, 5, 5);
  m_pC->RegisterMetric(0, "Gap", checked_value<int>(5));
  struct Case
  {
    std::vector<UI::Window*> selection;
    const char* line;
  };
  // Siblings are measured in their parent's coordinates: 10..39 joined with 50..79 is 70 wide at
  // 10. Alpha and Other have different parents, so canvas coordinates are used: 20..349 is 330
  // wide. Inner lies inside Alpha and adds nothing to its rectangle.
  const Case cases[] = {
    { {}, "no objects selected" },
    { { m_pC }, "Name: Gain: [12,7 40x20]" },
    { { m_pA, m_pB }, "2 objects [10,20 70x10]" },
    { { m_pA, m_pOther }, "2 objects [20,10 330x100]" },
    { { m_pA, inner }, "2 objects [10,20 30x10]" },
  };
  for (const Case& c : cases)
  {
    Design().m_selection = c.selection;
    Design().UpdateReadout();
    EXPECT_EQ(Readout(), c.line);
  }
  Design().m_selection = { m_pC };
  Key('M');
  EXPECT_EQ(Readout(), "Name: Gain: [12,7 40x20] [Gap 5]");
  // Shift makes the arrow step 10, and with the metric chosen by M the arrow changes its value,
  // not the window's position.
  Key(UI::Keyboard::kKeyUp, UI::kInputShift);
  EXPECT_EQ(Readout(), "Name: Gain: [12,7 40x20] [Gap 15]");
  // Metric arrows stop at the int limits instead of wrapping.
  m_pC->SetMetric(0, INT_MAX - 3, false);
  Key(UI::Keyboard::kKeyUp, UI::kInputShift);
  EXPECT_EQ(m_pC->GetMetrics()[0], INT_MAX);
  m_pC->SetMetric(0, INT_MIN + 3, false);
  Key(UI::Keyboard::kKeyDown, UI::kInputShift);
  EXPECT_EQ(m_pC->GetMetrics()[0], INT_MIN);
  Design().m_selection.clear();
  Key('A');
  EXPECT_EQ(Readout(), "Must select 2 or more objects");
  // The message lasts until the next key. With nothing selected P has nowhere to go, and the
  // normal line returns.
  Key('P');
  EXPECT_EQ(Readout(), "no objects selected");
}

TEST_F(DesignerFixture, SelectionWalkingAndFind)
{
  // With nothing selected, Tab starts at the frame's first window.
  Key(UI::Keyboard::kKeyTab);
  EXPECT_EQ(Design().m_selection.front(), Frame()->GetWindow(0));
  Design().m_selection = { m_pPanel };
  Key('C');
  EXPECT_EQ(Design().m_selection, std::vector<UI::Window*>{ m_pA });
  Key('N');
  EXPECT_EQ(Design().m_selection, std::vector<UI::Window*>{ m_pB });
  // Two steps back from Beta, the second child, end at Gain, the third, so walking back wraps
  // round among the siblings.
  Key(UI::Keyboard::kKeyTab, UI::kInputShift);
  Key(UI::Keyboard::kKeyTab, UI::kInputShift);
  EXPECT_EQ(Design().m_selection, std::vector<UI::Window*>{ m_pC });
  Key('P');
  EXPECT_EQ(Design().m_selection, std::vector<UI::Window*>{ m_pPanel });
  // Holding P walks up once.
  Design().m_selection = { m_pA };
  Key('P', 0, true);
  EXPECT_EQ(Design().m_selection, std::vector<UI::Window*>{ m_pA });

  Platform().m_bInlineEditorAccepts = true;
  // Gain is found although the text differs from its name in case and has a space between the
  // letters, so an exact match is not needed.
  Platform().m_sInlineEditorText = "g n";
  Key('F');
  EXPECT_EQ(Design().m_selection, std::vector<UI::Window*>{ m_pC }); // "Gain"
  Key(UI::Keyboard::kKeyDelete);
}

TEST_F(DesignerFixture, MouseSelectionTable)
{
  Mouse(UI::kMouseLeftDown, 25, 38);
  Mouse(UI::kMouseLeftUp, 25, 38);
  EXPECT_EQ(Design().m_selection, std::vector<UI::Window*>{ m_pA });
  // Shift adds to the selection and Command, below, takes a selected window out again. At x 65 the
  // point is past Gain's right edge of 61, so only Beta is hit.
  Mouse(UI::kMouseLeftDown, 65, 35, UI::kInputShift);
  Mouse(UI::kMouseLeftUp, 65, 35);
  EXPECT_EQ(Design().m_selection, (std::vector<UI::Window*>{ m_pA, m_pB }));
  Mouse(UI::kMouseLeftDown, 25, 38, UI::kInputCommand);
  Mouse(UI::kMouseLeftUp, 25, 38);
  EXPECT_EQ(Design().m_selection, std::vector<UI::Window*>{ m_pB });
  // An empty spot empties the selection and takes no capture.
  Mouse(UI::kMouseLeftDown, 390, 290);
  EXPECT_TRUE(Design().m_selection.empty());
  EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
  // The band selects what it overlaps.
  Platform().m_bOptionDown = true;
  Mouse(UI::kMouseLeftDown, 15, 15);
  Platform().m_bOptionDown = false;
  Mouse(UI::kMouseMove, 45, 31);
  Mouse(UI::kMouseLeftUp, 45, 31);
  // The band covers (15..45, 15..31). It touches Alpha and Gain without enclosing them, and Beta
  // starts at 60.
  EXPECT_EQ(Design().m_selection, (std::vector<UI::Window*>{ m_pA, m_pC }));
  EXPECT_FALSE(Design().m_bandStart.IsValid());
}

TEST_F(DesignerFixture, OverlayOutlineAndHandles)
{
  m_pOther->SetRect(250, 10, 1, 1);
  Design().m_selection = { m_pOther };
  RectLog log;
  Design().Draw(log);
  // One outline and eight handles. The assertion stops the test before the indexing below could
  // run past the end.
  ASSERT_EQ(log.m_rects.size(), 9u);
  // Grown by one: {249, 251, 9, 11}; m = n = 1.
  EXPECT_EQ(log.m_rects[0], std::make_tuple(249, 251, 9, 11, 0, 0xffff0000u));
  // Handles are 5 x 5 whatever the window's size, so on this tiny window they reach past the
  // outline. The one at index 5 is centred vertically on the left edge, the one at index 6
  // horizontally on the top edge.
  EXPECT_EQ(log.m_rects[1], std::make_tuple(249, 253, 9, 13, 1, 0xffff0000u));
  EXPECT_EQ(log.m_rects[5], std::make_tuple(249, 253, 8, 12, 1, 0xffff0000u));
  EXPECT_EQ(log.m_rects[6], std::make_tuple(248, 252, 9, 13, 1, 0xffff0000u));
  // Trim mode: the trim rectangle itself, in blue.
  Design().m_bTrimMode = true;
  Design().m_bTrimEntireFrame = false;
  Design().m_trimRect = UI::Rect(0, 99, 0, 99);
  log.m_rects.clear();
  Design().Draw(log);
  // Still nine although Other remains selected: in trim mode the trim rectangle replaces the
  // selection's outline.
  ASSERT_EQ(log.m_rects.size(), 9u);
  EXPECT_EQ(log.m_rects[0], std::make_tuple(0, 99, 0, 99, 0, 0xff0032c8u));
}

// Windows the program deletes while the designer holds them; run under ASan.
TEST_F(DesignerFixture, DeletedWindowsLeaveEveryList)
{
  UI::Window* inner = MakeWindow(m_pA, "Inner", 1, 1, 5, 5);
  Design().m_selection = { inner, m_pB, m_pA };
  Design().m_noSelectWindows = { inner };
  Design().m_pBandContainer = m_pA;
  Design().m_currentProperty.m_pHolder = inner;
  Design().m_currentProperty.m_bOn = true;
  // Takes inner along as its child, so entries for both windows must leave the selection, and the
  // list, band container and property that refer to them must be cleared.
  delete m_pA;
  m_pA = nullptr;
  EXPECT_EQ(Design().m_selection, std::vector<UI::Window*>{ m_pB });
  EXPECT_TRUE(Design().m_noSelectWindows.empty());
  EXPECT_EQ(Design().m_pBandContainer, nullptr);
  EXPECT_FALSE(Design().m_currentProperty.m_bOn);
  Key(UI::Keyboard::kKeyRight);
  Mouse(UI::kMouseLeftDown, 65, 35);
  Mouse(UI::kMouseMove, 70, 35);
  Mouse(UI::kMouseLeftUp, 70, 35);
  // The arrow key moves Beta from 50 to 51 and the drag from 65 to 70 adds 5.
  EXPECT_EQ(m_pB->GetRect().left, 56);
}

TEST_F(DesignerFixture, DeleteAncestorDescendantAndSiblings)
{
  UI::Window* inner = MakeWindow(m_pA, "Inner", 1, 1, 5, 5);
  m_pA->m_layoutMode = 5;
  inner->m_layoutMode = 5;
  m_pB->m_layoutMode = 5;
  // Gain keeps its default layout mode and survives Delete, while the windows set to 5 go. Inner
  // is listed after Alpha, which takes it along, so the loop must not touch it again. Panel is
  // selected once although two of its children went.
  Design().m_selection = { m_pA, inner, m_pB, m_pC };
  Key(UI::Keyboard::kKeyDelete);
  EXPECT_EQ(m_pPanel->GetChildCount(), 1u);
  EXPECT_EQ(Design().m_selection, (std::vector<UI::Window*>{ m_pPanel, m_pC }));
  // The descendant first: its parent is appended, then deleted itself.
  UI::Window* outer = MakeWindow(m_pPanel, "Outer", 0, 0, 50, 50);
  UI::Window* child = MakeWindow(outer, "Child", 0, 0, 5, 5);
  outer->m_layoutMode = 5;
  child->m_layoutMode = 5;
  Design().m_selection = { child, outer };
  Key(UI::Keyboard::kKeyDelete);
  EXPECT_EQ(Design().m_selection, std::vector<UI::Window*>{ m_pPanel });
}

TEST_F(DesignerFixture, ButtonPromptAndNewChild)
{
  Key('B');
  // Three characters, then four backspaces, so the last one meets an empty name and must do no
  // harm.
  for (unsigned int key : { 65u, 66u, 49u, 8u, 8u, 8u, 8u })
    Key(key, key == 'B' ? UI::kInputShift : 0);
  Key('X', UI::kInputShift);
  EXPECT_EQ(Readout(), "Enter Button name: X");
  Mouse(UI::kMouseLeftDown, 25, 35); // swallowed while the prompt is open
  EXPECT_TRUE(Design().m_selection.empty());
  Key(UI::Keyboard::kKeyEnter);
  Key(UI::Keyboard::kKeyEnter);
  EXPECT_TRUE(Design().m_newPrompt.IsValid());
  Key(UI::Keyboard::kKeyEscape);
  EXPECT_FALSE(Design().m_newPrompt.IsValid());

  // A duplicate name and an unknown type are reported; nothing is made.
  std::vector<std::string> messages;
  // The handler holds a reference to the local vector and stays installed until it is replaced.
  UI::SetDesignerMessageHandler(
    [&messages](UI::Frame*, const String&, const String& text) { messages.push_back(text.c_str()); });
  Platform().m_bInlineEditorAccepts = true;
  Platform().m_sInlineEditorText = "Alpha";
  Design().m_selection = { m_pPanel };
  Key('U');
  Platform().m_sInlineEditorText = "NoSuchType";
  Key('U');
  // Removed before the assertion, which returns from the test on failure and would leave a handler
  // that refers to a destroyed vector.
  UI::SetDesignerMessageHandler(nullptr);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Child window Alpha already exists, cannot create it.");
  EXPECT_EQ(messages[1], "Could not create a child window of type NoSuchType");
  EXPECT_EQ(m_pPanel->GetChildCount(), 3u);
}

TEST_F(DesignerFixture, F2RenamesTheButtonAndKeepsItsParentsIndex)
{
  UI::PushButton* button = new UI::PushButton(Frame(), m_pPanel, "Go", String("Old"));
  button->SetRect(100, 100, 40, 20);
  Design().m_selection = { button };
  // F2 opens the prompt with the present name filled in. The first Enter moves on to the caption,
  // where three backspaces clear Old, and the second Enter applies both.
  Key(UI::Keyboard::kKeyF1 + 1);
  EXPECT_EQ(Readout(), "Enter Button name: Go");
  Key('X', UI::kInputShift);
  Key(UI::Keyboard::kKeyEnter);
  Key(8);
  Key(8);
  Key(8);
  Key('N', UI::kInputShift);
  Key('E');
  Key('W');
  Key(UI::Keyboard::kKeyEnter);
  EXPECT_EQ(button->GetName(), String("GoX"));
  EXPECT_EQ(button->GetCaptionText(), String("New"));
  EXPECT_EQ(m_pPanel->FindChild("GoX"), button);
  EXPECT_EQ(m_pPanel->FindChild("Go"), nullptr);
  // Deleting after the rename checks that the parent forgets the button under its new name too.
  delete button;
  EXPECT_EQ(m_pPanel->FindChild("GoX"), nullptr);
}

TEST_F(DesignerFixture, OverlayPixelsInAMemoryContext)
{
  UI::MemoryDrawContext dc(String("Overlay"));
  dc.SetSize(UI::Size(400, 300));
  dc.SetClipRect(UI::Rect(0, 399, 0, 299));
  dc.DrawRect(UI::Rect(0, 399, 0, 299), 1, 0xff000000u, 255);
  m_pOther->SetRect(250, 10, 20, 10); // canvas {250, 269, 10, 19}, outline {249, 270, 9, 20}
  Design().m_selection = { m_pOther };
  Design().m_bandStart = UI::Point(100, 200);
  // The end is left of the start, so the band must be put in order before drawing: it covers
  // 50..100 across, and x 75 lies on its top edge.
  Design().m_bandEnd = UI::Point(50, 250);
  Design().Draw(dc);
  const boost::shared_ptr<UI::DIBits> bits = dc.CopyToDIBits();
  // The top byte is forced on, so the comparisons look at colour alone and not at stored alpha.
  auto at = [&bits](int x, int y) { return bits->GetPixels()[y * bits->m_nStride + x] | 0xff000000u; };
  EXPECT_EQ(at(249, 15), 0xffff0000u);  // outline, left
  EXPECT_EQ(at(270, 9), 0xffff0000u);   // top-right corner handle
  EXPECT_EQ(at(259, 13), 0xffff0000u);  // the top edge's middle handle reaches 4 pixels down
  EXPECT_EQ(at(259, 15), 0xff000000u);  // inside stays
  EXPECT_EQ(at(75, 200), 0xffc8c8c8u);  // the band's top edge
  EXPECT_EQ(at(75, 225), 0xff000000u);
}
