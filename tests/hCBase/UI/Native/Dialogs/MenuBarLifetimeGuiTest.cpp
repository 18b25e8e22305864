/*
 * Checks that the menu bar and its menus do not depend on the window that shows them. The tests
 * build a bar, activate and delete host windows around it, and look at which toplevel holds the
 * bar widget. A GLibWarningRecorder spans each test, so GTK complaints about widgets used or freed
 * wrongly fail it even where the visible state looks right.
 */
#include "GLibWarningRecorder.h"
#include "NativeFrameFixture.h"

#include "UI/Native/MainMenuBar.h"
#include "UI/Native/MenuCocoa.h"
#include "UI/Native/PopupMenuCocoa.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <string>
#include <vector>

using namespace hc::test::gui;
using hc::test::GLibWarningRecorder;
using UI::Native::PopupMenu;
using UI::Native::PopupMenuCocoa;

namespace {

typedef boost::shared_ptr<PopupMenu> MenuPtr;

GtkWidget* BarParent()
{
  return gtk_widget_get_parent(UI::Native::MainMenuBar::GetWidget());
}

GtkWidget* Toplevel(UI::Native::HostWindow* host)
{
  return gtk_widget_get_toplevel(static_cast<GtkWidget*>(host->GetNativeView()));
}

// The parent is tested first because gtk_widget_get_toplevel answers the widget itself when it has
// no parent.
bool ShowsBar(UI::Native::HostWindow* host)
{
  GtkWidget* bar = UI::Native::MainMenuBar::GetWidget();
  return BarParent() && gtk_widget_get_toplevel(bar) == Toplevel(host) && IsShownOnServer(bar);
}

// Returns only after the layer itself reports the host's view as the main window's, as the bar
// follows that and not the X focus alone. A failed assertion leaves just this helper, not the
// calling test.
void Activate(UI::Native::HostWindow* host)
{
  FocusWindow(Toplevel(host));
  ASSERT_TRUE(PumpUntil([host]() { return UI::Native::GetMainWindowContentView() == host->GetNativeView(); }));
}

// The title is the shown one, so a menu added as "&File" is looked up as "File". Should two items
// share a title, the last wins. Only the list is freed; the items stay the bar's.
GtkWidget* BarItemTitled(const char* title)
{
  GtkWidget* found = nullptr;
  GList* items = gtk_container_get_children(GTK_CONTAINER(UI::Native::MainMenuBar::GetWidget()));
  for (GList* entry = items; entry; entry = entry->next)
  {
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(entry->data));
    if (label && std::string(label) == title)
      found = GTK_WIDGET(entry->data);
  }
  g_list_free(items);
  return found;
}

class MenuBarLifetimeGuiTest : public NativeFrameFixture
{
protected:
  // The host must be in m_hosts, and leaves it before the delete so that the list holds no
  // dangling pointer. The flush lets GTK finish the teardown before the caller looks at the bar.
  void DeleteHost(UI::Native::HostWindow* host)
  {
    m_hosts.erase(std::find(m_hosts.begin(), m_hosts.end(), host));
    delete host;
    Flush();
  }
};

TEST_F(MenuBarLifetimeGuiTest, MenusOfTheBarOutliveTheWindowThatShowsThemAndMoveToTheNextMainWindow)
{
  GLibWarningRecorder warnings;
  {
    // The inner block destroys the bar and menus before the last look at the warnings, so what
    // their destruction logs is counted too.
    UI::Native::MenuCocoa bar;
    MenuPtr file = boost::make_shared<PopupMenuCocoa>();
    MenuPtr recent = boost::make_shared<PopupMenuCocoa>();
    recent->AppendItem(false, "Report", false, 0, 0, MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
    file->AppendItem(false, "New", false, 0x20, 'N', MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
    file->AppendItem(true, "", false, 0, 0, MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
    file->AppendItem(false, "Recent", false, 0, 0, recent, checked_value<unsigned int>(), checked_value<int>());
    int handled = 0;
    // Expected to run once, from the click on the file menu's first item under the second window.
    bar.GetHandler(1)->Connect([&handled]() { ++handled; });

    UI::Native::HostWindow* first = MakeHost("First", UI::Rect(100, 100, 400, 300));
    Activate(first);
    bar.AddMenu("&File", file, true);
    ASSERT_TRUE(PumpUntil([first]() { return ShowsBar(first); }));

    DeleteHost(first);
    // The bar was detached, not left inside the deleted window.
    EXPECT_EQ(BarParent(), nullptr);
    // Every native item of the menus lives on with them.
    file->SetItemText(0, "Renamed");
    file->EnableItem(0, false);
    file->CheckItem(0, true);
    file->CheckItem(0, false);
    // Left enabled again, as this same item is clicked later and a disabled one would not run its
    // command.
    file->EnableItem(0, true);
    recent->SetItemText(0, "Older");
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(static_cast<PopupMenuCocoa&>(*file).GetNativeItem(0))),
                 "Renamed");
    EXPECT_EQ(warnings.GetMessages(), std::vector<std::string>());

    // The next main window shows the same bar, and its commands still run.
    UI::Native::HostWindow* second = MakeHost("Second", UI::Rect(150, 150, 450, 350));
    Activate(second);
    ASSERT_TRUE(PumpUntil([second]() { return ShowsBar(second); }));
    GtkWidget* fileItem = BarItemTitled("File");
    ASSERT_NE(fileItem, nullptr);
    ClickWidget(fileItem);
    // The menu has to be on screen before its item is clicked, since ClickWidget works out the
    // position from the menu's window and allocation.
    ASSERT_TRUE(PumpUntil([&]() { return IsShownOnServer(static_cast<PopupMenuCocoa&>(*file).GetNativeMenu()); }));
    ClickWidget(static_cast<PopupMenuCocoa&>(*file).GetNativeItem(0));
    ASSERT_TRUE(PumpUntil([&]() { return handled == 1; }));
    // The window goes while the menu is still up, as when a command closes it.
    DeleteHost(second);
  }
  Flush();
  EXPECT_EQ(warnings.GetMessages(), std::vector<std::string>());
}

TEST_F(MenuBarLifetimeGuiTest, MenusAddedWhileNoWindowIsActiveShowOnceAMainWindowActivates)
{
  GLibWarningRecorder warnings;
  {
    // Precondition of the case: with a main window already there, the bar would have somewhere to
    // go at once.
    ASSERT_EQ(UI::Native::GetMainWindowContentView(), nullptr);
    UI::Native::MenuCocoa bar;
    MenuPtr edit = boost::make_shared<PopupMenuCocoa>();
    edit->AppendItem(false, "Copy", false, 0, 0, MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
    bar.AddMenu("Edit", edit, true);
    Flush();
    // Still without a parent after the flush, so adding a menu alone puts the bar in no window.
    EXPECT_EQ(BarParent(), nullptr);

    UI::Native::HostWindow* host = MakeHost("Late", UI::Rect(120, 120, 420, 320));
    Activate(host);
    ASSERT_TRUE(PumpUntil([host]() { return ShowsBar(host); }));
    EXPECT_NE(BarItemTitled("Edit"), nullptr);
    DeleteHost(host);
  }
  Flush();
  EXPECT_EQ(warnings.GetMessages(), std::vector<std::string>());
}

} // namespace
