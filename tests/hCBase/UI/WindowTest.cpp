/*
 * Exercises the base window class inside a scene that supplies the frame: geometry, stacking,
 * visibility, focus, opacity, metrics, colour, layout names and automation requests. Most tests
 * build a small parent and child tree, change one window and read the public fields of the others
 * to see what spreads through the tree. LoggingWindow records notifications and RecordingReply the
 * answers to automation requests, so that missing or repeated callbacks show up. Rectangles have
 * inclusive edges and are given to Rect as left, right, top, bottom, but to SetRect as left, top,
 * width, height.
 */
#include "FrameworkTestSupport.h"

#include "TestAutomation/RPCReply.h"
#include "TestAutomation/RPCRequest.h"
#include "UI/Cursor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using hc::test::FrameworkScene;
using UI::Point;
using UI::Rect;
using UI::Window;

namespace {

// A window that logs its notifications and answers mouse presses as told.
class LoggingWindow : public Window
{
public:
  LoggingWindow(UI::Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name)
  {
  }

  // These overrides only log and do not call the base versions.
  void OnRectChanged() override { m_log.push_back("OnRectChanged"); }
  void OnShow() override { m_log.push_back("OnShow"); }
  void OnHide() override { m_log.push_back("OnHide"); }
  void OnColorChanged() override { m_log.push_back("OnColorChanged"); }
  void OnMetricChanged(unsigned int index) override { m_log.push_back("OnMetricChanged " + std::to_string(index)); }
  void OnChildRemoved(Window* child) override { m_log.push_back("OnChildRemoved " + std::string(child->GetName().c_str())); }
  bool OnLeftDown(const Point& local, unsigned int) override
  {
    m_log.push_back("OnLeftDown " + std::to_string(local.x) + "," + std::to_string(local.y));
    return m_bHandles;
  }

  std::vector<std::string> m_log;
  bool m_bHandles = true;
};

// Keeps values by name, the last one winning. Reading a name that was never set through the map's
// index gives 0, false or an empty string.
class RecordingReply : public TestAutomation::RPCReply
{
public:
  void SetBool(bool value, const char* name) override { m_bools[name] = value; }
  void SetInt(int value, const char* name) override { m_ints[name] = value; }
  void SetFloat(float, const char*) override {}
  void SetString(const char* value, const char* name) override { m_strings[name] = value; }
  void SetError(const char*) override {}
  bool HasError() override { return false; }

  std::map<std::string, bool> m_bools;
  std::map<std::string, int> m_ints;
  std::map<std::string, std::string> m_strings;
};

// Stands for a request without parameters: flags read as false and strings as null.
class NullRequest : public TestAutomation::RPCRequest
{
public:
  bool GetBool(const char*) override { return false; }
  const char* GetString(const char*) override { return nullptr; }
};

} // namespace

TEST(WindowTest, ANewWindowIsShownEnabledOnePixelAndOpaque)
{
  FrameworkScene scene;
  Window* window = new Window(scene.GetFrame(), nullptr, "W");
  EXPECT_TRUE(window->m_bVisible);
  EXPECT_TRUE(window->m_bEnabled);
  // A rectangle of all zeros is one pixel in size, because width is right - left + 1.
  EXPECT_EQ(window->m_rect, Rect(0, 0, 0, 0));
  EXPECT_EQ(window->GetWidth(), 1);
  EXPECT_EQ(window->GetHeight(), 1);
  EXPECT_EQ(window->m_uAlpha, 255);
  EXPECT_EQ(window->m_uOpacity, 255);
  EXPECT_EQ(window->m_uEffectiveOpacity, 255);
  EXPECT_EQ(window->m_uEffectiveAlpha, 255);
  // The fallback 99 makes a window that the frame does not know fail the comparison.
  EXPECT_EQ(window->m_uColor, 0u);
  // After the designer's hidden mouse proxy, top-level window 0.
  EXPECT_EQ(scene.GetFrame()->GetWindowIndex(window).GetValueOr(99), 1u);
}

TEST(WindowTest, DuplicateChildNamesKeepTheFirstEntry)
{
  FrameworkScene scene;
  Window* parent = new Window(scene.GetFrame(), nullptr, "P");
  Window* first = new Window(scene.GetFrame(), parent, "A");
  Window* second = new Window(scene.GetFrame(), parent, "A");
  // Both children are in the child list, although a lookup by name can reach only the first.
  EXPECT_EQ(parent->GetChildCount(), 2u);
  EXPECT_EQ(parent->FindChild("A"), first);
  // Deleting the second must not remove the name entry, which belongs to the first.
  delete second;
  EXPECT_EQ(parent->FindChild("A"), first);
  delete first;
  EXPECT_EQ(parent->FindChild("A"), nullptr);
  EXPECT_EQ(parent->GetChildCount(), 0u);
}

TEST(WindowTest, SetRectCallsBackOnlyOnChangeAndMovesChildrenOnlyWhenMoved)
{
  FrameworkScene scene;
  LoggingWindow* parent = new LoggingWindow(scene.GetFrame(), nullptr, "P");
  parent->SetRect(10, 20, 50, 30);
  Window* child = new Window(scene.GetFrame(), parent, "C");
  child->SetRect(5, 5, 10, 10);
  // The canvas position is the parent's plus the child's own offset: 10 + 5 and 20 + 5.
  EXPECT_EQ(child->m_canvasPosition, Point(15, 25));
  // Drops the entry from the first SetRect, so that the checks below see new calls only.
  parent->m_log.clear();

  parent->SetRect(10, 20, 50, 30);
  EXPECT_TRUE(parent->m_log.empty());

  // Only the size changes here, so the parent is notified but the child stays where it is.
  parent->SetRect(10, 20, 80, 40);
  EXPECT_EQ(parent->m_log, std::vector<std::string>{ "OnRectChanged" });
  EXPECT_EQ(child->m_canvasPosition, Point(15, 25));

  parent->SetRect(0, 0, 80, 40);
  EXPECT_EQ(child->m_canvasPosition, Point(5, 5));
}

TEST(WindowTest, FixedWidthAndHeightSurviveSetRect)
{
  FrameworkScene scene;
  Window* window = new Window(scene.GetFrame(), nullptr, "W");
  window->SetFixedWidth(100);
  window->SetRect(0, 0, 50, 20);
  EXPECT_EQ(window->GetWidth(), 100);
  EXPECT_EQ(window->GetHeight(), 20);
  window->SetFixedSize(30, 40);
  window->SetRect(1, 2, 3, 4);
  // The fixed size overrides the requested 3 x 4: right is 1 + 30 - 1 = 30 and bottom is 2 + 40 -
  // 1 = 41.
  EXPECT_EQ(window->m_rect, Rect(1, 30, 2, 41));
}

TEST(WindowTest, MoveToPlacesByAnchor)
{
  struct Case
  {
    unsigned int anchor;
    int left;
    int top;
  };
  // A 51 x 21 window placed at (100, 100).
  const Case cases[] = {
    { 0, 100, 100 }, { 1, 49, 100 }, { 2, 100, 79 }, { 3, 49, 79 }, { 4, 75, 90 }, { 5, 100, 100 }, { 99, 100, 100 },
  };
  FrameworkScene scene;
  Window* window = new Window(scene.GetFrame(), nullptr, "W");
  for (const Case& c : cases)
  {
    // Starts each case from the same place, so a MoveTo that did nothing could not pass on the
    // previous case's result.
    window->SetRect(0, 0, 51, 21);
    window->MoveTo(100, 100, c.anchor);
    EXPECT_EQ(window->m_rect.left, c.left) << "anchor " << c.anchor;
    EXPECT_EQ(window->m_rect.top, c.top) << "anchor " << c.anchor;
    EXPECT_EQ(window->GetWidth(), 51);
    EXPECT_EQ(window->GetHeight(), 21);
  }
}

TEST(WindowTest, OpacityCascadesAndAlphaStaysOwn)
{
  struct Case
  {
    uint8_t parentOpacity;
    uint8_t childOpacity;
    uint8_t childAlpha;
    uint8_t effectiveOpacity;
    uint8_t effectiveAlpha;
  };
  // Values combine by adding and subtracting 255, not by multiplying: 200 + 200 - 255 = 145.
  // Results below zero clamp, so opacity 128 with alpha 100 gives 0, and 100 with alpha 200 gives
  // 45.
  const Case cases[] = {
    { 255, 255, 255, 255, 255 }, { 128, 255, 255, 128, 128 }, { 128, 255, 100, 128, 0 },
    { 200, 200, 255, 145, 145 }, { 0, 255, 255, 0, 0 },        { 255, 100, 200, 100, 45 },
  };
  FrameworkScene scene;
  for (const Case& c : cases)
  {
    Window* parent = new Window(scene.GetFrame(), nullptr, "P");
    Window* child = new Window(scene.GetFrame(), parent, "C");
    Window* grandChild = new Window(scene.GetFrame(), child, "G");
    child->SetAlpha(c.childAlpha);
    child->SetOpacity(c.childOpacity);
    // The parent's opacity is set last, so the new value has to travel down through the child to
    // the grandchild.
    parent->SetOpacity(c.parentOpacity);
    EXPECT_EQ(child->m_uEffectiveOpacity, c.effectiveOpacity);
    EXPECT_EQ(child->m_uEffectiveAlpha, c.effectiveAlpha);
    // The grandchild gets the child's effective opacity; the child's alpha does not reduce it.
    EXPECT_EQ(grandChild->m_uEffectiveOpacity, c.effectiveOpacity);
    EXPECT_EQ(parent->m_uEffectiveAlpha, c.parentOpacity);
    delete parent;
  }
}

TEST(WindowTest, HideInvalidatesOnlyWhatWasShownAndEmitsOnChange)
{
  FrameworkScene scene;
  UI::Frame* frame = scene.GetFrame();
  Window* parent = new Window(frame, nullptr, "P");
  LoggingWindow* child = new LoggingWindow(frame, parent, "C");
  child->SetRect(10, 10, 5, 5);
  std::vector<bool> emitted;
  child->m_visibilityChanged.Connect([&emitted](bool shown) { emitted.push_back(shown); });

  // With the parent hidden the child is not on screen, though its own visible flag is still set.
  parent->Hide();
  frame->m_dirtyRects.clear();
  child->Hide();
  EXPECT_TRUE(frame->m_dirtyRects.empty());
  // The signal follows the child's own flag, so it fires even though nothing had to be repainted.
  EXPECT_EQ(emitted, std::vector<bool>{ false });
  child->Hide();
  EXPECT_EQ(emitted, std::vector<bool>{ false });

  parent->Show();
  child->Show();
  // Removes what the two Show calls marked dirty, leaving only the effect of the next Hide.
  frame->m_dirtyRects.clear();
  child->Hide();
  ASSERT_EQ(frame->m_dirtyRects.size(), 1u);
  // A 5 x 5 window at (10, 10) covers 10 to 14 on both axes.
  EXPECT_EQ(frame->m_dirtyRects[0], Rect(10, 14, 10, 14));
  // There is a single true: showing the parent does not emit for the child, showing the child
  // does.
  EXPECT_EQ(emitted, (std::vector<bool>{ false, true, false }));
}

TEST(WindowTest, DisablingKeepsAFocusedDescendantButDropsItsOwnFocus)
{
  FrameworkScene scene;
  UI::Frame* frame = scene.GetFrame();
  Window* parent = new Window(frame, nullptr, "P");
  Window* child = new Window(frame, parent, "C");
  child->SetFocus();
  ASSERT_EQ(frame->GetFocusedWindow(), child);
  // The parent's flag marks focus anywhere below it and must follow when that focus goes.
  EXPECT_TRUE(parent->m_bContainsFocus);
  parent->SetEnabled(false);
  // Disabling an ancestor leaves the focus alone; it is cleared only when the focused window
  // itself is disabled.
  EXPECT_EQ(frame->GetFocusedWindow(), child);
  child->SetEnabled(false);
  EXPECT_EQ(frame->GetFocusedWindow(), nullptr);
  EXPECT_FALSE(child->m_bFocused);
  EXPECT_FALSE(parent->m_bContainsFocus);
}

TEST(WindowTest, SetFocusOnAHiddenOrDisabledWindowDoesNothing)
{
  FrameworkScene scene;
  Window* hidden = new Window(scene.GetFrame(), nullptr, "H");
  Window* disabled = new Window(scene.GetFrame(), nullptr, "D");
  hidden->Hide();
  disabled->SetEnabled(false);
  hidden->SetFocus();
  disabled->SetFocus();
  // Both calls are refused, so no window ends up focused.
  EXPECT_EQ(scene.GetFrame()->GetFocusedWindow(), nullptr);
}

TEST(WindowTest, BringToFrontAndSendToBackAmongSiblings)
{
  FrameworkScene scene;
  Window* parent = new Window(scene.GetFrame(), nullptr, "P");
  Window* a = new Window(scene.GetFrame(), parent, "A");
  Window* b = new Window(scene.GetFrame(), parent, "B");
  Window* c = new Window(scene.GetFrame(), parent, "C");
  Window* stranger = new Window(scene.GetFrame(), nullptr, "S");
  // The list runs from back to front. A reference window that is not a sibling counts as none, and
  // the window goes to the very front.
  a->BringToFront(stranger);
  EXPECT_EQ(parent->m_children, (std::vector<Window*>{ b, c, a }));
  // With a sibling given, the window lands directly in front of it, here between b and c.
  a->BringToFront(b);
  EXPECT_EQ(parent->m_children, (std::vector<Window*>{ b, a, c }));
  // Likewise it lands directly behind the given sibling, and with null at the very back.
  c->SendToBack(a);
  EXPECT_EQ(parent->m_children, (std::vector<Window*>{ b, c, a }));
  a->SendToBack(nullptr);
  EXPECT_EQ(parent->m_children, (std::vector<Window*>{ a, b, c }));
}

TEST(WindowTest, AChildThatIsNotDeletedWithItsParentBecomesTopLevel)
{
  FrameworkScene scene;
  UI::Frame* frame = scene.GetFrame();
  Window* parent = new Window(frame, nullptr, "P");
  parent->SetRect(10, 10, 50, 50);
  Window* kept = new Window(frame, parent, "Kept");
  kept->SetRect(5, 5, 10, 10);
  // Has to come before the parent is deleted, since it decides what the deletion does with this
  // child.
  kept->ClearDeleteWithParent();
  Window* dropped = new Window(frame, parent, "Dropped");
  (void)dropped;
  delete parent;
  EXPECT_EQ(kept->m_pParent, nullptr);
  EXPECT_EQ(frame->FindWindow("Kept"), kept);
  // The window keeps its own offset but loses the parent's (10, 10), so its position drops from
  // (15, 15) to (5, 5).
  EXPECT_EQ(kept->m_canvasPosition, Point(5, 5));
  EXPECT_EQ(frame->FindWindow("P"), nullptr);
  // Kept windows are the caller's to delete.
  delete kept;
  EXPECT_EQ(frame->FindWindow("Kept"), nullptr);
}

TEST(WindowTest, MetricsGrowWithZerosAndNotifyOnRequest)
{
  FrameworkScene scene;
  LoggingWindow* window = new LoggingWindow(scene.GetFrame(), nullptr, "W");
  // Setting index 5 on an empty list creates entries 0 to 5, and the false argument suppresses the
  // notification.
  window->SetMetric(5, 7, false);
  EXPECT_EQ(window->m_metrics, (std::vector<int>{ 0, 0, 0, 0, 0, 7 }));
  EXPECT_TRUE(window->m_log.empty());
  window->SetMetric(1, 3, true);
  EXPECT_EQ(window->m_log, std::vector<std::string>{ "OnMetricChanged 1" });
  // An empty default still reserves the index: both lists grow to 9 entries, and names not
  // registered stay null.
  window->RegisterMetric(8, "Gap", checked_value<int>());
  EXPECT_EQ(window->m_metrics.size(), 9u);
  EXPECT_EQ(window->m_metricNames.size(), 9u);
  EXPECT_TRUE(window->m_metricNames[0].IsNull());
  // Index 2 already exists with value 0, so the default replaces it without growing the lists.
  window->RegisterMetric(2, "Size", 12);
  EXPECT_EQ(window->m_metrics[2], 12);
}

TEST(WindowTest, SetColorForcesTheAlphaByteAndIgnoresRepeats)
{
  FrameworkScene scene;
  LoggingWindow* window = new LoggingWindow(scene.GetFrame(), nullptr, "W");
  window->SetColor(0x00123456);
  EXPECT_EQ(window->m_uColor, 0xFF123456u);
  window->SetColor(0x00123456);
  // The alpha byte is forced before the comparison, so 0x80123456 equals the stored 0xFF123456 and
  // no second notification follows.
  window->SetColor(0x80123456);
  EXPECT_EQ(window->m_log, std::vector<std::string>{ "OnColorChanged" });
}

TEST(WindowTest, WindowOnlyLayoutNamesSaveNothingAndLoadTheBareName)
{
  FrameworkScene scene;
  Window* window = new Window(scene.GetFrame(), nullptr, "W");
  window->m_layoutName = "$WinOnly$Main";
  // Saving under the prefixed name reports success, while an empty name makes both saving and
  // loading fail.
  EXPECT_TRUE(window->SaveLayout(true));
  // No container holds "UI/Layout/Main.layout": the reader is asked for that name and fails.
  EXPECT_FALSE(window->LoadLayout());
  window->m_layoutName = "";
  EXPECT_FALSE(window->SaveLayout(true));
  EXPECT_FALSE(window->LoadLayout());
}

TEST(WindowTest, AutomationInfoAndScreenPosition)
{
  FrameworkScene scene;
  scene.m_platform->m_frameScreenPosition = Point(100, 200);
  Window* parent = new Window(scene.GetFrame(), nullptr, "P");
  Window* child = new Window(scene.GetFrame(), parent, "C");
  child->SetRect(10, 20, 30, 40);
  NullRequest request;

  RecordingReply position;
  EXPECT_TRUE(child->HandleAutomationRequest("GetScreenPos", request, position));
  // Screen position is the frame's (100, 200) plus the child's canvas position (10, 20).
  EXPECT_EQ(position.m_ints["x"], 110);
  EXPECT_EQ(position.m_ints["y"], 220);

  parent->Hide();
  RecordingReply info;
  EXPECT_TRUE(child->HandleAutomationRequest("Info", request, info));
  EXPECT_EQ(info.m_ints["screen-x"], 110);
  EXPECT_EQ(info.m_ints["width"], 30);
  EXPECT_EQ(info.m_ints["height"], 40);
  // Reports the window's own flag, so it stays true although the hidden parent keeps the child off
  // screen.
  EXPECT_TRUE(info.m_bools["visible"]);
  EXPECT_TRUE(info.m_bools["enabled"]);
  EXPECT_FALSE(info.m_bools["focused"]);

  RecordingReply unknown;
  // Request names are case-sensitive; an unknown one returns false and writes no integers into the
  // reply.
  EXPECT_FALSE(child->HandleAutomationRequest("info", request, unknown));
  EXPECT_TRUE(unknown.m_ints.empty());
}

TEST(WindowTest, SetParentMovesTheSubtreeAndRecomputesItsValues)
{
  FrameworkScene scene;
  UI::Frame* frame = scene.GetFrame();
  LoggingWindow* oldParent = new LoggingWindow(frame, nullptr, "Old");
  Window* newParent = new Window(frame, nullptr, "New");
  newParent->SetRect(40, 40, 100, 100);
  newParent->SetOpacity(100);
  Window* child = new Window(frame, oldParent, "C");
  child->SetRect(1, 2, 3, 4);
  Window* grandChild = new Window(frame, child, "G");
  child->SetParent(newParent, nullptr);
  // The old parent is told of the removal once, and gets no other notification.
  EXPECT_EQ(oldParent->m_log, std::vector<std::string>{ "OnChildRemoved C" });
  EXPECT_EQ(newParent->FindChild("C"), child);
  // The grandchild has no offset of its own, so it sits at the child's place, 40 + 1 and 40 + 2.
  // Its effective opacity likewise comes from the new parent.
  EXPECT_EQ(grandChild->m_canvasPosition, Point(41, 42));
  EXPECT_EQ(grandChild->m_uEffectiveOpacity, 100);
  child->SetParent(nullptr, nullptr);
  EXPECT_EQ(frame->FindWindow("C"), child);
  // Without a parent the child becomes a top-level window that the frame finds by name, and its
  // own offset is again its canvas position.
  EXPECT_EQ(child->m_canvasPosition, Point(1, 2));
}
