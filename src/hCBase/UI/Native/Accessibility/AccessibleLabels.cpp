/*
 * Turns the label pairs a frame keeps into ATK relations and label texts, and maps a native GTK
 * widget back to the window it serves. NewRelationSet gets the partner windows from the frame and
 * resolves them to accessible objects through ElementOf and OpenEditorOf at the time of the call.
 * FindWindowOfWidget goes the other way, by searching the frame's window tree.
 */
#include "UI/Native/Accessibility/AccessibleLabels.h"

#include "UI/Controls/Edit.h"
#include "UI/Controls/Text.h"
#include "UI/Frame.h"
#include "UI/Native/Accessibility/AccessibilityServerRootCocoa.h"
#include "UI/Native/Accessibility/AccessibleNode.h"
#include "UI/Native/InlineEditor.h"
#include "UI/Native/NativeMultilineTextBox.h"
#include "UI/Window.h"

#include <gtk/gtk.h>

#include <functional>
#include <vector>

namespace UI::Native {

namespace {

// The element that stands for a window while it is shown: its exposed node, or the text view of a text
// box, which GTK exposes itself. A hidden text labels nothing, and nothing hidden is labelled.
AtkObject* ElementOf(Window* window)
{
  Frame* frame = window->GetFrame();
  auto* root = frame ? dynamic_cast<AccessibilityServerRootCocoa*>(frame->GetAccessibilityRoot()) : nullptr;
  if (root)
  {
    for (AccessibleNode* node : std::vector<AccessibleNode*>(root->GetChildren()))
    {
      AccessibleNode* found = node->FindNodeForUIWindow(window);
      // A node that is ignored or hidden is passed over, and the search can still end at the text
      // view below.
      if (found && !found->IsIgnored() && found->IsShown())
        return found->GetAtk();
    }
  }
  auto* box = dynamic_cast<NativeMultilineTextBox*>(window);
  GtkWidget* view = box ? box->GetTextView() : nullptr;
  return view ? gtk_widget_get_accessible(view) : nullptr;
}

// The entry of the inline editor while it edits the window.
AtkObject* OpenEditorOf(Window* window)
{
  // The editing flag ties the active entry to its field: another edit field gets null even while
  // an editor is open.
  auto* edit = dynamic_cast<Edit*>(window);
  auto* entry = static_cast<GtkWidget*>(InlineEditor::GetActiveEntry());
  return edit && edit->m_bEditing && entry ? gtk_widget_get_accessible(entry) : nullptr;
}

void AddTarget(AtkRelationSet* set, AtkRelationType type, AtkObject* target)
{
  // Callers pass lookup results unchecked, so a window without an element simply adds no relation.
  if (target)
    atk_relation_set_add_relation_by_type(set, type, target);
}

Window* FindWindow(Frame* frame, const std::function<bool(Window*)>& matches)
{
  // Searches depth first with its own stack, taking the last window pushed first. If several
  // windows match, the one returned need not be the first in the frame's order.
  std::vector<Window*> pending(frame->GetWindows().begin(), frame->GetWindows().end());
  while (!pending.empty())
  {
    Window* window = pending.back();
    pending.pop_back();
    if (!window)
      continue;
    if (matches(window))
      return window;
    for (Window* child : window->m_children)
      pending.push_back(child);
  }
  return nullptr;
}

} // namespace

AtkRelationSet* AccessibleLabels::NewRelationSet(Window* window)
{
  AtkRelationSet* set = atk_relation_set_new();
  Frame* frame = window ? window->GetFrame() : nullptr;
  if (!frame)
    return set;
  if (Window* label = frame->GetAccessibleLabel(window))
    AddTarget(set, ATK_RELATION_LABELLED_BY, ElementOf(label));
  if (Window* labelled = frame->GetLabelledWindow(window))
  {
    AddTarget(set, ATK_RELATION_LABEL_FOR, ElementOf(labelled));
    // While the labelled field is being edited, the prompt labels the editor's entry as well. ATK
    // adds a second target to the existing relation of the same type, so both are kept.
    AddTarget(set, ATK_RELATION_LABEL_FOR, OpenEditorOf(labelled));
  }
  return set;
}

std::string AccessibleLabels::GetLabelText(Window* window)
{
  Frame* frame = window ? window->GetFrame() : nullptr;
  // The words come from a Text; a label window of another kind gives an empty string.
  auto* label = frame ? dynamic_cast<Text*>(frame->GetAccessibleLabel(window)) : nullptr;
  return label ? AccessibleNode::ToUTF8(label->GetText()) : std::string();
}

Window* AccessibleLabels::FindWindowOfWidget(Frame* frame, GtkWidget* widget)
{
  if (!frame || !widget)
    return nullptr;
  // The active entry is matched to its field by the editing flag, since the comparison alone does
  // not tell which window it edits. The widget is not null here, so a missing entry cannot match.
  if (widget == InlineEditor::GetActiveEntry())
  {
    return FindWindow(frame, [](Window* window) {
      auto* edit = dynamic_cast<Edit*>(window);
      return edit && edit->m_bEditing;
    });
  }
  return FindWindow(frame, [widget](Window* window) {
    auto* box = dynamic_cast<NativeMultilineTextBox*>(window);
    return box && box->GetTextView() == widget;
  });
}

} // namespace UI::Native
