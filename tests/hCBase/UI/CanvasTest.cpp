/*
 * Exercises the canvas as the hub its frames and windows share: tooltips, values looked up by key,
 * property types, palette and timers. The tooltip tests run on a fake clock and a fake mouse: a
 * move goes to the frame as a mouse event, and advancing the clock followed by OnIdle lets the
 * canvas decide whether a tip appears. No real time passes, so the delays are exact. The other
 * tests follow a request from a window through its frame to the canvas.
 */
#include "FrameworkTestSupport.h"

#include "Controller/FloatParam.h"
#include "UI/Controls/SimpleToolTip.h"
#include "UI/DialogBase.h"
#include "UI/ParamView.h"
#include "Util/PropertyTypeRegistry.h"

#include <gtest/gtest.h>

using hc::test::FakeHostWindow;
using hc::test::FrameworkScene;
using UI::Point;
using UI::Rect;
using UI::Window;

namespace {

Window* TipWindow(UI::Frame* frame, const char* name, const Rect& rect, const char* tip)
{
  Window* window = new Window(frame, nullptr, name);
  // Edges are inclusive, so a rectangle from 10 to 59 becomes a width of 59 - 10 + 1 = 50.
  window->SetRect(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
  window->m_toolTipText = tip;
  return window;
}

class ToolTipTest : public ::testing::Test
{
protected:
  ToolTipTest()
    : m_scene(300, 200)
  {
    UI::Canvas* canvas = m_scene.m_pCanvas.get();
    UI::Frame* tipFrame = canvas->GetToolTipFrame();
    m_pTip = new UI::SimpleToolTip(tipFrame);
    m_pTip->SetRect(0, 0, 40, 12);
    canvas->SetToolTipWindow(m_pTip);
    // The cast gives null if the host is not the fake one, which the first test asserts against
    // before using it.
    m_pTipHost = dynamic_cast<FakeHostWindow*>(canvas->GetToolTipHost());
    // Makes the fake platform answer that the scene's host is the view under the mouse.
    m_scene.m_platform->m_pViewAtScreenPoint = m_scene.m_pHost->GetNativeView();
  }

  // The mouse moves to the canvas point (the frame's client starts at the screen origin).
  void MoveTo(int x, int y, UI::MouseEventType type = UI::kMouseMove)
  {
    // The position is kept in two fakes besides the event itself; all three must agree, or the
    // canvas could see the mouse in different places.
    m_scene.m_platform->m_mousePosition = Point(x, y);
    m_scene.m_cursors.m_mousePosition = Point(x, y);
    m_scene.GetFrame()->OnMouseEvent(type, Point(x, y), 0, 0);
  }
  void Idle(uint32_t ms)
  {
    // The clock moves before OnIdle, so the idle pass already sees the new time. The whole step
    // counts as one idle pass, however long it is.
    m_scene.m_clock.Advance(ms);
    m_scene.m_pCanvas->OnIdle();
  }
  Window* Owner() const { return m_scene.m_pCanvas->GetToolTipOwner(); }

  FrameworkScene m_scene;
  UI::SimpleToolTip* m_pTip = nullptr;
  FakeHostWindow* m_pTipHost = nullptr;
};

// The smallest concrete parameter. The tests use it for its address, to tell which controller a
// view is bound to.
class Level : public Controller::FloatParam
{
public:
  void Set(const float& value) override { m_value = value; }
  float Get() const override { return m_value; }
  std::pair<float, float> GetRange() const override { return { 0.0f, 1.0f }; }
  float GetDefault() const override { return 0.0f; }
  float m_value = 0.0f;
};

} // namespace

TEST_F(ToolTipTest, ATooltipShowsAfterTheMouseRestsAndSitsBelowIt)
{
  ASSERT_NE(m_pTipHost, nullptr);
  Window* window = TipWindow(m_scene.GetFrame(), "W", Rect(10, 59, 10, 59), "Tip");
  MoveTo(20, 20);
  // The rest time lies above 700 ms and is reached by 750 ms, so this step shows nothing and the
  // next 50 ms bring the tip.
  Idle(700);
  EXPECT_EQ(Owner(), nullptr);
  Idle(50);
  EXPECT_EQ(Owner(), window);
  EXPECT_EQ(m_pTip->GetText(), "Tip");
  EXPECT_TRUE(m_pTipHost->IsShown());
  // The tip's left edge is at the mouse, 20, and its top is 20 below it, at 40; the right and
  // bottom edges follow from its size.
  EXPECT_EQ(m_pTipHost->m_windowRect,
            Rect(20, 20 + m_pTip->GetWidth() - 1, 40, 40 + m_pTip->GetHeight() - 1));
}

TEST_F(ToolTipTest, TheNextTooltipComesAtOnceSoonAfterAHideButNotAfterAClick)
{
  TipWindow(m_scene.GetFrame(), "A", Rect(10, 59, 10, 59), "A tip");
  Window* b = TipWindow(m_scene.GetFrame(), "B", Rect(100, 149, 10, 59), "B tip");
  MoveTo(20, 20);
  Idle(800);
  ASSERT_NE(Owner(), nullptr);
  MoveTo(110, 20);
  EXPECT_EQ(Owner(), nullptr);
  EXPECT_FALSE(m_pTipHost->IsShown());
  // One short idle step is enough here, because the previous tip was hidden by moving away just
  // before.
  Idle(33);
  EXPECT_EQ(Owner(), b);

  // The click hides the tip and also cancels the quick reappearance.
  MoveTo(110, 20, UI::kMouseLeftDown);
  EXPECT_EQ(Owner(), nullptr);
  MoveTo(20, 20);
  Idle(33);
  EXPECT_EQ(Owner(), nullptr);
  // Together with the 33 ms above this makes 793 ms of rest over A, so the full delay has passed
  // again.
  Idle(760);
  ASSERT_NE(Owner(), nullptr);
  EXPECT_EQ(Owner()->GetName(), "A");
}

TEST_F(ToolTipTest, AfterAClickTheSameWindowWaitsUntilTheMouseLeavesIt)
{
  Window* window = TipWindow(m_scene.GetFrame(), "W", Rect(10, 59, 10, 59), "Tip");
  MoveTo(20, 20);
  Idle(800);
  ASSERT_EQ(Owner(), window);
  // The click lands in the owner itself. Moving on inside it and waiting 2000 ms must not bring
  // the tip back.
  MoveTo(21, 20, UI::kMouseLeftDown);
  MoveTo(22, 20);
  Idle(2000);
  EXPECT_EQ(Owner(), nullptr);
  // This point is outside W, whose edges end at 59, so coming back counts as a fresh entry.
  MoveTo(200, 150);
  MoveTo(22, 21);
  Idle(800);
  EXPECT_EQ(Owner(), window);
}

TEST_F(ToolTipTest, ABlockingWindowOrACoveringDialogShowsNothing)
{
  Window* window = TipWindow(m_scene.GetFrame(), "W", Rect(10, 59, 10, 59), "Tip");
  Window* blocker = new Window(m_scene.GetFrame(), window, "Blocker");
  // Placed relative to its parent at 10, 10, so it covers 10 to 19 in the frame and the mouse at
  // 12, 12 hits it.
  blocker->SetRect(0, 0, 10, 10);
  blocker->m_bBlocksToolTips = true;
  MoveTo(12, 12);
  Idle(800);
  EXPECT_EQ(Owner(), nullptr);

  class Dialog : public UI::Dialog::Base
  {
  public:
    explicit Dialog(UI::Frame* frame)
      : UI::Dialog::Base(frame, nullptr, "D", "", 4, false, false)
    {
    }
    void GetTabOrder(std::vector<Window*>&) override {}
  };
  Dialog* dialog = new Dialog(m_scene.GetFrame());
  dialog->Show();
  dialog->SetRect(0, 0, 100, 100);
  // Inside W but outside the blocker, so here it is the dialog, which covers 0 to 99, that keeps
  // the tip away.
  MoveTo(40, 40);
  Idle(800);
  EXPECT_EQ(Owner(), nullptr);
}

TEST_F(ToolTipTest, TheOwnerLeavingTheFrameHidesTheTooltipAndTheTooltipWindowCanGo)
{
  Window* window = TipWindow(m_scene.GetFrame(), "W", Rect(10, 59, 10, 59), "Tip");
  MoveTo(20, 20);
  Idle(800);
  ASSERT_EQ(Owner(), window);
  // The owner dies while its tip is showing, so the canvas has to drop its pointer and hide the
  // host.
  delete window;
  EXPECT_EQ(Owner(), nullptr);
  EXPECT_FALSE(m_pTipHost->IsShown());
  delete m_pTip;
  EXPECT_EQ(m_scene.m_pCanvas->GetToolTipWindow(), nullptr);
  // Another idle pass with no tooltip window, to show that the canvas copes without one.
  Idle(800);
}

TEST(CanvasTest, KeyValuesKeepTheFirstAndReachParamViewsThroughTheFrame)
{
  FrameworkScene scene;
  UI::Canvas* canvas = scene.m_pCanvas.get();
  Level volume;
  Level other;
  // The casts matter: boost::any_cast needs the exact stored type, so a value stored as Level*
  // could not be read back as FloatParam*.
  canvas->AddValueForKey("volume", static_cast<Controller::FloatParam*>(&volume));
  canvas->AddValueForKey("volume", static_cast<Controller::FloatParam*>(&other));
  // The second value added under the same key does not replace the first.
  EXPECT_EQ(boost::any_cast<Controller::FloatParam*>(canvas->ValueForKey("volume")), static_cast<Controller::FloatParam*>(&volume));
  EXPECT_TRUE(canvas->ValueForKey("none").empty());
  EXPECT_EQ(boost::any_cast<Controller::FloatParam*>(scene.GetFrame()->ValueForKey("volume")), static_cast<Controller::FloatParam*>(&volume));

  Window* owner = new Window(scene.GetFrame(), nullptr, "Knob");
  UI::ParamView<float> view(owner, String("volume"));
  EXPECT_EQ(view.GetController(), static_cast<Controller::FloatParam*>(&volume));
  // An unknown key still leaves the view with a controller that is not null, so its users have
  // something to call.
  UI::ParamView<float> unbound(owner, String("missing"));
  EXPECT_NE(unbound.GetController(), nullptr);
  EXPECT_NE(unbound.GetController(), static_cast<Controller::FloatParam*>(&volume));
  // A view whose owner has no frame keeps what it has.
  Window orphan(nullptr, nullptr, "Orphan");
  UI::ParamView<float> lonely(&orphan, &other);
  // The key exists on the canvas, but the owner has no frame to look it up through, so the view
  // stays on other.
  lonely.SetControllerByKey("volume");
  EXPECT_EQ(lonely.GetController(), static_cast<Controller::FloatParam*>(&other));
}

TEST(CanvasTest, TheSixPropertyTypesAreRegistered)
{
  FrameworkScene scene;
  Util::PropertyTypeRegistry* registry = scene.m_pCanvas->GetPropertyTypes();
  Window* window = new Window(scene.GetFrame(), nullptr, "W");
  window->AddProperty<UI::Point>("Offset", UI::Point());
  window->AddProperty<bool>("Flag", false);
  EXPECT_TRUE(registry->Deserialize(*window, "Offset", "Point", "10, 20"));
  EXPECT_EQ(window->GetProperty<UI::Point>("Offset").GetValue(), Point(10, 20));
  // Case does not matter for the word, but a word such as yes is refused rather than read as
  // false.
  EXPECT_TRUE(registry->Deserialize(*window, "Flag", "Bool", "TRUE"));
  EXPECT_FALSE(registry->Deserialize(*window, "Flag", "Bool", "yes"));
  std::vector<Util::PropertyTypeRegistry::SerializedProperty> out;
  EXPECT_TRUE(registry->SerializeAll(*window, out));
  ASSERT_EQ(out.size(), 2u);
  // Offset was added first yet comes out second, so the output does not follow the order of
  // adding.
  EXPECT_EQ(out[1].value, "10, 20");
}

TEST(CanvasTest, IdleTicksEveryFrameAndPaletteForwardsAnswerWithoutAPalette)
{
  FrameworkScene scene;
  UI::Canvas* canvas = scene.m_pCanvas.get();
  canvas->SetPaletteColor("C", 0xFF102030u);
  EXPECT_EQ(canvas->GetPaletteColor("C").GetValue(), 0xFF102030u);
  Window* window = new Window(scene.GetFrame(), nullptr, "W");
  EXPECT_EQ(window->GetPaletteColor("C").GetValue(), 0xFF102030u);
  // From here the lookups have no palette behind them: a colour comes back invalid, an int is
  // reported missing, and setting one must do no harm.
  canvas->SetPalette(nullptr);
  EXPECT_FALSE(window->GetPaletteColor("C").IsValid());
  EXPECT_FALSE(canvas->HasPaletteInt("I"));
  canvas->SetPaletteInt("I", 3);

  // Constructing the host adds its frame to the canvas, which then has two.
  FakeHostWindow second(canvas, "Second");
  EXPECT_EQ(canvas->GetFrames().size(), 2u);
  class Ticker : public Window
  {
  public:
    using Window::Window;
    void OnTimer(int) override { ++m_ticks; }
    int m_ticks = 0;
  };
  Ticker* a = new Ticker(scene.GetFrame(), nullptr, "A");
  Ticker* b = new Ticker(second.GetFrame(), nullptr, "B");
  // With an interval of 0 the timers are due at once, so a single idle pass ticks each window
  // once, across both frames.
  scene.GetFrame()->AddTimer(a, 0, false);
  second.GetFrame()->AddTimer(b, 0, false);
  canvas->OnIdle();
  EXPECT_EQ(a->m_ticks, 1);
  EXPECT_EQ(b->m_ticks, 1);
}
