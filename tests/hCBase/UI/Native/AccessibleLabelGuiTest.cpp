// The prompts that label fields, as assistive technology reads them: names, relations both ways, and
// what becomes of them when the tree is built again or a prompt goes.
#include "AccessibleGuiFixture.h"
#include "GLibWarningRecorder.h"

#include "UI/Controls/Box.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/Text.h"
#include "UI/Native/InlineEditor.h"
#include "UI/Native/NativeMultilineTextBox.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace hc::test {

namespace {

std::vector<AtkObject*> Targets(AtkObject* object, AtkRelationType type)
{
  std::vector<AtkObject*> targets;
  AtkRelationSet* set = atk_object_ref_relation_set(object);
  if (AtkRelation* relation = atk_relation_set_get_relation_by_type(set, type))
  {
    GPtrArray* array = atk_relation_get_target(relation);
    for (guint i = 0; i < array->len; ++i)
      targets.push_back(ATK_OBJECT(g_ptr_array_index(array, i)));
  }
  g_object_unref(set);
  return targets;
}

class AccessibleLabelGuiTest : public AccessibleGuiTest
{
protected:
  void SetUp() override
  {
    AccessibleGuiTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_pFrame->SetDrawingEnabled(true);
    m_pPanel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
    m_pPrompt = MakeText("Describe prompt text", "Please describe what happened:", 10);
    m_pMailPrompt = MakeText("Email field label", "Email Address (optional):", 100);
    m_pEdit = new UI::Edit(m_pFrame, m_pPanel, String("Email Edit"), String("(optional)"));
    m_pEdit->SetRect(10, 120, 200, 20);
    m_pFrame->SetAccessibleLabel(m_pEdit, m_pMailPrompt);
  }

  UI::Text* MakeText(const char* name, const char* words, int y)
  {
    auto* text = new UI::Text(m_pFrame, m_pPanel, String(name), String(words));
    text->SetRect(10, y, 200, 16);
    return text;
  }

  UI::Box* m_pPanel = nullptr;
  UI::Text* m_pPrompt = nullptr;
  UI::Text* m_pMailPrompt = nullptr;
  UI::Edit* m_pEdit = nullptr;
};

} // namespace

// Read from the frame on each request, the relations name the elements of the tree as it is now.
TEST_F(AccessibleLabelGuiTest, PromptsLabelTheirFieldsInEveryTreeUntilThePromptGoes)
{
  auto* box = new UI::NativeMultilineTextBox(m_pFrame, m_pPanel, String("Comments Box"));
  box->SetRect(10, 30, 200, 60);
  m_pFrame->SetAccessibleLabel(box, m_pPrompt);
  m_pPanel->Invalidate();
  gtk_widget_queue_draw(m_pView);
  ASSERT_TRUE(XHarness::PumpUntil([box] { return gtk_widget_get_parent(box->m_pScrollView) != nullptr; }));
  AtkObject* comments = gtk_widget_get_accessible(box->GetTextView());
  EXPECT_EQ(Name(comments), "Please describe what happened:");

  AtkRef panel = Child(View(), 0);
  ASSERT_EQ(Children(panel.p), (std::vector<std::string>{"label:Please describe what happened:",
                                                         "label:Email Address (optional):",
                                                         "entry:Email Address (optional):"}));
  AtkRef prompt = Child(panel.p, 0);
  AtkRef mailPrompt = Child(panel.p, 1);
  AtkRef mail = Child(panel.p, 2);
  EXPECT_EQ(Targets(comments, ATK_RELATION_LABELLED_BY), std::vector<AtkObject*>{prompt.p});
  EXPECT_EQ(Targets(prompt.p, ATK_RELATION_LABEL_FOR), std::vector<AtkObject*>{comments});
  EXPECT_EQ(Targets(mail.p, ATK_RELATION_LABELLED_BY), std::vector<AtkObject*>{mailPrompt.p});
  EXPECT_EQ(Targets(mailPrompt.p, ATK_RELATION_LABEL_FOR), std::vector<AtkObject*>{mail.p});

  // A new window drops the tree; the text view's relation names the prompt's new element.
  MakeButton(m_pPanel, "Late Button", 300, 250);
  AtkRef newPanel = Child(View(), 0);
  AtkRef newPrompt = Child(newPanel.p, 0);
  ASSERT_NE(newPrompt.p, prompt.p);
  EXPECT_EQ(Targets(comments, ATK_RELATION_LABELLED_BY), std::vector<AtkObject*>{newPrompt.p});

  delete m_pMailPrompt;
  AtkRef lastPanel = Child(View(), 0);
  // Without its prompt the field shows no words to be named by.
  ASSERT_EQ(Children(lastPanel.p).at(1), "entry:");
  AtkRef lastMail = Child(lastPanel.p, 1);
  EXPECT_TRUE(Targets(lastMail.p, ATK_RELATION_LABELLED_BY).empty());
}

// The editor's entry, which takes the focus while the field is edited, is what a screen reader hears. A
// screen reader asks it for its key binding too, which GTK looks for on the prompt that labels it: a
// prompt of ours has none, and the question is answered without a complaint.
TEST_F(AccessibleLabelGuiTest, TheInlineEditorIsNamedAndLabelledByThePromptOfItsField)
{
  AtkRef panel = Child(View(), 0);
  AtkRef mailPrompt = Child(panel.p, 1);
  struct Heard
  {
    std::string name;
    std::vector<AtkObject*> labelledBy;
    std::vector<AtkObject*> promptLabels;
    AtkObject* prompt;
    std::string keyBinding;
    std::vector<std::string> complaints;
  } heard{{}, {}, {}, mailPrompt.p, "none asked", {}};
  // Asks once the entry shows, then ends the edit: the entry destroyed, as its window going would.
  const guint source = g_timeout_add(20, +[](gpointer data) -> gboolean {
    auto* entry = static_cast<GtkWidget*>(UI::Native::InlineEditor::GetActiveEntry());
    if (!entry || !gtk_widget_get_mapped(entry))
      return G_SOURCE_CONTINUE;
    auto& heard = *static_cast<Heard*>(data);
    AtkObject* atk = gtk_widget_get_accessible(entry);
    heard.name = Name(atk);
    heard.labelledBy = Targets(atk, ATK_RELATION_LABELLED_BY);
    heard.promptLabels = Targets(heard.prompt, ATK_RELATION_LABEL_FOR);
    {
      GLibWarningRecorder warnings;
      const gchar* binding = atk_action_get_keybinding(ATK_ACTION(atk), 0);
      heard.keyBinding = binding ? binding : "";
      heard.complaints = warnings.GetMessages();
    }
    gtk_widget_destroy(entry);
    return G_SOURCE_REMOVE;
  }, &heard);
  m_pEdit->RunInlineEditor();
  if (heard.name.empty())
    g_source_remove(source);
  EXPECT_EQ(heard.name, "Email Address (optional):");
  EXPECT_EQ(heard.labelledBy, std::vector<AtkObject*>{mailPrompt.p});
  EXPECT_EQ(heard.keyBinding, "");
  EXPECT_EQ(heard.complaints, std::vector<std::string>{});
  ASSERT_EQ(heard.promptLabels.size(), 2u);
  EXPECT_EQ(heard.promptLabels[0], Child(panel.p, 2).p);
}

// The view keeps the editor's entry from one edit to the next, and the entry is named after the field
// it edits: a client keeps the name it heard until it is told of a change, so the entry tells the name
// it has as it begins to edit another field.
TEST_F(AccessibleLabelGuiTest, TheKeptEntryTellsItsNameWhenItEditsAnotherField)
{
  UI::Text* namePrompt = MakeText("Name field label", "Your name:", 150);
  auto* nameEdit = new UI::Edit(m_pFrame, m_pPanel, String("Name Edit"), String(""));
  nameEdit->SetRect(10, 170, 200, 20);
  m_pFrame->SetAccessibleLabel(nameEdit, namePrompt);
  struct Heard
  {
    GtkWidget* view;
    AtkObject* entry;
    std::vector<std::string> told;
  } heard{m_pView, nullptr, {}};
  // Ends each edit once its entry shows, as a click on the view would.
  const auto ender = +[](gpointer data) -> gboolean {
    auto* entry = static_cast<GtkWidget*>(UI::Native::InlineEditor::GetActiveEntry());
    if (!entry || !gtk_widget_get_mapped(entry))
      return G_SOURCE_CONTINUE;
    auto& heard = *static_cast<Heard*>(data);
    heard.entry = gtk_widget_get_accessible(entry);
    gtk_widget_grab_focus(heard.view);
    return G_SOURCE_REMOVE;
  };
  g_timeout_add(20, ender, &heard);
  m_pEdit->RunInlineEditor();
  ASSERT_TRUE(heard.entry);
  AtkObject* first = heard.entry;
  const gulong told = g_signal_connect(first, "property-change::accessible-name",
                                       G_CALLBACK(+[](AtkObject* atk, gpointer, gpointer data) {
                                         const gchar* name = atk_object_get_name(atk);
                                         static_cast<Heard*>(data)->told.push_back(name ? name : "");
                                       }),
                                       &heard);
  g_timeout_add(20, ender, &heard);
  nameEdit->RunInlineEditor();
  g_signal_handler_disconnect(first, told);
  EXPECT_EQ(heard.entry, first);
  EXPECT_EQ(heard.told, std::vector<std::string>{"Your name:"});
}

} // namespace hc::test
