/*
 * Turns Return and Space into the activate key for the button or link that has the focus, by
 * calling the control's own OnKeyPress. PressFocusedButton picks the button and PressButton checks
 * that it can be pressed; a false answer leaves the key to the caller.
 */
#include "CrashReporter/App/ButtonKeys.h"

#include "UI/Controls/Hyperlink.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Frame.h"
#include "UI/Keyboard.h"

namespace UI {
namespace {

bool IsPressKey(unsigned int key)
{
  return key == Keyboard::kKeyReturn || key == Keyboard::kKeySpace;
}

} // namespace

bool PressFocusedButton(Frame* frame, std::initializer_list<SimplePushButton*> buttons, unsigned int key, bool repeat)
{
  if (!IsPressKey(key) || !frame)
    return false;
  Window* focused = frame->GetFocusedWindow();
  for (SimplePushButton* button : buttons)
  {
    if (button && button == focused)
      return PressButton(button, repeat);
  }
  return false;
}

bool PressButton(SimplePushButton* button, bool repeat)
{
  if (!button || !button->IsVisible() || !button->IsEnabled())
    return false;
  // No modifier goes with it: Shift would make the press a right click.
  return button->OnKeyPress(Keyboard::kKeyEnter, 0, repeat);
}

bool OpenFocusedLink(Frame* frame, Hyperlink* link, unsigned int key, bool repeat)
{
  if (!IsPressKey(key) || !frame || !link || frame->GetFocusedWindow() != link || !link->IsVisible())
    return false;
  // A repeat counts as handled though nothing opens, so the caller does not offer the key
  // elsewhere.
  if (repeat)
    return true;
  return link->OnKeyPress(Keyboard::kKeyEnter, 0, false);
}

} // namespace UI
