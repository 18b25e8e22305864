/*
 * Checks the tree of ATK elements that a frame offers for its windows, by building windows and
 * then asking as a client of the toolkit would. A test makes its controls first and reaches
 * elements from View() through Child(), because a request is what brings the tree into being.
 * Elements held in AtkRef stay usable after their window is gone, so a test can see what they
 * answer then. Adding or removing a window replaces the tree, so elements are fetched anew after
 * such a change, while hiding and showing keep the same ones. Events are counted by signal
 * handlers, and presses need the main loop to run before their effect is seen.
 */
#include "AccessibleGuiFixture.h"

#include "UI/AccessibilityServerRoot.h"
#include "UI/Controls/Box.h"
#include "UI/Controls/CheckBox.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/Hyperlink.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/RadioButton.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Controls/Tab.h"
#include "UI/Controls/Text.h"
#include "UI/Controls/WindowStack.h"
#include "UI/Native/Accessibility/AccessibilityServerRootCocoa.h"
#include "UI/Native/Accessibility/AccessibleAtkObject.h"
#include "UI/Native/Accessibility/AccessibleNode.h"
#include "UI/Native/Accessibility/AccessibleNodeFactory.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

namespace hc::test {

namespace {

// Adds a way in from the window's side: most tests find an element by its index among its parent's
// children, but a table of windows is easier to check when the element is looked up by the window
// itself.
class AccessibleTreeGuiTest : public AccessibleGuiTest
{
protected:
  // The element that stands for a window, as the frame's tree has it now.
  AtkObject* ElementOf(UI::Window* window)
  {
    // The frame hands out its root by a general type; the nodes are reachable only through the
    // native one, hence the cast.
    auto* root = dynamic_cast<UI::Native::AccessibilityServerRootCocoa*>(m_pFrame->GetAccessibilityRoot());
    for (UI::Native::AccessibleNode* node : root->GetChildren())
    {
      // Each top-level node searches its own subtree. The pointer returned is borrowed: the
      // callers release nothing, so it must be used before a change of the windows drops the tree.
      if (UI::Native::AccessibleNode* found = node->FindNodeForUIWindow(window))
        return found->GetAtk();
    }
    return nullptr;
  }
};

} // namespace

// Building the tree costs nothing until somebody reads it: making windows and moving the focus
// must leave the root unset, and one question about the view's children must create it.
TEST_F(AccessibleTreeGuiTest, NoRootUntilAssistiveTechnologyAsks)
{
  UI::Box* box = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  MakeButton(box, "Send Button", 10, 10);
  m_pFrame->SetFocusedWindow(box);
  // The member is read directly, as GetAccessibilityRoot() would give a root even though no client
  // has asked, and the check would then prove nothing.
  EXPECT_EQ(m_pFrame->m_pAccessibilityRoot, nullptr);
  atk_object_get_n_accessible_children(View());
  EXPECT_NE(dynamic_cast<UI::Native::AccessibilityServerRootCocoa*>(m_pFrame->m_pAccessibilityRoot.get()), nullptr);
}

// A GTK widget placed in the view is listed after the frame's own elements, so a client finds both
// kinds in one list.
TEST_F(AccessibleTreeGuiTest, NativeChildrenFollowTheNodes)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  MakeButton(panel, "Send Button", 10, 10);
  GtkWidget* label = gtk_label_new("native");
  gtk_fixed_put(GTK_FIXED(m_pView), label, 10, 200);
  gtk_widget_show(label);
  // One element comes from the panel with its single button and one from the GTK label, which
  // therefore has index 1.
  ASSERT_EQ(atk_object_get_n_accessible_children(View()), 2);
  AtkRef native = Child(View(), 1);
  // The child is the widget's own accessible, not a wrapper. Its index and parent must agree with
  // the view's list, or a client walking up from the label would lose its way.
  EXPECT_EQ(native.p, gtk_widget_get_accessible(label));
  EXPECT_EQ(atk_object_get_index_in_parent(native.p), 1);
  EXPECT_EQ(atk_object_get_parent(native.p), View());
}

// A box is worth an element of its own only if it groups at least two. The boxes here hold one,
// two and no elements, and the outer panel is judged by what remains after the inner ones are
// resolved.
TEST_F(AccessibleTreeGuiTest, GroupsWithFewerThanTwoElementsGiveTheirChildrenToTheirParent)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  UI::Box* single = MakeBox(panel, "Single", 0, 0, 200, 100);
  MakeButton(single, "Send Button", 10, 10);
  UI::Box* pair = MakeBox(panel, "Pair", 0, 100, 200, 100);
  MakeButton(pair, "Ignore PushButton", 10, 110);
  new UI::Edit(m_pFrame, pair, String("E-mail Edit"), String("me@example.org"));
  UI::Box* empty = MakeBox(panel, "Empty", 200, 0, 100, 100);
  (void)empty;

  // The panel gathers the lone button and the pair; the single box and the empty one are not shown.
  ASSERT_EQ(Children(View()), (std::vector<std::string>{"panel:"}));
  // The single box passes its button up, the pair stays and the empty box adds nothing, so the
  // panel has two elements and is kept itself.
  AtkRef panelAtk = Child(View(), 0);
  EXPECT_EQ(Children(panelAtk.p), (std::vector<std::string>{"push button:Send Button", "panel:"}));
  AtkRef pairAtk = Child(panelAtk.p, 1);
  EXPECT_EQ(Children(pairAtk.p), (std::vector<std::string>{"push button:Ignore PushButton", "entry:"}));
  AtkRef send = Child(panelAtk.p, 0);
  // The parent is the panel that lists the button, not the box that holds its window: the way up
  // must match the way down.
  EXPECT_EQ(atk_object_get_parent(send.p), panelAtk.p);
  EXPECT_EQ(atk_object_get_index_in_parent(send.p), 0);
  EXPECT_EQ(atk_object_get_parent(panelAtk.p), View());

  // Removing one of the pair drops the tree: the pair is no longer shown, its edit moves up.
  delete pair->GetChild(0);
  // The panel is fetched again because the earlier element belongs to the dropped tree. The pair
  // now has one element left, so it dissolves and the panel lists the button and the edit.
  AtkRef newPanel = Child(View(), 0);
  EXPECT_EQ(Children(newPanel.p), (std::vector<std::string>{"push button:Send Button", "entry:"}));
  // The Send window still exists; its old element is defunct all the same, since the new tree has
  // a new element for it.
  EXPECT_TRUE(HasState(send.p, ATK_STATE_DEFUNCT));
}

// The hidden pages keep their places, as a toolkit's stack keeps its hidden children: switching pages
// changes what is showing, not the list.
TEST_F(AccessibleTreeGuiTest, WindowStackListsEveryPageAndOnlyTheShownOneShowing)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  MakeButton(panel, "Help Button", 300, 10);
  auto* stack = new UI::WindowStack(m_pFrame, panel, String("Stack"));
  stack->SetRect(0, 0, 300, 300);
  for (int page = 0; page < 3; ++page)
  {
    UI::Box* box = MakeBox(stack, ("Page" + std::to_string(page)).c_str(), 0, 0, 300, 300);
    MakeButton(box, ("A" + std::to_string(page) + " Button").c_str(), 10, 10);
    MakeButton(box, ("B" + std::to_string(page) + " Button").c_str(), 10, 40);
    stack->AddPage(box, static_cast<unsigned>(page));
  }
  stack->ShowPage(1);
  AtkRef panelAtk = Child(View(), 0);
  // Neither the stack nor its pages appear as panels, though each page holds two buttons: the
  // buttons are listed flat under the panel, in page order.
  EXPECT_EQ(Children(panelAtk.p),
            (std::vector<std::string>{"push button:Help Button", "push button:A0 Button", "push button:B0 Button",
                                      "push button:A1 Button", "push button:B1 Button", "push button:A2 Button",
                                      "push button:B2 Button"}));
  // Index 0 is the Help button, and page p has the indices 1 + 2p and 2 + 2p. Page 1 is shown, so
  // 3 and 4 are the only page buttons that may be showing.
  for (int i = 1; i < 7; ++i)
  {
    AtkRef button = Child(panelAtk.p, i);
    EXPECT_EQ(HasState(button.p, ATK_STATE_SHOWING), i == 3 || i == 4) << i;
  }
}

// Compares node pointers, not names, so a tree rebuilt with equal content would fail: showing a
// hidden group has to keep the very same nodes.
TEST_F(AccessibleTreeGuiTest, HiddenGroupKeepsItsChildrenAcrossShowing)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  MakeButton(panel, "One Button", 10, 10);
  UI::Box* inner = MakeBox(panel, "Inner", 0, 100, 400, 100);
  MakeButton(inner, "Two Button", 10, 110);
  MakeButton(inner, "Three Button", 10, 140);
  inner->Hide();
  UI::Native::AccessibilityServerRootCocoa* root =
    dynamic_cast<UI::Native::AccessibilityServerRootCocoa*>(m_pFrame->GetAccessibilityRoot());
  ASSERT_NE(root, nullptr);
  // The tree is first built while the inner box is hidden, so finding its node here already shows
  // that hidden groups get one.
  UI::Native::AccessibleNode* innerNode = root->GetChildren()[root->GetChildren().size() - 1]->FindNodeForUIWindow(inner);
  ASSERT_NE(innerNode, nullptr);
  // A copy, so that the comparison after Show() is against the nodes as they were before it.
  const std::vector<UI::Native::AccessibleNode*> children = innerNode->GetChildren();
  EXPECT_EQ(children.size(), 2u);
  inner->Show();
  EXPECT_EQ(innerNode->GetChildren(), children);
  EXPECT_EQ(root->GetChildren()[root->GetChildren().size() - 1]->FindNodeForUIWindow(inner), innerNode);
}

// Puts one control of each common kind in a panel and reads back what ATK says of it. The indices
// used below follow the order in which the windows were made, with one extra label for the check
// box.
TEST_F(AccessibleTreeGuiTest, ControlsAnswerRoleNameStatesAndText)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  UI::PushButton* send = MakeButton(panel, "Send PushButton", 10, 10);
  send->m_toolTipText = String("Sends the report");
  auto* check = new UI::CheckBox(m_pFrame, panel, String("Remember Button"), String("Remember"));
  check->SetRect(10, 40, 100, 20);
  check->SetChecked(true);
  auto* edit = new UI::Edit(m_pFrame, panel, String("E-mail Edit Text"), String("me@example.org"));
  edit->SetRect(10, 70, 200, 20);
  auto* text = new UI::Text(m_pFrame, panel, String("Explanation Label"), String("What happened?"));
  text->SetRect(10, 100, 200, 20);
  // Broken over lines by its width: read whole, as it was written, not line by line.
  const char* const paragraph = "The crash server could not be reached.\n\nThe report stays.";
  auto* note = new UI::MultiText(m_pFrame, panel, String("Note Text"), String(paragraph), 0u);
  note->SetRect(10, 130, 90, 120);
  // Disabled before the first request: the button must then lack the enabled state but still count
  // as showing.
  send->SetEnabled(false);
  // The paragraph's two line feeds alone make three lines, the middle one empty. More than three
  // proves that the width of 90 broke it further, so the whole text expected below really is put
  // together from wrapped lines.
  ASSERT_GT(note->GetLineCount(), 3u);

  AtkRef panelAtk = Child(View(), 0);
  // The check box's label is a multi-line text of its own, before the box. A text is named by its words,
  // which a screen reader speaks.
  ASSERT_EQ(Children(panelAtk.p),
            (std::vector<std::string>{"push button:Send PushButton", "label:Remember", "check box:Remember", "entry:",
                                      "label:What happened?", std::string("label:") + paragraph}));
  AtkRef noteAtk = Child(panelAtk.p, 5);
  EXPECT_EQ(Attribute(noteAtk.p, "id"), "Note Text");
  AtkRef sendAtk = Child(panelAtk.p, 0);
  EXPECT_EQ(atk_object_get_role(sendAtk.p), ATK_ROLE_PUSH_BUTTON);
  EXPECT_STREQ(atk_object_get_description(sendAtk.p), "Sends the report");
  EXPECT_FALSE(HasState(sendAtk.p, ATK_STATE_ENABLED));
  EXPECT_TRUE(HasState(sendAtk.p, ATK_STATE_SHOWING));
  AtkRef checkAtk = Child(panelAtk.p, 2);
  EXPECT_EQ(atk_object_get_role(checkAtk.p), ATK_ROLE_CHECK_BOX);
  EXPECT_EQ(Name(checkAtk.p), "Remember");
  EXPECT_TRUE(HasState(checkAtk.p, ATK_STATE_CHECKED));
  EXPECT_TRUE(HasState(checkAtk.p, ATK_STATE_ENABLED));
  AtkRef editAtk = Child(panelAtk.p, 3);
  // The window is called "E-mail Edit Text": one closing control word is taken off and no more, so
  // "Edit" stays. The multi-line note above keeps its "Text".
  EXPECT_EQ(Attribute(editAtk.p, "id"), "E-mail Edit");
  EXPECT_TRUE(HasState(editAtk.p, ATK_STATE_EDITABLE));
  gchar* value = atk_text_get_text(ATK_TEXT(editAtk.p), 0, -1);
  EXPECT_STREQ(value, "me@example.org");
  g_free(value);
  AtkRef textAtk = Child(panelAtk.p, 4);
  EXPECT_EQ(atk_object_get_role(textAtk.p), ATK_ROLE_LABEL);
  // The node's own name comes from the window's name without "Label"; the name ATK gives is the
  // words shown, as the list above has it.
  EXPECT_EQ(UI::Native::AccessibleAtkObject::GetNode(textAtk.p)->GetName(), "Explanation");
  // "What happened?" is 4 + 1 + 8 + 1 = 14 characters, the blank and the question mark included.
  EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(textAtk.p)), 14);

  // Extents: the window's own rectangle in X root coordinates (the host's client area is at 100, 100).
  gint x = 0, y = 0, width = 0, height = 0;
  atk_component_get_extents(ATK_COMPONENT(editAtk.p), &x, &y, &width, &height, ATK_XY_SCREEN);
  // The edit is at (10, 70) in the frame, so the screen has it at 100 + 10 = 110 and 100 + 70 =
  // 170, its size unchanged.
  EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{110, 170, 200, 20}));
  // The point is 5 pixels inside the edit on both axes. Asked of the view, the answer must be the
  // edit itself and not the panel around it. The call hands over a reference, which AtkRef takes.
  AtkRef hit(atk_component_ref_accessible_at_point(ATK_COMPONENT(View()), 115, 175, ATK_XY_SCREEN));
  EXPECT_EQ(hit.p, editAtk.p);
}

// A screen reader speaks an element's name and description: the name is what the window shows (a
// control's own words, a field's prompt, nothing for a panel), the description its tooltip or nothing.
// The framework's name goes to tools alone, as the attribute "id".
TEST_F(AccessibleTreeGuiTest, ElementsAreNamedByWhatTheyShowAndTheFrameworkNameIsTheirId)
{
  UI::Box* panel = MakeBox(nullptr, "Main Panel", 0, 0, 400, 300);
  auto* send = new UI::SimplePushButton(m_pFrame, panel, String("Submit Button"), String("Send"), String(""));
  auto* copy = new UI::SimplePushButton(m_pFrame, panel, String("Copy Button"), String("Copy Crash ID"), String(""));
  copy->m_toolTipText = String("Puts the crash ID on the clipboard");
  auto* check = new UI::CheckBox(m_pFrame, panel, String("Remember Button"), String("Remember me"));
  auto* radio = new UI::RadioButton(m_pFrame, panel, String("Fast Button"), String("Fast"));
  auto* tab = new UI::Tab(m_pFrame, panel, String("General Tab"), String("General"));
  auto* prompt = new UI::Text(m_pFrame, panel, String("Email field label"), String("Email Address (optional):"));
  auto* mail = new UI::Edit(m_pFrame, panel, String("Email Edit"), String("(optional)"));
  // Ties the prompt to the field: the field is then named by the prompt's words. The code field
  // below has no such tie, and its content "42" must not be taken for a name.
  m_pFrame->SetAccessibleLabel(mail, prompt);
  auto* code = new UI::Edit(m_pFrame, panel, String("Code Edit"), String("42"));
  auto* note = new UI::MultiText(m_pFrame, panel, String("Program Crashed Explanation"), String("It crashed."), 0u);
  auto* link = new UI::Hyperlink(m_pFrame, panel, String("Update Link"), String("download version 5.2 here."),
                                 String(""), String(""));
  UI::Box* buttons = MakeBox(panel, "Buttons Box", 0, 200, 400, 100);
  MakeButton(buttons, "A Button", 10, 210);
  MakeButton(buttons, "B Button", 100, 210);

  struct Case
  {
    UI::Window* window;
    const char* name;
    const char* description;
    const char* id;
  };
  // The ids show which closing words are dropped: "Submit Button" gives "Submit" and "Email field
  // label" gives "Email field", while "General Tab", "Update Link" and "Buttons Box" stay whole.
  // Tools that look elements up by id depend on these exact forms.
  const Case cases[] = {
    {panel, "", "", "Main Panel"},
    {buttons, "", "", "Buttons Box"},
    {send, "Send", "", "Submit"},
    {copy, "Copy Crash ID", "Puts the crash ID on the clipboard", "Copy"},
    {check, "Remember me", "", "Remember"},
    {radio, "Fast", "", "Fast"},
    {tab, "General", "", "General Tab"},
    {prompt, "Email Address (optional):", "", "Email field"},
    {mail, "Email Address (optional):", "", "Email"},
    {code, "", "", "Code"},
    {note, "It crashed.", "", "Program Crashed Explanation"},
    {link, "download version 5.2 here.", "", "Update Link"},
  };
  for (const Case& c : cases)
  {
    // No window is made or removed within the loop, so the tree stands still and the borrowed
    // element stays good for the checks that follow.
    AtkObject* element = ElementOf(c.window);
    ASSERT_NE(element, nullptr) << c.id;
    EXPECT_EQ(Name(element), c.name) << c.id;
    EXPECT_EQ(Description(element), c.description) << c.id;
    EXPECT_EQ(Attribute(element, "id"), c.id);
  }
  // The view above them shows nothing of its own either.
  EXPECT_EQ(Name(View()), "");
  EXPECT_EQ(Description(View()), "");
}

// Follows one link from hidden to focused, with the same element throughout: it is listed while
// hidden, becomes showing, is opened by its action and at last reports the focus.
TEST_F(AccessibleTreeGuiTest, LinkIsNamedByItsWordsFocusedAndOpenedByItsAction)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  MakeButton(panel, "Send Button", 10, 10);
  MakeButton(panel, "Ignore Button", 100, 10);
  auto* link = new UI::Hyperlink(m_pFrame, panel, String("Update Link"), String("download version 5.2 here."),
                                 String(""), String(""));
  link->SetRect(10, 40, 150, 16);
  // Hidden before the first request, so the list has to include it from the start and not only
  // once it has been shown.
  link->Hide();
  int clicks = 0;
  link->m_clicked.Connect([&] { ++clicks; });
  AtkRef panelAtk = Child(View(), 0);
  const std::vector<std::string> listed = {"push button:Send Button", "push button:Ignore Button",
                                           "link:download version 5.2 here."};
  EXPECT_EQ(Children(panelAtk.p), listed);
  AtkRef linkAtk = Child(panelAtk.p, 2);
  EXPECT_FALSE(HasState(linkAtk.p, ATK_STATE_VISIBLE));

  link->Show();
  ASSERT_EQ(Children(panelAtk.p), listed);
  EXPECT_TRUE(HasState(linkAtk.p, ATK_STATE_SHOWING));
  EXPECT_EQ(Description(linkAtk.p), "");
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(linkAtk.p)), 1);
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(linkAtk.p), 0));
  // The action only accepts the press; the click arrives from the main loop. The check after it is
  // still needed, as the wait may end without the click.
  XHarness::PumpUntil([&] { return clicks == 1; });
  EXPECT_EQ(clicks, 1);

  int focusGained = 0;
  // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK needs. Only
  // gains are added, so a loss of focus would not hide an extra announcement.
  g_signal_connect(linkAtk.p, "state-change::focused",
                   G_CALLBACK(+[](AtkObject*, gchar*, gboolean on, int* n) { *n += on ? 1 : 0; }), &focusGained);
  // The view must have GTK's focus before the frame's focus moves to the link, so that the change
  // happens where the keyboard is.
  gtk_widget_grab_focus(m_pView);
  m_pCanvas->m_bActivateOnClick = false;
  m_pFrame->SetFocusedWindow(link);
  EXPECT_EQ(focusGained, 1);
}

// The frame's place on the screen is kept between requests: a move of the window must reach the extents.
TEST_F(AccessibleTreeGuiTest, ExtentsFollowTheWindowWhenItMoves)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  MakeButton(panel, "Send Button", 10, 10);
  MakeButton(panel, "Ignore Button", 10, 40);
  AtkRef panelAtk = Child(View(), 0);
  AtkRef send = Child(panelAtk.p, 0);
  // Asked once before the move, so that a kept place exists which could go stale. The button at
  // (10, 10) is at (110, 110) on the screen.
  EXPECT_EQ(Extents(send.p), (std::vector<int>{110, 110, 80, 20}));
  m_pHost->SetWindowRect(300, 200, 400, 300);
  // The move is reported through the event queue, so the frame's origin is awaited first. If this
  // fails, the window never moved and the extents say nothing.
  ASSERT_TRUE(XHarness::PumpUntil([this] { return m_pFrame->GetScreenOrigin() == UI::Point(300, 200); }));
  // The new origin (300, 200) plus (10, 10) gives (310, 210); the size stays 80 by 20.
  EXPECT_TRUE(XHarness::PumpUntil([&send] { return Extents(send.p) == std::vector<int>{310, 210, 80, 20}; }))
    << Extents(send.p)[0] << "," << Extents(send.p)[1];
}

// An action passes two gates: when it is asked for, the control must be enabled and shown, and
// when the press is carried out later, the window must still be there.
TEST_F(AccessibleTreeGuiTest, ActionsRunLaterAndOnlyOnLiveEnabledShownControls)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  UI::PushButton* send = MakeButton(panel, "Send Button", 10, 10);
  UI::PushButton* ignore = MakeButton(panel, "Ignore Button", 10, 40);
  int clicks = 0;
  send->m_clicked.Connect([&] { ++clicks; });
  ignore->m_clicked.Connect([&] { ++clicks; });
  AtkRef panelAtk = Child(View(), 0);
  AtkRef sendAtk = Child(panelAtk.p, 0);
  AtkRef ignoreAtk = Child(panelAtk.p, 1);
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(sendAtk.p)), 1);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(sendAtk.p), 0), "click");

  // The request answers before the click: a modal dialog opened by it must not hold the request.
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(sendAtk.p), 0));
  // Still zero directly after the request was accepted, which shows that the handler did not run
  // inside it.
  EXPECT_EQ(clicks, 0);
  XHarness::PumpUntil([&] { return clicks == 1; });
  EXPECT_EQ(clicks, 1);

  send->SetEnabled(false);
  // Refused at once, with FALSE to the client, rather than accepted and then dropped.
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(sendAtk.p), 0));
  // Only the parent is hidden; the Ignore button itself is untouched and enabled, so a refusal
  // shows that its ancestors count too.
  panel->Hide();
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(ignoreAtk.p), 0));
  panel->Show();

  // A press accepted, then the window goes before the idle: nothing reaches it.
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(ignoreAtk.p), 0));
  // Deleted between the accepted request and its execution: the queued press must not keep a bare
  // pointer that it would then follow.
  delete ignore;
  Turn();
  // The one click is from the first press on Send; neither the refused requests nor the orphaned
  // press added to it.
  EXPECT_EQ(clicks, 1);
}

// The hardest moment for a press: its own handler destroys the host, and with it the button, the
// frame and the tree, while the press is still being carried out.
TEST_F(AccessibleTreeGuiTest, APressWhoseHandlerClosesTheWindowLeavesNothingBehind)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  UI::PushButton* ignore = MakeButton(panel, "Ignore Button", 10, 10);
  MakeButton(panel, "Send Button", 10, 40);
  bool closed = false;
  ignore->m_clicked.Connect([&] {
    // Clearing the hosts is what closes the window. The flag is set afterwards, so it also tells
    // that the handler got to its end.
    m_hosts.clear();
    closed = true;
  });
  AtkRef panelAtk = Child(View(), 0);
  AtkRef ignoreAtk = Child(panelAtk.p, 0);
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(ignoreAtk.p), 0));
  XHarness::PumpUntil([&] { return closed; });
  EXPECT_TRUE(closed);
  // The references taken before the press keep these two objects alive, so they can still be
  // asked, and they must answer as gone, with no children.
  EXPECT_TRUE(HasState(ignoreAtk.p, ATK_STATE_DEFUNCT));
  EXPECT_TRUE(HasState(panelAtk.p, ATK_STATE_DEFUNCT));
  EXPECT_EQ(atk_object_get_n_accessible_children(panelAtk.p), 0);
}

// A client may hold an element long after its window is gone. Each request must then get a neutral
// answer: an empty name, no parent, no children, a zero rectangle.
TEST_F(AccessibleTreeGuiTest, DetachedNodesOfGoneWindowsAnswerAsDefunct)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  MakeButton(panel, "Send Button", 10, 10);
  new UI::Edit(m_pFrame, panel, String("Mail Edit"), String("x"));
  AtkRef panelAtk = Child(View(), 0);
  AtkRef sendAtk = Child(panelAtk.p, 0);
  AtkRef editAtk = Child(panelAtk.p, 1);
  // Deleting the panel takes its button and edit with it, so the elements of a parent and of its
  // children are both covered.
  delete panel;
  Turn();
  for (AtkObject* gone : {panelAtk.p, sendAtk.p, editAtk.p})
  {
    EXPECT_TRUE(HasState(gone, ATK_STATE_DEFUNCT));
    EXPECT_EQ(Name(gone), "");
    EXPECT_EQ(atk_object_get_n_accessible_children(gone), 0);
    EXPECT_EQ(atk_object_get_parent(gone), nullptr);
    // Starting from 1 makes the zeros below meaningful: they must have been written by the call
    // and not left over.
    gint x = 1, y = 1, width = 1, height = 1;
    atk_component_get_extents(ATK_COMPONENT(gone), &x, &y, &width, &height, ATK_XY_SCREEN);
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{0, 0, 0, 0}));
  }
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(sendAtk.p), 0));
  // Setting the text of a field that is gone must do nothing, and reading it afterwards gives an
  // empty string, not null.
  atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(editAtk.p), "late");
  gchar* text = atk_text_get_text(ATK_TEXT(editAtk.p), 0, -1);
  EXPECT_STREQ(text, "");
  g_free(text);
}

// Dropping the tree tells every element that was handed out that it is gone, once: the top-level ones,
// those inside panels (a focused field among them) and a list's rows.
TEST_F(AccessibleTreeGuiTest, EveryElementHandedOutIsAnnouncedDefunctWhenTheTreeGoes)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  MakeButton(panel, "Send Button", 10, 10);
  UI::Box* pair = MakeBox(panel, "Pair", 0, 100, 200, 100);
  MakeButton(pair, "Ignore PushButton", 10, 110);
  new UI::Edit(m_pFrame, pair, String("E-mail Edit"), String("me@example.org"));
  auto* list = new UI::ListBox(m_pFrame, panel, String("Files ListBox"));
  list->SetRect(210, 100, 150, 60);
  list->AddItem(String("Row 0"));
  list->AddItem(String("Row 1"));
  AtkRef panelAtk = Child(View(), 0);
  // The list must be in this order for the indices below to reach the pair and the list box.
  // Taking the row too makes sure that elements made for items, which have no window of their own,
  // are handed out.
  ASSERT_EQ(Children(panelAtk.p), (std::vector<std::string>{"push button:Send Button", "panel:", "list:"}));
  AtkRef sendAtk = Child(panelAtk.p, 0);
  AtkRef pairAtk = Child(panelAtk.p, 1);
  AtkRef listAtk = Child(panelAtk.p, 2);
  AtkRef ignoreAtk = Child(pairAtk.p, 0);
  AtkRef mailAtk = Child(pairAtk.p, 1);
  AtkRef rowAtk = Child(listAtk.p, 1);
  const std::vector<AtkObject*> handedOut = {panelAtk.p, sendAtk.p, pairAtk.p, listAtk.p,
                                             ignoreAtk.p, mailAtk.p, rowAtk.p};
  // Made at its full size and not changed afterwards: each handler keeps a pointer to its own
  // counter, and a vector that grew would move them.
  std::vector<int> announced(handedOut.size(), 0);
  for (size_t i = 0; i < handedOut.size(); ++i)
    g_signal_connect(handedOut[i], "state-change::defunct",
                     G_CALLBACK(+[](AtkObject*, gchar*, gboolean on, int* n) { *n += on ? 1 : 0; }), &announced[i]);

  // A new window drops the tree.
  MakeButton(nullptr, "Late Button", 300, 250);
  // Counts the elements told exactly once, so the wait ends when all seven have heard. The
  // comparison after it would show a counter left at 0 or raised to 2.
  XHarness::PumpUntil([&] { return std::count(announced.begin(), announced.end(), 1) == 7; });
  EXPECT_EQ(announced, std::vector<int>(handedOut.size(), 1));
}

// A value set by a client has to act like one typed in: the edit takes it, its entered signal
// fires and the change is announced.
TEST_F(AccessibleTreeGuiTest, EditValueIsSetAndAnnouncedAndFocusIsAnnounced)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  UI::PushButton* send = MakeButton(panel, "Send Button", 10, 10);
  auto* edit = new UI::Edit(m_pFrame, panel, String("Mail Edit"), String("old"));
  edit->SetRect(10, 40, 200, 20);
  int accepted = 0;
  edit->m_textEntered.Connect([&] { ++accepted; });
  AtkRef panelAtk = Child(View(), 0);
  AtkRef editAtk = Child(panelAtk.p, 1);
  AtkRef sendAtk = Child(panelAtk.p, 0);
  int inserts = 0, removes = 0, focusGained = 0;
  g_signal_connect(editAtk.p, "text-insert", G_CALLBACK(+[](AtkObject*, gint, gint, gchar*, int* n) { ++*n; }), &inserts);
  g_signal_connect(editAtk.p, "text-remove", G_CALLBACK(+[](AtkObject*, gint, gint, gchar*, int* n) { ++*n; }), &removes);
  g_signal_connect(sendAtk.p, "state-change::focused",
                   G_CALLBACK(+[](AtkObject*, gchar*, gboolean on, int* n) { *n += on ? 1 : 0; }), &focusGained);

  // Replacing "old" is announced as one removal and one insertion, not as a change for each
  // character.
  atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(editAtk.p), "new@example.org");
  EXPECT_EQ(edit->GetText(), String("new@example.org"));
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(inserts, 1);
  EXPECT_EQ(removes, 1);
  // This time the program sets the text, not the client; it must be announced as well, which
  // brings the insertions to 2.
  edit->SetText(String("code"));
  EXPECT_EQ(inserts, 2);

  gtk_widget_grab_focus(m_pView);
  // Without a window manager the host never becomes the key window.
  m_pCanvas->m_bActivateOnClick = false;
  m_pFrame->SetFocusedWindow(send);
  EXPECT_EQ(focusGained, 1);
  EXPECT_TRUE(HasState(sendAtk.p, ATK_STATE_FOCUSED));
  // Asked through ATK, the focus must move in the frame from the button to the edit; GTK's focus
  // is on the view all along.
  EXPECT_TRUE(atk_component_grab_focus(ATK_COMPONENT(editAtk.p)));
  EXPECT_EQ(m_pFrame->GetFocusedWindow(), edit);
}

// The view holds GTK's focus for the frame's windows. When its window becomes active, a screen reader
// must hear the control that has the frame's focus (a dialog's default, which says it is one, focused
// before any screen reader asked), not the view, an unnamed panel.
TEST_F(AccessibleTreeGuiTest, TheViewsFocusIsHeardOnTheFocusedControl)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  MakeButton(panel, "Copy Button", 10, 10);
  UI::PushButton* quit = MakeButton(panel, "Quit Button", 10, 40);
  quit->m_bDefault = true;
  m_pCanvas->m_bActivateOnClick = false;
  // Focused before the first Child() below, so no element existed to hear of it: the state has to
  // be found when the tree is built.
  m_pFrame->SetFocusedWindow(quit);
  gtk_widget_grab_focus(m_pView);
  AtkRef panelAtk = Child(View(), 0);
  AtkRef copyAtk = Child(panelAtk.p, 0);
  AtkRef quitAtk = Child(panelAtk.p, 1);
  EXPECT_TRUE(HasState(quitAtk.p, ATK_STATE_DEFAULT));
  EXPECT_FALSE(HasState(copyAtk.p, ATK_STATE_DEFAULT));

  std::vector<std::string> heard;
  // Both elements write to one list, so the order and the source of the announcements can be
  // checked together.
  auto listen = [&heard](AtkObject* object, const char* who) {
    struct Listener
    {
      std::vector<std::string>* heard;
      std::string who;
    };
    // The longer form of connecting is used because it takes a destroy function: each Listener
    // belongs to its connection and is deleted with it.
    g_signal_connect_data(object, "state-change::focused",
                          G_CALLBACK(+[](AtkObject*, gchar*, gboolean on, Listener* l) {
                            l->heard->push_back(l->who + (on ? " in" : " out"));
                          }),
                          new Listener{&heard, who},
                          +[](gpointer data, GClosure*) { delete static_cast<Listener*>(data); },
                          static_cast<GConnectFlags>(0));
  };
  listen(View(), "view");
  listen(quitAtk.p, "quit");
  // What GTK tells the view's element as the view's window becomes active, then is left.
  g_signal_emit_by_name(View(), "focus-event", TRUE);
  g_signal_emit_by_name(View(), "focus-event", FALSE);
  // Nothing from "view" may be in the list, as a screen reader would otherwise speak the unnamed
  // panel besides the button.
  EXPECT_EQ(heard, (std::vector<std::string>{"quit in", "quit out"}));
}

// Hiding an element leaves it at its place, told as no longer showing, as a toolkit's hidden widget is:
// a client that read the list before hears no change of it.
TEST_F(AccessibleTreeGuiTest, ShowingAndHidingChangeTheStatesNotTheList)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  MakeButton(panel, "Send Button", 10, 10);
  UI::PushButton* ignore = MakeButton(panel, "Ignore Button", 10, 40);
  MakeButton(panel, "Help Button", 10, 70);
  AtkRef panelAtk = Child(View(), 0);
  AtkRef ignoreAtk = Child(panelAtk.p, 1);
  int added = 0, removed = 0, showing = 0;
  g_signal_connect(panelAtk.p, "children-changed::add", G_CALLBACK(+[](AtkObject*, guint, gpointer, int* n) { ++*n; }), &added);
  g_signal_connect(panelAtk.p, "children-changed::remove", G_CALLBACK(+[](AtkObject*, guint, gpointer, int* n) { ++*n; }), &removed);
  // Adds 1 for shown and takes 1 away for hidden, so -1 after Hide() and 0 after Show() mean one
  // announcement for each.
  g_signal_connect(ignoreAtk.p, "state-change::showing",
                   G_CALLBACK(+[](AtkObject*, gchar*, gboolean on, int* n) { *n += on ? 1 : -1; }), &showing);

  const std::vector<std::string> listed = {"push button:Send Button", "push button:Ignore Button",
                                           "push button:Help Button"};
  // Its place on the screen is the host's client area (at 100, 100) and the button's rectangle.
  const auto hitAtIgnore = [this] {
    // The button is at (10, 40), so the point (115, 145) is 5 pixels inside it on both axes.
    return AtkRef(atk_component_ref_accessible_at_point(ATK_COMPONENT(View()), 115, 145, ATK_XY_SCREEN));
  };
  ASSERT_EQ(hitAtIgnore().p, ignoreAtk.p);
  ignore->Hide();
  EXPECT_EQ(showing, -1);
  EXPECT_EQ(Children(panelAtk.p), listed);
  EXPECT_FALSE(HasState(ignoreAtk.p, ATK_STATE_VISIBLE));
  // Hidden, it keeps its place in the list but must not be found under the pointer.
  EXPECT_NE(hitAtIgnore().p, ignoreAtk.p);
  ignore->Show();
  EXPECT_EQ(showing, 0);
  // Neither counter can go below zero, so a sum of 0 means that no addition and no removal was
  // announced.
  EXPECT_EQ(removed + added, 0);
  EXPECT_EQ(atk_object_get_index_in_parent(ignoreAtk.p), 1);
}

// Two separate matters on one tree: a registered factory may replace the node for a window, and
// the graph's text must stay well formed whatever a window is called.
TEST_F(AccessibleTreeGuiTest, DotGraphEscapesNamesAndRegisteredFactoriesComeFirst)
{
  UI::Box* panel = MakeBox(nullptr, "Say \"hi\\\"", 0, 0, 400, 300);
  MakeButton(panel, "A Button", 10, 10);
  MakeButton(panel, "B Button", 10, 40);
  // Registered before the first request, since the factories are asked when the nodes are made.
  UI::Native::AccessibleNodeFactory::Register(
    [](UI::Window* window, UI::Native::AccessibleNode* parent, UI::Native::AccessibilityServerRootCocoa* root)
      -> UI::Native::AccessibleNode* {
      // Null passes the window on, so the panel and the other button get their usual nodes.
      if (window->GetName() != String("B Button"))
        return nullptr;
      struct Custom : UI::Native::AccessibleNode
      {
        using AccessibleNode::AccessibleNode;
        AtkRole GetRole() override { return ATK_ROLE_IMAGE; }
      };
      return new Custom(window, parent, root);
    });
  AtkRef panelAtk = Child(View(), 0);
  AtkRef custom = Child(panelAtk.p, 1);
  EXPECT_EQ(atk_object_get_role(custom.p), ATK_ROLE_IMAGE);
  // The registration is shared beyond this test, so it is taken back here. The custom node already
  // made stays in the tree.
  UI::Native::AccessibleNodeFactory::ClearRegistered();

  auto* root = dynamic_cast<UI::Native::AccessibilityServerRootCocoa*>(m_pFrame->GetAccessibilityRoot());
  const std::string dot = root->GetDotGraph();
  // Searching backwards from position 0 can only match at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(dot.rfind("digraph accessibility {\n", 0), 0u);
  // The window's name is Say "hi\" with a backslash before its last quote. Both characters must be
  // escaped: with the quotes alone, that backslash would pair with the added one and the quote
  // would end the label early. The line break after the name is the two characters \n, not a real
  // one.
  EXPECT_NE(dot.find("label=\"Say \\\"hi\\\\\\\"\\n"), std::string::npos) << dot;
  EXPECT_EQ(dot.back(), '}');
}

} // namespace hc::test
