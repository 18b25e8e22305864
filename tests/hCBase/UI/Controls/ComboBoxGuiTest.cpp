// The combo box over the real window system: its list in a window of its own under the virtual display,
// opened, chosen from and dismissed with XTest input.
#include "../Native/Dialogs/GuiDriver.h"
#include "FixtureFonts.h"
#include "Platform/Toolkit.h"
#include "UI/Canvas.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/ComboBoxPopup.h"
#include "UI/Controls/DefaultControlCreators.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindowCocoa.h"
#include "UI/Native/NativeLayer.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"
#include "UI/WidgetCreatorTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace gui = hc::test::gui;

class ComboBoxGuiTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    hc::test::UseFixtureFonts();
    if (!Platform::StartToolkit())
      GTEST_SKIP() << "no display";
    ASSERT_TRUE(UI::Native::NativeLayer::Install());
    UI::InstallDefaultControlCreators();
    m_pCanvas.reset(new UI::Canvas(String("ComboTest"), 1000, 5, String("Test/resources"), String("UI/Layout")));
    m_pCanvas->GetWidgetCreators()->CopyScrollBarCreator(UI::GetDefaultWidgetCreators());
    m_pCanvas->GetWidgetCreators()->CopyComboBoxPopupCreator(UI::GetDefaultWidgetCreators());
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    m_pCanvas->SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(m_pCanvas.get(), description)));
    m_pHost = std::make_unique<UI::Native::HostWindowCocoa>(m_pCanvas.get(), String("Combo Host"), nullptr);
    m_pHost->Create(nullptr, nullptr, String("Combo Host"), UI::Rect(100, 399, 100, 299), false, true,
                    UI::Native::HostWindowStyle(), false);
    m_pView = static_cast<GtkWidget*>(m_pHost->GetNativeView());
    ASSERT_TRUE(gui::PumpUntil([this]() { return gui::IsShownOnServer(m_pView); }));
    gui::FocusWindow(m_pView);
    GtkWidget* toplevel = gtk_widget_get_toplevel(m_pView);
    ASSERT_TRUE(gui::PumpUntil([toplevel]() { return gtk_window_is_active(GTK_WINDOW(toplevel)); }));
    m_pBox = new UI::ComboBox(m_pHost->GetFrame(), nullptr, String("Box"), String(""));
    m_pBox->SetRect(20, 30, 120, 20);
    for (int i = 0; i < 12; ++i)
      m_pBox->AddItem(String("Choice %1").Arg(i));
    m_pBox->m_userSelected.Connect([this](unsigned int i) { m_chosen.push_back(static_cast<int>(i)); });
    m_pBox->SetSelection(checked_value<unsigned int>(10));
  }
  void TearDown() override
  {
    m_pHost.reset();
    m_pCanvas.reset();
    gui::Flush();
    UI::Native::NativeLayer::Uninstall();
  }
  GtkWidget* ListView() const
  {
    UI::Native::HostWindow* popupHost = m_pBox->GetPopupHostWindow();
    return popupHost ? static_cast<GtkWidget*>(popupHost->GetNativeView()) : nullptr;
  }
  bool ListShown() const { return ListView() && gui::IsShownOnServer(ListView()); }
  bool WaitForList(bool shown)
  {
    return gui::PumpUntil([this, shown]() { return ListShown() == shown && m_pBox->IsPopupOpen() == shown; });
  }
  void ClickBox()
  {
    int x = 0;
    int y = 0;
    gui::RootPoint(m_pView, x, y, 20 + 10, 30 + 10);
    gui::ClickAt(x, y);
  }

  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::unique_ptr<UI::Native::HostWindowCocoa> m_pHost;
  GtkWidget* m_pView = nullptr;
  UI::ComboBox* m_pBox = nullptr;
  std::vector<int> m_chosen;
};

// A click opens the list below the box with the selected row in view; a click on a row chooses it, the
// window goes and the focus comes back to the box; keypad Enter opens it again (a new window), Escape
// dismisses it without a choice.
TEST_F(ComboBoxGuiTest, ClickChoosesAndKeysOpenAndCancel)
{
  ClickBox();
  ASSERT_TRUE(WaitForList(true));
  int boxX = 0;
  int boxY = 0;
  gui::RootPoint(m_pView, boxX, boxY, 20, 30);
  int listX = 0;
  int listY = 0;
  gui::RootPoint(ListView(), listX, listY, 0, 0);
  EXPECT_EQ(listX, boxX);
  EXPECT_EQ(listY, boxY + 19);
  EXPECT_EQ(gtk_widget_get_allocated_height(ListView()), 150);
  EXPECT_GT(m_pBox->GetPopupScrollView() ? 1 : 0, 0);
  // Row 10 (list pixels 201..220) is in view at the bottom: the view starts at 221 - 150 = 71.
  gui::ClickAt(listX + 20, listY + 10 * 20 - 71 + 10);
  ASSERT_TRUE(WaitForList(false));
  EXPECT_EQ(m_chosen, std::vector<int>({ 10 }));
  GtkWidget* toplevel = gtk_widget_get_toplevel(m_pView);
  ASSERT_TRUE(gui::PumpUntil([toplevel]() { return gtk_window_is_active(GTK_WINDOW(toplevel)); }));
  ASSERT_TRUE(gui::PumpUntil([this]() { return m_pHost->GetFrame()->GetFocusedWindow() == m_pBox; }))
    << (m_pHost->GetFrame()->GetFocusedWindow() ? m_pHost->GetFrame()->GetFocusedWindow()->GetName().c_str() : "none");

  gui::PressKey(XK_KP_Enter);
  ASSERT_TRUE(WaitForList(true));
  gui::PressKey(XK_Down);
  gui::PressKey(XK_Escape);
  ASSERT_TRUE(WaitForList(false));
  EXPECT_EQ(m_chosen, std::vector<int>({ 10 }));
}

// A press on the bare desktop, outside every window of ours, dismisses the list without a choice.
TEST_F(ComboBoxGuiTest, ClickOnTheDesktopCancels)
{
  ClickBox();
  ASSERT_TRUE(WaitForList(true));
  gui::Flush();
  gui::ClickAt(1200, 1000);
  ASSERT_TRUE(WaitForList(false));
  EXPECT_TRUE(m_chosen.empty());
  ClickBox();
  ASSERT_TRUE(WaitForList(true));
}

} // namespace
