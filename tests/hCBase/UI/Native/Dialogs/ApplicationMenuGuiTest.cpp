/*
 * Installs an application menu with two commands and presses their shortcuts in an ordinary GTK
 * window, first normally and then with the window modal. The counters raised by the actions show
 * which commands ran. Keys go to the focused window, so the test waits until the window is shown
 * and active before it presses any.
 */
#include "GuiDriver.h"

#include "UI/Native/ApplicationMenuBar.h"
#include "UI/Native/MainMenuBar.h"
#include "UI/Native/MenuAccelerators.h"

#include <gtest/gtest.h>

using namespace hc::test::gui;

namespace {

class ApplicationMenuGuiTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitGtk()) << "no display"; }
};

// Leaving is always offered: Quit runs while a modal window is active too, when the other commands are
// refused.
TEST_F(ApplicationMenuGuiTest, OnlyQuitRunsWhileAModalWindowIsActive)
{
  int quits = 0;
  int others = 0;
  ApplicationMenuItem quit;
  quit.m_title = "Quit CrashReporter";
  quit.m_keyEquivalent = 'q';
  quit.m_uKeyEquivalentModifiers = ApplicationMenuItem::kModifierCommand;
  // The one setting besides title, key and action that differs between the two commands; it is
  // what lets Quit through later.
  quit.m_bWorksWhenModal = true;
  quit.m_fnAction = [&quits]() { ++quits; };
  ApplicationMenuItem other;
  other.m_title = "Other";
  other.m_keyEquivalent = 'w';
  other.m_uKeyEquivalentModifiers = ApplicationMenuItem::kModifierCommand;
  other.m_fnAction = [&others]() { ++others; };
  ApplicationMenuItem appMenu;
  appMenu.m_title = "CrashReporter";
  appMenu.m_submenu.push_back(quit);
  appMenu.m_submenu.push_back(other);
  UI::Native::ApplicationMenuBar::Install({ appMenu });

  // Only the top-level entry counts; the two commands sit in its submenu.
  ASSERT_EQ(UI::Native::ApplicationMenuBar::GetItems().size(), 1u);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(UI::Native::ApplicationMenuBar::GetItems()[0])), "CrashReporter");

  // A window made by anyone gets the group when it maps.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
  gtk_widget_show_all(window);
  ASSERT_TRUE(PumpUntil([window]() { return IsShownOnServer(window); }));
  GSList* groups = gtk_accel_groups_from_object(G_OBJECT(window));
  EXPECT_NE(g_slist_find(groups, UI::Native::MenuAccelerators::GetGroup()), nullptr);

  FocusWindow(window);
  ASSERT_TRUE(PumpUntil([window]() { return gtk_window_is_active(GTK_WINDOW(window)); }));
  PressKey(XK_q, { XK_Control_L });
  PressKey(XK_w, { XK_Control_L });
  // Both shortcuts must work first, otherwise the later silence of the second command would prove
  // nothing about the modal state.
  ASSERT_TRUE(PumpUntil([&]() { return quits == 1 && others == 1; }));

  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  // Pressed before Quit on purpose: keys arrive in order, so once Quit has run this one has been
  // dealt with too, and no fixed delay is needed.
  PressKey(XK_w, { XK_Control_L });
  PressKey(XK_q, { XK_Control_L });
  ASSERT_TRUE(PumpUntil([&quits]() { return quits == 2; }));
  // The shortcut before Quit was handled, and refused.
  EXPECT_EQ(others, 1);
  gtk_widget_destroy(window);
  // The actions refer to counters local to this test, so the menu is emptied before they go out of
  // scope.
  UI::Native::ApplicationMenuBar::Install({});
}

} // namespace
