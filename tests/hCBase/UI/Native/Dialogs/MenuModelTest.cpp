/*
 * Builds menus from PopupMenuCocoa and MenuCocoa objects and checks the records and ids they keep,
 * without opening a display. The helpers append items through the PopupMenu interface, and Native
 * reaches the members that act out a user's choice. A standalone menu records the choice in
 * m_lastChosen and passes it up the m_pParent chain, while a menu in a bar hands it to the bar's
 * Invoke. Ids therefore depend on where a menu lives: by value or position when it stands alone,
 * by one running count when it is in a bar. The key table test at the end is separate and compares
 * plain conversions with GDK constants.
 */
#include "UI/Native/MenuCocoa.h"
#include "UI/Native/MenuText.h"
#include "UI/Native/PopupMenuCocoa.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

using UI::Native::MenuCocoa;
using UI::Native::MenuText;
using UI::Native::PopupMenu;
using UI::Native::PopupMenuCocoa;

// Without a display the records carry every operation; these tests run without X.
namespace {

typedef boost::shared_ptr<PopupMenu> MenuPtr;

MenuPtr NewMenu()
{
  return boost::make_shared<PopupMenuCocoa>();
}

// With no value the id comes from the item's position; with a value it comes from that value, so 7
// gives id 8 wherever the item stands. The returned signal is the one a choice of this item emits,
// and tests connect their handlers to it.
Signal<>* AppendCommand(PopupMenu& menu, const char* text, checked_value<int> value = checked_value<int>(),
                        MenuPtr subMenu = MenuPtr())
{
  return menu.AppendItem(false, text, false, 0, 0, subMenu, checked_value<unsigned int>(), value);
}

// The first argument makes the item a separator. It has id 0, yet it still fills an index in
// m_items, so later indices count it.
void AppendSeparator(PopupMenu& menu)
{
  menu.AppendItem(true, "", false, 0, 0, MenuPtr(), checked_value<unsigned int>(), checked_value<int>());
}

// The cast is to a reference, so a menu of another type throws std::bad_cast instead of giving a
// null to check. The result doesn't keep the menu alive; the caller's MenuPtr must.
PopupMenuCocoa& Native(const MenuPtr& menu)
{
  return dynamic_cast<PopupMenuCocoa&>(*menu);
}

// The two conversions differ on the same text. In these cases ForAppend drops the first ampersand
// and keeps the rest, so "&&&" becomes "&&", while WithoutMarks drops them all, which leaves two
// spaces in "Save  Exit".
TEST(MenuModelTest, MnemonicMarks)
{
  struct Case
  {
    const char* text;
    const char* appended;
    const char* renamed;
  };
  const Case cases[] = {
    { "Save && Exit", "Save & Exit", "Save  Exit" },
    { "&Open", "Open", "Open" },
    { "A && &B", "A & &B", "A  B" },
    { "Plain", "Plain", "Plain" },
    { "", "", "" },
    { "&&&", "&&", "" },
    { "End&", "End", "End" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(MenuText::ForAppend(c.text).c_str(), c.appended);
    EXPECT_STREQ(MenuText::WithoutMarks(c.text).c_str(), c.renamed);

    MenuPtr menu = NewMenu();
    AppendCommand(*menu, c.text);
    EXPECT_STREQ(menu->m_items[0].m_text.c_str(), c.appended);
    // Renaming takes the other conversion than appending, so the same source text now gives the
    // third column.
    menu->SetItemText(0, c.text);
    EXPECT_STREQ(menu->m_items[0].m_text.c_str(), c.renamed);
  }
}

TEST(MenuModelTest, IdsAndReportedValues)
{
  MenuPtr menu = NewMenu();
  int fired = 0;
  Signal<>* first = AppendCommand(*menu, "First");
  ASSERT_NE(first, nullptr);
  first->Connect([&fired]() { ++fired; });
  AppendSeparator(*menu);
  AppendCommand(*menu, "Third");
  AppendCommand(*menu, "Seven", 7);

  // Without a value the id is the index plus one, and the separator at index 1 is counted: "Third"
  // at index 2 gets 3. "Seven" gets 7 + 1 = 8.
  const unsigned int expectedIds[] = { 1, 0, 3, 8 };
  for (unsigned int i = 0; i < 4; ++i)
    EXPECT_EQ(menu->GetItemID(i), expectedIds[i]) << i;
  EXPECT_EQ(menu->m_items[1].m_type, PopupMenu::kSeparator);
  // An index past the end answers 0, the same as a separator, so 0 means that there is nothing to
  // choose.
  EXPECT_EQ(menu->GetItemID(4), 0u);

  // Choosing reports the id minus one: the value given, or the position.
  const unsigned int expectedValues[] = { 0, 2, 7 };
  // These are item indices, not ids; index 1 is left out because it is the separator.
  const unsigned int chosen[] = { 0, 2, 3 };
  for (int i = 0; i < 3; ++i)
  {
    const PopupMenu::ItemInfo& item = menu->m_items[chosen[i]];
    Native(menu).MenuItemClicked(item.m_uID, item.m_pChosenSignal);
    // The check is fatal because GetValue below needs a value to be present.
    ASSERT_TRUE(Native(menu).m_lastChosen.IsValid());
    EXPECT_EQ(Native(menu).m_lastChosen.GetValue(), expectedValues[i]);
  }
  // Three choices were made, but a handler is connected to "First" alone.
  EXPECT_EQ(fired, 1);
}

// Appending an item with a submenu links the submenu back to its holder, and a choice travels
// along that link.
TEST(MenuModelTest, SubmenuChoiceIsReportedUpTheParentChain)
{
  MenuPtr top = NewMenu();
  MenuPtr sub = NewMenu();
  AppendCommand(*top, "Open");
  AppendCommand(*top, "More", checked_value<int>(), sub);
  AppendCommand(*sub, "Inner A");
  AppendCommand(*sub, "Inner B");
  EXPECT_EQ(sub->m_pParent, top.get());
  EXPECT_EQ(top->GetSubMenu(1), sub);
  // An item without a submenu and an index out of range give the same empty pointer.
  EXPECT_EQ(top->GetSubMenu(0), MenuPtr());
  EXPECT_EQ(top->GetSubMenu(9), MenuPtr());

  // "Inner B" has id 2 and so reports 1. The parent records the same 1, which is also the position
  // of "More", so the number on the parent alone doesn't tell which menu was used.
  Native(sub).MenuItemClicked(sub->GetItemID(1), sub->m_items[1].m_pChosenSignal);
  EXPECT_EQ(Native(sub).m_lastChosen, checked_value<unsigned int>(1u));
  EXPECT_EQ(Native(top).m_lastChosen, checked_value<unsigned int>(1u));
}

// Setters given an index past the end must leave the list as it is, and getters must answer
// absent.
TEST(MenuModelTest, UserValuesAndOutOfRangeIndices)
{
  MenuPtr menu = NewMenu();
  menu->AppendItem(false, "A", false, 0, 0, MenuPtr(), checked_value<unsigned int>(42u), checked_value<int>());
  EXPECT_EQ(menu->GetItemUserValue(0), checked_value<unsigned int>(42u));
  menu->SetItemUserValue(0, checked_value<unsigned int>());
  EXPECT_FALSE(menu->GetItemUserValue(0).IsValid());
  // The menu has one item, so index 5 must neither create a record nor change item 0.
  menu->SetItemUserValue(5, 3u);
  EXPECT_FALSE(menu->GetItemUserValue(5).IsValid());
  menu->EnableItem(5, false);
  menu->SetItemText(5, "x");
  menu->SetItemShortcut(5, true, true, true, true, 'A', boost::shared_ptr<void>());
  menu->ClearItemShortcut(5);
  menu->CheckItem(5, true);
  // A fatal check, since the next line and those below read m_items[0]. That item is still
  // enabled, so EnableItem(5, false) didn't fall back to it.
  ASSERT_EQ(menu->m_items.size(), 1u);
  EXPECT_TRUE(menu->m_items[0].m_bEnabled);

  auto data = boost::make_shared<int>(5);
  menu->SetItemShortcut(0, false, true, false, true, 'S', data);
  EXPECT_TRUE(menu->m_items[0].m_bHasShortcut);
  EXPECT_TRUE(menu->m_items[0].m_bShortcutShift && menu->m_items[0].m_bShortcutCommand);
  EXPECT_EQ(menu->m_items[0].m_shortcutKey, 'S');
  // One reference is held here and one by the item; the conversion to a void pointer shares the
  // same count.
  EXPECT_EQ(data.use_count(), 2);
  menu->ClearItemShortcut(0);
  EXPECT_FALSE(menu->m_items[0].m_bHasShortcut);
  EXPECT_EQ(menu->m_items[0].m_shortcutKey, 0);
  // Clearing a shortcut must also release its data, or the data would live as long as the item.
  EXPECT_EQ(data.use_count(), 1);
}

// Validation takes the zero-based number, not the id: 1 means "B" here, although the item with id
// 1 is "A".
TEST(MenuModelTest, DisabledCommandsFailValidation)
{
  MenuPtr menu = NewMenu();
  AppendCommand(*menu, "A");
  AppendCommand(*menu, "B");
  menu->EnableItem(1, false);
  EXPECT_TRUE(Native(menu).ValidateMenuItem(0));
  EXPECT_FALSE(Native(menu).ValidateMenuItem(1));
}

// In a bar the ids form one sequence. A submenu's holder takes its number before the submenu's
// items: "Recent" is 3, "Inner" 4, "Paste" 5. The separator gets 0 and uses up no number, unlike
// in a standalone menu.
TEST(MenuModelTest, BarNumberingRunsDepthFirstOverMenusInTheBar)
{
  MenuCocoa bar;
  MenuPtr file = NewMenu();
  MenuPtr edit = NewMenu();
  MenuPtr sub = NewMenu();
  AppendCommand(*file, "New");
  AppendCommand(*file, "Open");
  AppendCommand(*sub, "Inner");
  AppendCommand(*edit, "Recent", checked_value<int>(), sub);
  AppendSeparator(*edit);
  AppendCommand(*edit, "Paste");
  bar.AddMenu("&File", file, true);
  bar.AddMenu("&Edit", edit, true);

  EXPECT_EQ(file->GetItemID(0), 1u);
  EXPECT_EQ(file->GetItemID(1), 2u);
  EXPECT_EQ(edit->GetItemID(0), 3u);
  EXPECT_EQ(sub->GetItemID(0), 4u);
  EXPECT_EQ(edit->GetItemID(1), 0u);
  EXPECT_EQ(edit->GetItemID(2), 5u);
  // The bar pointer also reaches submenus, though just their parent was added.
  EXPECT_EQ(sub->m_pMenuBar, &bar);
  EXPECT_EQ(bar.GetMenu(1), edit);
  EXPECT_EQ(bar.GetMenu(2), MenuPtr());

  // An append renumbers the whole bar.
  AppendCommand(*file, "Close");
  // "Close" takes 3, so the items after it in the bar move up by one. An id read before an append
  // may be stale.
  EXPECT_EQ(file->GetItemID(2), 3u);
  EXPECT_EQ(edit->GetItemID(0), 4u);
  EXPECT_EQ(sub->GetItemID(0), 5u);
  EXPECT_EQ(edit->GetItemID(2), 6u);

  // A menu kept out of the bar keeps its ids.
  MenuPtr hidden = NewMenu();
  AppendCommand(*hidden, "X", 40);
  bar.AddMenu("Hidden", hidden, false);
  EXPECT_EQ(hidden->GetItemID(0), 41u);
  EXPECT_FALSE(hidden->m_bInMenuBar);

  // Clearing a menu of the bar renumbers it.
  file->Clear();
  // With "File" empty, the count starts at the first item of "Edit".
  EXPECT_EQ(edit->GetItemID(0), 1u);
  EXPECT_EQ(sub->GetItemID(0), 2u);
  EXPECT_EQ(edit->GetItemID(2), 3u);
}

// The ids are 1 for "A", 2 for the holder "Sub" and 3 for "Inner". Invoke looks for a handler of
// the id first and then for a command that carries it; the result tells whether either was found.
TEST(MenuModelTest, InvokeRunsHandlersBeforeSearchingCommands)
{
  MenuCocoa bar;
  MenuPtr file = NewMenu();
  MenuPtr sub = NewMenu();
  std::vector<std::string> log;
  AppendCommand(*file, "A")->Connect([&log]() { log.push_back("A"); });
  AppendCommand(*file, "Sub", checked_value<int>(), sub);
  AppendCommand(*sub, "Inner")->Connect([&log]() { log.push_back("Inner"); });
  bar.AddMenu("File", file, true);

  EXPECT_TRUE(bar.Invoke(1));
  EXPECT_TRUE(bar.Invoke(3));
  // A submenu holder is a command too: it is found, but nothing is connected to it.
  EXPECT_TRUE(bar.Invoke(2));
  EXPECT_FALSE(bar.Invoke(99));
  EXPECT_EQ(log, (std::vector<std::string>{ "A", "Inner" }));

  log.clear();
  Signal<>* first = bar.GetHandler(1);
  first->Connect([&log]() { log.push_back("first handler"); });
  // Asking again for the same id displaces the earlier handler: just the second one logs. "A" is
  // missing from the log too, because a handler hides the command's own signal.
  Signal<>* second = bar.GetHandler(1);
  second->Connect([&log]() { log.push_back("second handler"); });
  EXPECT_TRUE(bar.Invoke(1));
  EXPECT_EQ(log, (std::vector<std::string>{ "second handler" }));

  // A handler for an id no command carries still handles it.
  bar.GetHandler(500);
  EXPECT_TRUE(bar.Invoke(500));

  // A command of a bar menu goes through the bar.
  log.clear();
  Native(sub).MenuItemClicked(sub->GetItemID(0), sub->m_items[0].m_pChosenSignal);
  EXPECT_EQ(log, (std::vector<std::string>{ "Inner" }));
  // The bar dealt with the choice, so the submenu records nothing, unlike a menu outside a bar.
  EXPECT_FALSE(Native(sub).m_lastChosen.IsValid());
}

// The back pointers m_pParent and m_pMenuBar are raw, so they must be reset when an item is
// removed or its menu goes away. The outer MenuPtr keeps the submenu alive through both.
TEST(MenuModelTest, SubmenuOutlivingItsParentForgetsIt)
{
  MenuPtr sub = NewMenu();
  AppendCommand(*sub, "Inner");
  {
    MenuCocoa bar;
    MenuPtr top = NewMenu();
    AppendCommand(*top, "Sub", checked_value<int>(), sub);
    bar.AddMenu("Top", top, true);
    EXPECT_EQ(sub->m_pParent, top.get());
    EXPECT_EQ(sub->m_pMenuBar, &bar);
    top->Clear();
    EXPECT_EQ(sub->m_pParent, nullptr);
    EXPECT_EQ(sub->m_pMenuBar, nullptr);
    AppendCommand(*top, "Sub again", checked_value<int>(), sub);
    EXPECT_EQ(sub->m_pParent, top.get());
  }
  // Parent and bar are gone: a choice is reported on the submenu alone.
  EXPECT_EQ(sub->m_pParent, nullptr);
  EXPECT_EQ(sub->m_pMenuBar, nullptr);
  // The id given by the bar stays after the bar is gone: "Sub again" was 1 and "Inner" 2. The
  // choice therefore reports 2 - 1 = 1, not the item's position 0.
  ASSERT_EQ(sub->GetItemID(0), 2u);
  Native(sub).MenuItemClicked(sub->GetItemID(0), sub->m_items[0].m_pChosenSignal);
  EXPECT_EQ(Native(sub).m_lastChosen, checked_value<unsigned int>(1u));
}

TEST(MenuModelTest, TrackPopupWithoutDisplayAnswersAbsent)
{
  MenuPtr menu = NewMenu();
  AppendCommand(*menu, "A");
  // The answer has to be absent and not 0, because 0 is what choosing the first item reports.
  EXPECT_FALSE(menu->TrackPopup(nullptr, UI::Point(10, 10)).IsValid());
}

} // namespace

#include "UI/Native/MenuShortcut.h"

#include <gdk/gdk.h>

namespace {

// The codes are key codes, not characters: 46 and 113 would be '.' and 'q' as text, but they give
// Delete and F2. Letters give the lowercase keyval, as Shift is carried in the modifier mask. A
// code without a keyval gives 0.
TEST(MenuShortcutTest, KeyCodesBecomeKeyvalsThroughTheKeyboardTables)
{
  using UI::Native::MenuShortcut;
  const std::pair<int, unsigned int> keys[] = {
    { 'A', GDK_KEY_a },     { 'Q', GDK_KEY_q },           { '1', GDK_KEY_1 },          { 13, GDK_KEY_Return },
    { 46, GDK_KEY_Delete }, { 8, GDK_KEY_BackSpace },     { 113, GDK_KEY_F2 },         { 37, GDK_KEY_Left },
    { 0, 0 },               { 16, 0 /* Shift: no character */ },
  };
  for (const auto& key : keys)
    EXPECT_EQ(MenuShortcut::GetKeyval(key.first), key.second) << key.first;

  // Each flag maps to one GDK mask bit, and the overload with four booleans joins the masks with
  // OR.
  EXPECT_EQ(MenuShortcut::GetModifiers(0x20), static_cast<unsigned int>(GDK_CONTROL_MASK));
  EXPECT_EQ(MenuShortcut::GetModifiers(0x08), static_cast<unsigned int>(GDK_SUPER_MASK));
  EXPECT_EQ(MenuShortcut::GetModifiers(0x40), static_cast<unsigned int>(GDK_MOD1_MASK));
  EXPECT_EQ(MenuShortcut::GetModifiers(0x10), static_cast<unsigned int>(GDK_SHIFT_MASK));
  EXPECT_EQ(MenuShortcut::GetModifiers(true, true, true, true),
            static_cast<unsigned int>(GDK_CONTROL_MASK | GDK_SUPER_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK));
}

} // namespace
