/*
 * Drives popup menus and the menu bar on a real display and compares the reported choice, the
 * signals and the native GTK widgets with what was asked for. TrackPopup returns after the user
 * has acted, so the tests set up WhenReady objects beforehand; these wait until a menu is on
 * screen and then click or press a key while TrackPopup is still running. The bar test has no such
 * blocking call and runs the main loop through PumpUntil instead.
 */
#include "GuiDriver.h"

#include "UI/Native/MenuCocoa.h"
#include "UI/Native/PopupMenuCocoa.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

using namespace hc::test::gui;
using UI::Native::PopupMenu;
using UI::Native::PopupMenuCocoa;

namespace {

typedef boost::shared_ptr<PopupMenu> MenuPtr;

class PopupMenuGuiTest : public ::testing::Test
{
protected:
  // Runs once, ahead of the suite's tests, because GTK must be initialised before a widget can be
  // created.
  static void SetUpTestSuite() { ASSERT_TRUE(InitGtk()) << "no display"; }

  void SetUp() override
  {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(m_window), 100, 100);
    gtk_window_set_default_size(GTK_WINDOW(m_window), 300, 200);
    m_view = gtk_fixed_new();
    // A GtkFixed has no GdkWindow of its own by default. The flag has to be set before the widget
    // is realized, which gtk_widget_show_all does below.
    gtk_widget_set_has_window(m_view, TRUE);
    gtk_container_add(GTK_CONTAINER(m_window), m_view);
    gtk_widget_show_all(m_window);
    // Menu positions are computed from the view's place on the screen, so a test may start when
    // the server really shows the view.
    ASSERT_TRUE(PumpUntil([this]() { return IsShownOnServer(m_view); }));
  }
  // Destroying the toplevel destroys the view inside it as well.
  void TearDown() override { gtk_widget_destroy(m_window); }

  // A screen point inside the view.
  UI::Point Inside() const
  {
    int x = 0;
    int y = 0;
    RootPoint(m_view, x, y, 20, 20);
    return UI::Point(x, y);
  }

  GtkWidget* m_window = nullptr;
  GtkWidget* m_view = nullptr;
};

// The cast is to a reference, so a menu of another class throws std::bad_cast instead of giving
// null.
bool IsShown(const MenuPtr& menu)
{
  GtkWidget* native = dynamic_cast<PopupMenuCocoa&>(*menu).GetNativeMenu();
  return IsShownOnServer(native);
}

// The index counts separators too: in the first test the separator is 1 and "Seven" is 2. Fetch
// the widget anew after CheckItem, which can put a different native item at the same index.
GtkWidget* Item(const MenuPtr& menu, unsigned int index)
{
  return dynamic_cast<PopupMenuCocoa&>(*menu).GetNativeItem(index);
}

TEST_F(PopupMenuGuiTest, ChoosingACommandReportsItsValueAfterItsSignal)
{
  MenuPtr menu = boost::make_shared<PopupMenuCocoa>();
  menu->AppendItem(false, "&Open", false, 0, 0, MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
  menu->AppendItem(true, "", false, 0, 0, MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
  int fired = 0;
  // The last argument gives the item a value of its own, so choosing it reports 7 and not its
  // position 2.
  Signal<>* seven = menu->AppendItem(false, "Seven", false, 0x20, 'S', MenuPtr(), checked_value<unsigned int>(),
                                     checked_value<int>(7));
  seven->Connect([&fired]() { ++fired; });
  menu->AppendItem(false, "Disabled", false, 0, 0, MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
  menu->EnableItem(3, false);

  bool disabledShownInsensitive = false;
  std::string label;
  // Sensitivity and label are read before the click, because the click ends the menu.
  WhenReady chooser([&]() { return IsShown(menu); },
                    [&]() {
                      disabledShownInsensitive = !gtk_widget_get_sensitive(Item(menu, 3));
                      label = gtk_menu_item_get_label(GTK_MENU_ITEM(Item(menu, 0)));
                      ClickWidget(Item(menu, 2));
                    });
  const checked_value<unsigned int> chosen = menu->TrackPopup(m_view, Inside());
  EXPECT_TRUE(chooser.Done());
  ASSERT_TRUE(chosen.IsValid());
  EXPECT_EQ(chosen.GetValue(), 7u);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(disabledShownInsensitive);
  EXPECT_EQ(label, "Open");
  EXPECT_FALSE(IsShown(menu));
}

TEST_F(PopupMenuGuiTest, SubmenuItemReportsItsPositionInTheSubmenu)
{
  MenuPtr menu = boost::make_shared<PopupMenuCocoa>();
  MenuPtr sub = boost::make_shared<PopupMenuCocoa>();
  sub->AppendItem(false, "Inner A", false, 0, 0, MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
  sub->AppendItem(false, "Inner B", true, 0, 0, MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
  menu->AppendItem(false, "Top", false, 0, 0, MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
  menu->AppendItem(false, "More", false, 0, 0, sub, checked_value<unsigned int>(), checked_value<int>());

  // The clicks form a chain: the first opens "More", and the second waits for that click and for
  // the submenu to be on screen before it picks "Inner B".
  WhenReady opener([&]() { return IsShown(menu); }, [&]() { ClickWidget(Item(menu, 1)); });
  bool checkedKept = false;
  WhenReady chooser([&]() { return opener.Done() && IsShown(sub); },
                    [&]() { ClickWidget(Item(sub, 1)); });
  const checked_value<unsigned int> chosen = menu->TrackPopup(m_view, Inside());
  EXPECT_TRUE(chooser.Done());
  ASSERT_TRUE(chosen.IsValid());
  // Neither inner item was given a value, so the result is the position in the submenu, counted
  // from 0: "Inner B" is 1.
  EXPECT_EQ(chosen.GetValue(), 1u);
  // Choosing a checked command does not toggle it.
  checkedKept = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(Item(sub, 1)));
  EXPECT_TRUE(checkedKept);
}

TEST_F(PopupMenuGuiTest, EscapeChoosesNothing)
{
  MenuPtr menu = boost::make_shared<PopupMenuCocoa>();
  int fired = 0;
  menu->AppendItem(false, "A", false, 0, 0, MenuPtr(), checked_value<unsigned int>(), checked_value<int>())
    ->Connect([&fired]() { ++fired; });
  WhenReady closer([&]() { return IsShown(menu); }, [&]() { PressKey(XK_Escape); });
  const checked_value<unsigned int> chosen = menu->TrackPopup(m_view, Inside());
  EXPECT_TRUE(closer.Done());
  // An invalid value means that nothing was chosen, which keeps it apart from a valid choice of
  // position 0.
  EXPECT_FALSE(chosen.IsValid());
  EXPECT_EQ(fired, 0);

  // A view that is not on screen cannot show a menu: absent at once.
  GtkWidget* hidden = gtk_fixed_new();
  // A new widget has a floating reference; sinking it makes the test the owner, so that the unref
  // below frees the widget.
  g_object_ref_sink(hidden);
  EXPECT_FALSE(menu->TrackPopup(hidden, UI::Point(5, 5)).IsValid());
  g_object_unref(hidden);
}

TEST_F(PopupMenuGuiTest, CheckItemAndShortcutsReachTheNativeItems)
{
  MenuPtr menu = boost::make_shared<PopupMenuCocoa>();
  menu->AppendItem(false, "Plain", false, 0, 0, MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
  // 0x20 is expected to arrive as Control and 0x10 as Shift, with the capital 'K' as the
  // lower-case key GDK_KEY_k.
  menu->AppendItem(false, "Keyed", false, 0x20 | 0x10, 'K', MenuPtr(), checked_value<unsigned int>(),
                   checked_value<int>());
  EXPECT_FALSE(GTK_IS_CHECK_MENU_ITEM(Item(menu, 0)));
  // A plain item cannot become a check item in place, as a GObject keeps its type; the label must
  // therefore carry over to the new widget.
  menu->CheckItem(0, true);
  ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(Item(menu, 0)));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(Item(menu, 0))));
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(Item(menu, 0))), "Plain");
  menu->CheckItem(0, false);
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(Item(menu, 0))));

  // Reads the shortcut from the accelerator label inside the item. A key of 0 means that the item
  // has none.
  auto accel = [&](unsigned int index) {
    guint key = 0;
    GdkModifierType mods = GdkModifierType(0);
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(Item(menu, index)))), &key, &mods);
    return std::make_pair(key, static_cast<unsigned int>(mods));
  };
  EXPECT_EQ(accel(1), std::make_pair(static_cast<guint>(GDK_KEY_k), static_cast<unsigned int>(GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
  menu->SetItemShortcut(0, false, false, true, false, 'P', boost::shared_ptr<void>());
  EXPECT_EQ(accel(0), std::make_pair(static_cast<guint>(GDK_KEY_p), static_cast<unsigned int>(GDK_MOD1_MASK)));
  menu->ClearItemShortcut(0);
  EXPECT_EQ(accel(0).first, 0u);
  // A key without a character gives no key.
  menu->SetItemShortcut(1, false, false, false, true, 0, boost::shared_ptr<void>());
  EXPECT_EQ(accel(1).first, 0u);
}

} // namespace

#include "UI/Native/MainMenuBar.h"

namespace {

TEST_F(PopupMenuGuiTest, MenusOfTheBarShowAboveTheViewAndRunThroughTheBar)
{
  // The fixed request keeps the view 200 pixels high when the bar is put above it, so the window
  // has to grow instead.
  gtk_widget_set_size_request(m_view, 300, 200);
  ASSERT_TRUE(PumpUntil([this]() { return gtk_widget_get_allocated_height(m_view) == 200; }));
  UI::Native::MenuCocoa bar;
  MenuPtr file = boost::make_shared<PopupMenuCocoa>();
  file->AppendItem(false, "New", false, 0x20, 'N', MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
  bar.AddMenu("&File", file, true);
  int handled = 0;
  // Handler 1 is the one that choosing "New" fires, by mouse and by key alike, so the count goes
  // to 1 and then to 2.
  bar.GetHandler(1)->Connect([&handled]() { ++handled; });
  UI::Native::MainMenuBar::PlaceIn(m_view);

  GtkWidget* menuBar = UI::Native::MainMenuBar::GetWidget();
  ASSERT_TRUE(PumpUntil([&]() { return IsShownOnServer(menuBar) && gtk_widget_get_allocated_height(m_view) == 200; }));
  int barX = 0;
  int barY = 0;
  int viewX = 0;
  int viewY = 0;
  RootPoint(menuBar, barX, barY, 0, 0);
  RootPoint(m_view, viewX, viewY, 0, 0);
  // The view starts exactly where the bar ends: a bar 25 pixels high at y 100 would put the view
  // at 125.
  EXPECT_EQ(viewY, barY + gtk_widget_get_allocated_height(menuBar));

  GList* items = gtk_container_get_children(GTK_CONTAINER(menuBar));
  ASSERT_NE(items, nullptr);
  // The menu just added is the last child. Freeing the list releases its cells and leaves the
  // widgets with the bar.
  GtkWidget* fileItem = GTK_WIDGET(g_list_last(items)->data);
  g_list_free(items);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(fileItem)), "File");
  ClickWidget(fileItem);
  ASSERT_TRUE(PumpUntil([&]() { return IsShown(file); }));
  ClickWidget(Item(file, 0));
  ASSERT_TRUE(PumpUntil([&]() { return handled == 1; }));

  // The bar's commands answer their keys in every window of ours.
  FocusWindow(m_window);
  ASSERT_TRUE(PumpUntil([this]() { return gtk_window_is_active(GTK_WINDOW(m_window)); }));
  PressKey(XK_n, { XK_Control_L });
  ASSERT_TRUE(PumpUntil([&]() { return handled == 2; }));
  // The bar's widget is reached through a static call and does not belong to this test. It is
  // taken out here because TearDown destroys the window with everything still in it.
  gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(menuBar)), menuBar);
}

} // namespace
