/*
 * Drives a real tooltip with a faked pointer and checks the result from outside the process. Each
 * test opens a host window filled by one box with a tooltip text, moves the pointer over it and
 * turns the canvas's idle step until the tooltip host reports itself shown. A script run as a
 * separate X client then reports the window's place, size, colours and focus as text lines, which
 * are compared with the expected values.
 */
#include "FixtureFonts.h"
#include "NativeGuiFixture.h"

#include "UI/Controls/Box.h"
#include "UI/Controls/SimpleToolTip.h"
#include "UI/HostWindow.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"
#include "UI/WidgetCreatorTable.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace hc::test {

namespace {

// What the observer script (another X client) reports about the tooltip window.
std::map<std::string, std::string> Observe()
{
  // Stays empty when the script cannot be started. Callers index it with [], so a missing key
  // reads as an empty string and fails the comparison.
  std::map<std::string, std::string> seen;
  FILE* pipe = ::popen("/usr/bin/python3 " HC_SOURCE_DIR "/tests/hCBase/UI/Native/tooltip_observer.py", "r");
  if (!pipe)
    return seen;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe))
  {
    // A line such as "x 200" gives key "x" and value "200". The value may itself hold spaces, as
    // only the first word is split off; a repeated key keeps its last value.
    std::istringstream in(line);
    std::string key;
    in >> key;
    std::string value;
    std::getline(in, value);
    if (!value.empty() && value[0] == ' ')
      value.erase(0, 1);
    if (!value.empty() && value.back() == '\n')
      value.pop_back();
    seen[key] = value;
  }
  ::pclose(pipe);
  return seen;
}

class ToolTipGuiTest : public NativeGuiTest
{
protected:
  void SetUp() override
  {
    NativeGuiTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before the canvas is used.
    if (IsSkipped() || HasFatalFailure())
      return;
    UseFixtureFonts();
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    m_pCanvas->SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(m_pCanvas.get(), description)));
    m_pCanvas->SetToolTipDelays(200, 0);
    // As an application installs it; the reporter installs none.
    m_pCanvas->GetWidgetCreators()->SetToolTipCreator(&UI::NewSimpleToolTip);
    UI::Frame* tipFrame = m_pCanvas->GetToolTipFrame();
    ASSERT_NE(tipFrame, nullptr);
    m_pTip = m_pCanvas->GetWidgetCreators()->CreateToolTip(tipFrame, nullptr);
    m_pCanvas->SetToolTipWindow(m_pTip);
  }

  // A shown host window whose frame holds one box with a tooltip text.
  UI::Native::HostWindowCocoa* MakeTarget(const UI::Rect& rect)
  {
    UI::Native::HostWindowCocoa* host = MakeHost("Target", rect);
    UI::Box* box = new UI::Box(host->GetFrame(), nullptr, String("Tipped"), false, 0);
    box->SetRect(0, 0, rect.Width(), rect.Height());
    box->m_toolTipText = String("Tooltip text");
    m_x.Settle(5);
    return host;
  }
  // Runs the canvas's idle step (tooltips, frame timers) while the main loop turns.
  bool IdleUntil(const std::function<bool()>& condition, int maxMs = 4000)
  {
    return XHarness::PumpUntil(
      [&] {
        // OnIdle comes before the check in every turn, because pumping the GLib context alone does
        // not run the canvas's tooltip step.
        m_pCanvas->OnIdle();
        return condition();
      },
      maxMs);
  }
  // A tooltip host that does not exist counts as not shown.
  bool TipShown() { return m_pCanvas->GetToolTipHost() && m_pCanvas->GetToolTipHost()->IsShown(); }

  UI::ToolTip* m_pTip = nullptr;
};

} // namespace

TEST_F(ToolTipGuiTest, ShowsBelowThePointerWithoutTakingTheFocusAndHidesWhenItLeaves)
{
  UI::Native::HostWindowCocoa* target = MakeTarget(UI::Rect(100, 399, 100, 299));
  gtk_window_present(GTK_WINDOW(target->GetGtkWindow()));
  m_x.Settle(5);
  // Read after the target was presented, so that the later comparison shows whether the tooltip
  // moved the focus.
  const std::string focusBefore = Observe()["focus"];

  m_x.MovePointer(200, 150);
  ASSERT_TRUE(IdleUntil([&] { return TipShown(); }));
  m_x.Settle(10);
  std::map<std::string, std::string> seen = Observe();
  ASSERT_EQ(seen["found"], "1");
  EXPECT_EQ(seen["mapped"], "1");
  EXPECT_EQ(seen["x"], "200");
  // The pointer is at y 150, so the tooltip opens 20 pixels below it, at the same x.
  EXPECT_EQ(seen["y"], "170");
  EXPECT_EQ(seen["width"], std::to_string(m_pTip->GetWidth()));
  EXPECT_EQ(seen["height"], std::to_string(m_pTip->GetHeight()));
  EXPECT_NE(seen["type"].find("_NET_WM_WINDOW_TYPE_TOOLTIP"), std::string::npos) << seen["type"];
  EXPECT_EQ(seen["outline"], "000000");
  EXPECT_EQ(seen["fill"], "ffffe0");
  EXPECT_EQ(seen["focus"], focusBefore);
  EXPECT_EQ(m_pTip->GetText(), String("Tooltip text"));

  m_x.MovePointer(1270, 1015);
  ASSERT_TRUE(IdleUntil([&] { return !TipShown(); }));
  m_x.Settle(10);
  EXPECT_EQ(Observe()["mapped"], "0");
}

TEST_F(ToolTipGuiTest, StaysOnScreenAtACorner)
{
  // The window covers the corner (1270, 1015). Placed 20 below the pointer, the tooltip would
  // start at y 1035, beyond the 1024 rows of the screen, so it has to be shifted.
  MakeTarget(UI::Rect(1100, 1279, 940, 1023));
  m_x.MovePointer(1270, 1015);
  ASSERT_TRUE(IdleUntil([&] { return TipShown(); }));
  m_x.Settle(10);
  std::map<std::string, std::string> seen = Observe();
  ASSERT_EQ(seen["mapped"], "1");
  EXPECT_LE(std::stoi(seen["x"]) + std::stoi(seen["width"]), 1280);
  EXPECT_LE(std::stoi(seen["y"]) + std::stoi(seen["height"]), 1024);
  EXPECT_GE(std::stoi(seen["x"]), 0);
}

} // namespace hc::test
