/*
 * Chooses and builds the node class for a window, then attaches the ATK object that owns the node.
 * Create asks the registered factories in order and falls back on BuiltIn, which tests the
 * window's type row by row. Sentences cut across types: the frame lists the windows that read as
 * one text, the first of them gets the sentence node, and IsLaterPieceOfSentence lets a container
 * leave the others out of its children. The list of registered factories is shared by the whole
 * process.
 */
#include "UI/Native/Accessibility/AccessibleNodeFactory.h"

#include "UI/Controls/Button.h"
#include "UI/Controls/CheckBox.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/ComboBoxPopup.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/FileExplorerView.h"
#include "UI/Controls/Hyperlink.h"
#include "UI/Controls/Knob.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/ListBoxItem.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/RadioButton.h"
#include "UI/Controls/SimpleSliderGroup.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Tab.h"
#include "UI/Controls/Text.h"
#include "UI/Controls/WindowStack.h"
#include "UI/Frame.h"
#include "UI/Native/Accessibility/AccessibleAtkObject.h"
#include "UI/Native/Accessibility/AccessibleButton.h"
#include "UI/Native/Accessibility/AccessibleCheckBox.h"
#include "UI/Native/Accessibility/AccessibleComboBox.h"
#include "UI/Native/Accessibility/AccessibleComboBoxPopup.h"
#include "UI/Native/Accessibility/AccessibleEdit.h"
#include "UI/Native/Accessibility/AccessibleFileExplorer.h"
#include "UI/Native/Accessibility/AccessibleGroup.h"
#include "UI/Native/Accessibility/AccessibleHyperlink.h"
#include "UI/Native/Accessibility/AccessibleKnob.h"
#include "UI/Native/Accessibility/AccessibleListBox.h"
#include "UI/Native/Accessibility/AccessibleListBoxItem.h"
#include "UI/Native/Accessibility/AccessibleRadioButton.h"
#include "UI/Native/Accessibility/AccessibleSentence.h"
#include "UI/Native/Accessibility/AccessibleSliderGroup.h"
#include "UI/Native/Accessibility/AccessibleStaticText.h"
#include "UI/Native/Accessibility/AccessibleTab.h"
#include "UI/Native/Accessibility/AccessibleToggleButton.h"
#include "UI/Native/Accessibility/AccessibleWindowStack.h"

#include <vector>

namespace UI::Native {

namespace {

std::vector<AccessibleNodeFactory::Custom>& Registered()
{
  // A local static is made at first use, so a library may register its factory from its own static
  // initialisers without depending on their order.
  static std::vector<AccessibleNodeFactory::Custom> factories;
  return factories;
}

bool IsFirstPieceOfSentence(Window* window)
{
  Frame* frame = window->GetFrame();
  const std::vector<Window*> pieces = frame ? frame->GetAccessibleSentence(window) : std::vector<Window*>();
  // A window in no sentence, or in no frame, gives an empty list, and front must not be called on
  // that.
  return !pieces.empty() && pieces.front() == window;
}

AccessibleNode* BuiltIn(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
{
  // Comes before the type rows: the window that starts a sentence is itself some ordinary control,
  // such as a text, and would otherwise be taken by its own row. Later pieces fail this test and
  // get the node of their type, which is how a link inside a sentence becomes a hyperlink node.
  if (IsFirstPieceOfSentence(window))
    return new AccessibleSentence(window, parent, root);
  // Check boxes and radio buttons are buttons: they come before the button rows.
  if (dynamic_cast<Edit*>(window))
    return new AccessibleEdit(window, parent, root);
  // A dynamic_cast also succeeds for derived classes, so the first matching row wins. A new row
  // for a derived control must stand above the row of its base.
  if (dynamic_cast<CheckBox*>(window))
    return new AccessibleCheckBox(window, parent, root);
  if (dynamic_cast<RadioButton*>(window))
    return new AccessibleRadioButton(window, parent, root);
  if (auto* button = dynamic_cast<Button*>(window))
  {
    // Toggle is the one button type with a node class of its own; every other value of m_type
    // shares the plain button.
    if (button->m_type == Button::Toggle)
      return new AccessibleToggleButton(window, parent, root);
    return new AccessibleButton(window, parent, root);
  }
  if (dynamic_cast<Knob*>(window))
    return new AccessibleKnob(window, parent, root);
  if (dynamic_cast<SimpleSliderGroup*>(window))
    return new AccessibleSliderGroup(window, parent, root);
  if (dynamic_cast<Slider*>(window))
    return new AccessibleSlider(window, parent, root);
  if (dynamic_cast<ListBox*>(window))
    return new AccessibleListBox(window, parent, root);
  // Picks the constructor that takes a row window, not the one for a list and an index.
  if (dynamic_cast<ListBoxItem*>(window))
    return new AccessibleListBoxItem(window, parent, root);
  if (dynamic_cast<FileExplorerView*>(window))
    return new AccessibleFileExplorer(window, parent, root);
  if (dynamic_cast<ComboBox*>(window))
    return new AccessibleComboBox(window, parent, root);
  if (dynamic_cast<ComboBoxPopup*>(window))
    return new AccessibleComboBoxPopup(window, parent, root);
  if (dynamic_cast<Text*>(window) || dynamic_cast<MultiText*>(window))
    return new AccessibleStaticText(window, parent, root);
  if (dynamic_cast<Hyperlink*>(window))
    return new AccessibleHyperlink(window, parent, root);
  if (dynamic_cast<WindowStack*>(window))
    return new AccessibleWindowStack(window, parent, root);
  if (dynamic_cast<Tab*>(window))
    return new AccessibleTab(window, parent, root);
  // Whatever no row recognises is treated as a group, so BuiltIn never returns null.
  return new AccessibleGroup(window, parent, root);
}

} // namespace

AccessibleNode* AccessibleNodeFactory::Create(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
{
  if (!window)
    return nullptr;
  AccessibleNode* node = nullptr;
  for (const Custom& factory : Registered())
  {
    // Null from a factory means it passes on this window, and the next one is asked. A factory
    // must not register or clear factories while it runs, as that could invalidate this loop over
    // the shared vector.
    if ((node = factory(window, parent, root)) != nullptr)
      break;
  }
  if (!node)
    node = BuiltIn(window, parent, root);
  // Done here for custom and built-in nodes alike, so a factory returns a bare node and must not
  // attach one itself. The caller ends up with one reference, which a container gives back through
  // AccessibleNode::ReleaseChild.
  AccessibleAtkObject::Attach(node);
  return node;
}

bool AccessibleNodeFactory::IsLaterPieceOfSentence(Window* window)
{
  Frame* frame = window ? window->GetFrame() : nullptr;
  const std::vector<Window*> pieces = frame ? frame->GetAccessibleSentence(window) : std::vector<Window*>();
  // For a sentence of windows A, B and C this is false for A and true for B and C; a window in no
  // sentence answers false.
  return !pieces.empty() && pieces.front() != window;
}

void AccessibleNodeFactory::Register(Custom factory)
{
  Registered().push_back(std::move(factory));
}

void AccessibleNodeFactory::ClearRegistered()
{
  Registered().clear();
}

} // namespace UI::Native
