// The list controls seen by assistive technology in this process: a list box's rows and selection, a
// combo box's value and press, and the rows of its open list, also once that list is gone.
#include "AccessibleGuiFixture.h"

#include "UI/Controls/ComboBox.h"
#include "UI/Controls/ComboBoxPopup.h"
#include "UI/Controls/DefaultControlCreators.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/ListBoxItem.h"
#include "UI/HostWindow.h"
#include "UI/Native/Accessibility/AccessibilityServerRootCocoa.h"
#include "UI/Native/Accessibility/AccessibleNode.h"
#include "UI/Native/Accessibility/AccessibleNodeFactory.h"
#include "UI/WidgetCreatorTable.h"

#include <string>
#include <vector>

namespace hc::test {

namespace {

class AccessibleListGuiTest : public AccessibleGuiTest
{
protected:
  // A panel holding a button and a list of five rows at (10, 40) in the frame.
  UI::ListBox* MakeList(bool multiple)
  {
    UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
    MakeButton(panel, "Send Button", 250, 10);
    auto* list = new UI::ListBox(m_pFrame, panel, String("Files ListBox"));
    list->SetRect(10, 40, 200, 60);
    list->SetMultipleSelection(multiple);
    for (int i = 0; i < 5; ++i)
      list->AddItem(String("Row %1").Arg(i));
    list->m_selectionChanged.Connect([this](const checked_value<unsigned int>&) { ++m_listChanges; });
    return list;
  }
  AtkRef ListAtk()
  {
    AtkRef panel = Child(View(), 0);
    return Child(panel.p, 1);
  }
  std::vector<int> Selected(AtkObject* list)
  {
    std::vector<int> selected;
    for (int i = 0; i < atk_object_get_n_accessible_children(list); ++i)
    {
      if (atk_selection_is_child_selected(ATK_SELECTION(list), i))
        selected.push_back(i);
    }
    return selected;
  }

  // A combo box with three items, its list able to open in a window of its own.
  UI::ComboBox* MakeCombo(const char* label)
  {
    UI::InstallDefaultControlCreators();
    m_pCanvas->GetWidgetCreators()->CopyScrollBarCreator(UI::GetDefaultWidgetCreators());
    m_pCanvas->GetWidgetCreators()->CopyComboBoxPopupCreator(UI::GetDefaultWidgetCreators());
    UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
    MakeButton(panel, "Send Button", 250, 10);
    auto* combo = new UI::ComboBox(m_pFrame, panel, String("Kind ComboBox"), String(label));
    combo->SetRect(10, 40, 120, 20);
    for (const char* item : {"One", "Two", "Three"})
      combo->AddItem(String(item));
    return combo;
  }
  AtkRef ComboAtk()
  {
    AtkRef panel = Child(View(), 0);
    for (int i = 0; i < atk_object_get_n_accessible_children(panel.p); ++i)
    {
      AtkRef child = Child(panel.p, i);
      if (atk_object_get_role(child.p) == ATK_ROLE_COMBO_BOX)
        return child;
    }
    return AtkRef();
  }
  // The list's own view, once the box opened it.
  AtkObject* PopupView(UI::ComboBox* combo)
  {
    UI::Native::HostWindow* host = combo->GetPopupHostWindow();
    void* view = host ? host->GetNativeView() : nullptr;
    return view ? gtk_widget_get_accessible(GTK_WIDGET(view)) : nullptr;
  }

  int m_listChanges = 0;
};

} // namespace

TEST_F(AccessibleListGuiTest, ListBoxRowsAnswerNamesStatesGeometryAndPress)
{
  UI::ListBox* list = MakeList(false);
  list->Select(3, false);
  AtkRef panel = Child(View(), 0);
  ASSERT_EQ(Children(panel.p), (std::vector<std::string>{"push button:Send Button", "list:"}));
  AtkRef listAtk = Child(panel.p, 1);
  EXPECT_EQ(Children(listAtk.p), (std::vector<std::string>{"list item:Row 0", "list item:Row 1", "list item:Row 2",
                                                            "list item:Row 3", "list item:Row 4"}));
  EXPECT_FALSE(HasState(listAtk.p, ATK_STATE_MULTISELECTABLE));
  AtkRef row1 = Child(listAtk.p, 1);
  AtkRef row3 = Child(listAtk.p, 3);
  AtkRef row4 = Child(listAtk.p, 4);
  EXPECT_EQ(atk_object_get_parent(row1.p), listAtk.p);
  EXPECT_EQ(atk_object_get_index_in_parent(row3.p), 3);
  EXPECT_TRUE(HasState(row1.p, ATK_STATE_SELECTABLE));
  EXPECT_FALSE(HasState(row1.p, ATK_STATE_SELECTED));
  EXPECT_TRUE(HasState(row3.p, ATK_STATE_SELECTED));
  EXPECT_TRUE(HasState(row1.p, ATK_STATE_SHOWING));
  // Rows are 18 pixels high: the list of 60 shows rows 0 to 3, row 4 lies below it.
  EXPECT_FALSE(HasState(row4.p, ATK_STATE_SHOWING));
  const UI::Rect r = list->GetItemRect(1);
  EXPECT_EQ(r.top, r.bottom - 17);
  EXPECT_EQ(Extents(row1.p), (std::vector<int>{110 + r.left, 140 + r.top, r.right - r.left + 1, 18}));
  AtkRef hit(atk_component_ref_accessible_at_point(ATK_COMPONENT(View()), 120, 140 + r.top + 5, ATK_XY_SCREEN));
  EXPECT_EQ(hit.p, row1.p);

  // A press scrolls the row into view and clicks it, as the user would.
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(row4.p)), 1);
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(row4.p), 0));
  EXPECT_TRUE(XHarness::PumpUntil([list] { return list->GetSelection().GetValueOr(99) == 4u; }));
  EXPECT_EQ(m_listChanges, 1);
  EXPECT_TRUE(HasState(row4.p, ATK_STATE_SHOWING));
  EXPECT_TRUE(HasState(row4.p, ATK_STATE_SELECTED));

  // Focus asked for a row goes to the row's window, with the list scrolled to show it; the focused
  // list's current row is focused as well.
  gtk_widget_grab_focus(m_pView);
  // Without a window manager the host never becomes the key window.
  m_pCanvas->m_bActivateOnClick = false;
  int focusGained = 0;
  g_signal_connect(row1.p, "state-change::focused",
                   G_CALLBACK(+[](AtkObject*, gchar*, gboolean on, int* n) { *n += on ? 1 : 0; }), &focusGained);
  EXPECT_TRUE(atk_component_grab_focus(ATK_COMPONENT(row1.p)));
  EXPECT_EQ(m_pFrame->GetFocusedWindow(), static_cast<UI::Window*>(list->GetItem(1)));
  EXPECT_EQ(focusGained, 1);
  EXPECT_TRUE(HasState(row1.p, ATK_STATE_FOCUSED));
  EXPECT_TRUE(HasState(row1.p, ATK_STATE_SHOWING));
  m_pFrame->SetFocusedWindow(list);
  EXPECT_FALSE(HasState(row1.p, ATK_STATE_FOCUSED));
  EXPECT_TRUE(HasState(row4.p, ATK_STATE_FOCUSED));
}

// A row window handed to the factory on its own gets a row node that finds its list and index.
TEST_F(AccessibleListGuiTest, RowWindowNodeFindsItsList)
{
  UI::ListBox* list = MakeList(false);
  list->Select(2, false);
  auto* root = dynamic_cast<UI::Native::AccessibilityServerRootCocoa*>(m_pFrame->GetAccessibilityRoot());
  ASSERT_NE(root, nullptr);
  UI::Native::AccessibleNode* node = UI::Native::AccessibleNodeFactory::Create(list->GetItem(1), nullptr, root);
  AtkRef row(node->GetAtk());
  EXPECT_EQ(atk_object_get_role(row.p), ATK_ROLE_LIST_ITEM);
  EXPECT_EQ(Name(row.p), "Row 1");
  EXPECT_FALSE(HasState(row.p, ATK_STATE_SELECTED));
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(row.p), 0));
  EXPECT_TRUE(XHarness::PumpUntil([list] { return list->GetSelection().GetValueOr(99) == 1u; }));
  EXPECT_TRUE(HasState(row.p, ATK_STATE_SELECTED));
  EXPECT_EQ(m_listChanges, 1);
  node->Detach();
}

// Selection requests in each mode: what they leave selected, whether the list's listeners hear them as a
// user's change, and the announcements.
TEST_F(AccessibleListGuiTest, SelectionFollowsTheListsMode)
{
  struct Case
  {
    bool multiple;
    std::vector<int> afterAdd;     // rows 1 then 3 added
    std::vector<int> afterRemove;  // the first selected one removed
    bool selectAll;
    std::vector<int> afterAll;
  };
  const Case cases[] = {
    {false, {3}, {}, false, {}},
    {true, {1, 3}, {3}, true, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.multiple ? "multiple" : "single");
    m_hosts.clear();
    m_pHost = MakeHost("Accessible", UI::Rect(100, 499, 100, 399));
    m_pFrame = m_pHost->GetFrame();
    m_pView = GTK_WIDGET(m_pFrame->GetNativeView());
    m_listChanges = 0;
    UI::ListBox* list = MakeList(c.multiple);
    AtkRef listAtk = ListAtk();
    EXPECT_EQ(HasState(listAtk.p, ATK_STATE_MULTISELECTABLE), c.multiple);
    int announced = 0, row3Selected = 0;
    g_signal_connect(listAtk.p, "selection-changed", G_CALLBACK(+[](AtkObject*, int* n) { ++*n; }), &announced);
    AtkRef row3 = Child(listAtk.p, 3);
    g_signal_connect(row3.p, "state-change::selected",
                     G_CALLBACK(+[](AtkObject*, gchar*, gboolean on, int* n) { *n += on ? 1 : -1; }), &row3Selected);

    EXPECT_TRUE(atk_selection_add_selection(ATK_SELECTION(listAtk.p), 1));
    EXPECT_TRUE(atk_selection_add_selection(ATK_SELECTION(listAtk.p), 3));
    EXPECT_EQ(Selected(listAtk.p), c.afterAdd);
    EXPECT_EQ(atk_selection_get_selection_count(ATK_SELECTION(listAtk.p)), static_cast<int>(c.afterAdd.size()));
    AtkRef first(atk_selection_ref_selection(ATK_SELECTION(listAtk.p), 0));
    EXPECT_EQ(atk_object_get_index_in_parent(first.p), c.afterAdd[0]);
    EXPECT_EQ(m_listChanges, 2);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(row3Selected, 1);

    EXPECT_TRUE(atk_selection_remove_selection(ATK_SELECTION(listAtk.p), 0));
    EXPECT_EQ(Selected(listAtk.p), c.afterRemove);
    EXPECT_EQ(atk_selection_select_all_selection(ATK_SELECTION(listAtk.p)), c.selectAll);
    EXPECT_EQ(Selected(listAtk.p), c.afterAll);
    EXPECT_TRUE(atk_selection_clear_selection(ATK_SELECTION(listAtk.p)));
    EXPECT_TRUE(Selected(listAtk.p).empty());
    EXPECT_EQ(row3Selected, 0);

    // A disabled or hidden list takes no request.
    list->SetEnabled(false);
    EXPECT_FALSE(atk_selection_add_selection(ATK_SELECTION(listAtk.p), 2));
    list->SetEnabled(true);
    list->Hide();
    EXPECT_FALSE(atk_selection_add_selection(ATK_SELECTION(listAtk.p), 2));
    EXPECT_TRUE(Selected(listAtk.p).empty());
  }
}

// Rows flagged by code are the selection assistive technology reads, in either mode: the rows' states,
// the count and the selected children agree, and the requests let the flagged rows go.
TEST_F(AccessibleListGuiTest, FlaggedRowsAreTheSelectionTheyAnnounce)
{
  for (bool multiple : {false, true})
  {
    SCOPED_TRACE(multiple ? "multiple" : "single");
    m_hosts.clear();
    m_pHost = MakeHost("Accessible", UI::Rect(100, 499, 100, 399));
    m_pFrame = m_pHost->GetFrame();
    m_pView = GTK_WIDGET(m_pFrame->GetNativeView());
    UI::ListBox* list = MakeList(multiple);
    list->SetItemSelectedFlag(1, true);
    list->SetItemSelectedFlag(3, true);
    AtkRef listAtk = ListAtk();
    std::vector<int> stated;
    for (int i = 0; i < atk_object_get_n_accessible_children(listAtk.p); ++i)
    {
      if (HasState(Child(listAtk.p, i).p, ATK_STATE_SELECTED))
        stated.push_back(i);
    }
    EXPECT_EQ(stated, (std::vector<int>{1, 3}));
    EXPECT_EQ(Selected(listAtk.p), stated);
    EXPECT_EQ(atk_selection_get_selection_count(ATK_SELECTION(listAtk.p)), 2);
    AtkRef second(atk_selection_ref_selection(ATK_SELECTION(listAtk.p), 1));
    EXPECT_EQ(atk_object_get_index_in_parent(second.p), 3);

    EXPECT_TRUE(atk_selection_remove_selection(ATK_SELECTION(listAtk.p), 1));
    EXPECT_EQ(Selected(listAtk.p), (std::vector<int>{1}));
    EXPECT_TRUE(atk_selection_clear_selection(ATK_SELECTION(listAtk.p)));
    EXPECT_TRUE(Selected(listAtk.p).empty());
    EXPECT_EQ(atk_selection_get_selection_count(ATK_SELECTION(listAtk.p)), 0);
  }
}

// A listener that deletes the list while a selection request runs: the request ends on a defunct node.
TEST_F(AccessibleListGuiTest, SelectionListenerThatDeletesTheList)
{
  UI::ListBox* list = MakeList(false);
  list->m_selectionChanged.Connect([list](const checked_value<unsigned int>&) { delete list; });
  AtkRef listAtk = ListAtk();
  AtkRef row = Child(listAtk.p, 2);
  EXPECT_TRUE(atk_selection_add_selection(ATK_SELECTION(listAtk.p), 2));
  EXPECT_TRUE(HasState(listAtk.p, ATK_STATE_DEFUNCT));
  EXPECT_TRUE(HasState(row.p, ATK_STATE_DEFUNCT));
  EXPECT_EQ(Name(row.p), "");
  EXPECT_EQ(atk_selection_get_selection_count(ATK_SELECTION(listAtk.p)), 0);
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(row.p), 0));
  Turn();
}

TEST_F(AccessibleListGuiTest, ComboBoxValueNameAndPress)
{
  UI::ComboBox* combo = MakeCombo("");
  AtkRef comboAtk = ComboAtk();
  EXPECT_EQ(atk_object_get_role(comboAtk.p), ATK_ROLE_COMBO_BOX);
  // Without a label or a prompt, the box is named by the item it shows, and by nothing while it shows none.
  EXPECT_EQ(Name(comboAtk.p), "");
  EXPECT_EQ(atk_object_get_n_accessible_children(comboAtk.p), 0);
  gchar* text = atk_text_get_text(ATK_TEXT(comboAtk.p), 0, -1);
  EXPECT_STREQ(text, "No selection");
  g_free(text);

  // A choice made as a user's is announced; a selection set from code is not.
  int values = 0, inserts = 0;
  g_signal_connect(comboAtk.p, "notify::accessible-value", G_CALLBACK(+[](GObject*, GParamSpec*, int* n) { ++*n; }), &values);
  g_signal_connect(comboAtk.p, "text-insert", G_CALLBACK(+[](AtkObject*, gint, gint, gchar*, int* n) { ++*n; }), &inserts);
  combo->SetSelection(checked_value<unsigned int>(1));
  EXPECT_EQ(values, 0);
  atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(comboAtk.p), "hre");
  EXPECT_EQ(combo->GetSelection().GetValueOr(99), 2u);
  EXPECT_EQ(values, 1);
  EXPECT_EQ(inserts, 1);
  text = atk_text_get_text(ATK_TEXT(comboAtk.p), 0, -1);
  EXPECT_STREQ(text, "Three");
  g_free(text);
  EXPECT_EQ(Name(comboAtk.p), "Three");

  // Both actions open the list, later; a box without items is not enabled and takes no press.
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(comboAtk.p)), 2);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(comboAtk.p), 1), "showmenu");
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(comboAtk.p), 1));
  EXPECT_FALSE(combo->IsPopupOpen());
  EXPECT_TRUE(XHarness::PumpUntil([combo] { return combo->IsPopupOpen(); }));
  combo->GetPopup()->Close();
  combo->ClearItems();
  EXPECT_FALSE(HasState(comboAtk.p, ATK_STATE_ENABLED));
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(comboAtk.p), 0));
}

TEST_F(AccessibleListGuiTest, ComboBoxNamedByItsLabel)
{
  MakeCombo("Report kind");
  AtkRef comboAtk = ComboAtk();
  EXPECT_EQ(Name(comboAtk.p), "Report kind");
}

// The open list is a menu in its own window; its rows choose; a row held after the list closed or after
// the box went answers safely.
TEST_F(AccessibleListGuiTest, PopupRowsChooseAndDieWithTheirPopup)
{
  UI::ComboBox* combo = MakeCombo("");
  combo->SetSelection(checked_value<unsigned int>(1));
  std::vector<unsigned> chosen;
  combo->m_userSelected.Connect([&chosen](unsigned int i) { chosen.push_back(i); });
  combo->AccessibilityPress();
  ASSERT_TRUE(combo->IsPopupOpen());
  AtkObject* popupView = PopupView(combo);
  ASSERT_NE(popupView, nullptr);
  ASSERT_EQ(atk_object_get_n_accessible_children(popupView), 1);
  AtkRef menu = Child(popupView, 0);
  EXPECT_EQ(atk_object_get_role(menu.p), ATK_ROLE_MENU);
  EXPECT_EQ(Children(menu.p), (std::vector<std::string>{"menu item:One", "menu item:Two", "menu item:Three"}));
  AtkAttributeSet* attributes = atk_object_get_attributes(menu.p);
  const gchar* description = nullptr;
  for (GSList* a = attributes; a; a = a->next)
  {
    auto* attribute = static_cast<AtkAttribute*>(a->data);
    if (std::string(attribute->name) == "roledescription")
      description = attribute->value;
  }
  EXPECT_STREQ(description, "popup menu");
  atk_attribute_set_free(attributes);
  AtkRef two = Child(menu.p, 1);
  AtkRef three = Child(menu.p, 2);
  EXPECT_TRUE(HasState(two.p, ATK_STATE_SELECTED));
  EXPECT_FALSE(HasState(three.p, ATK_STATE_SELECTED));
  ASSERT_EQ(atk_selection_get_selection_count(ATK_SELECTION(menu.p)), 1);
  AtkRef selected(atk_selection_ref_selection(ATK_SELECTION(menu.p), 0));
  EXPECT_EQ(selected.p, two.p);

  // The row's extents are its band of the list; a hit there answers the row.
  const std::vector<int> extents = Extents(three.p);
  EXPECT_EQ(extents[3], combo->GetHeight());
  AtkRef hit(atk_component_ref_accessible_at_point(ATK_COMPONENT(popupView), extents[0] + 2, extents[1] + 2, ATK_XY_SCREEN));
  EXPECT_EQ(hit.p, three.p);

  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(three.p), 0));
  EXPECT_TRUE(XHarness::PumpUntil([&chosen] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<unsigned>{2});
  EXPECT_FALSE(combo->IsPopupOpen());

  // A row of the closed list chooses nothing; once the box is gone, every row is defunct.
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(two.p), 0));
  delete combo;
  Turn();
  for (AtkObject* gone : {menu.p, two.p, three.p})
  {
    EXPECT_TRUE(HasState(gone, ATK_STATE_DEFUNCT));
    EXPECT_EQ(Name(gone), "");
    EXPECT_EQ(Extents(gone), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(atk_object_get_n_accessible_children(gone), 0);
  }
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(two.p), 0));
  EXPECT_EQ(atk_selection_get_selection_count(ATK_SELECTION(menu.p)), 0);
}

} // namespace hc::test
