#include "CrashReporter/App/ButtonKeys.h"

#include "UI/Controls/SimplePushButton.h"
#include "UI/Frame.h"
#include "UI/Keyboard.h"

namespace UI {

bool PressFocusedButton(Frame* frame, std::initializer_list<SimplePushButton*> buttons, unsigned int key, bool repeat)
{
  if ((key != Keyboard::kKeyReturn && key != Keyboard::kKeySpace) || !frame)
    return false;
  Window* focused = frame->GetFocusedWindow();
  for (SimplePushButton* button : buttons)
  {
    // No modifier goes with it: Shift would make the press a right click.
    if (button && button == focused && button->IsVisible() && button->IsEnabled())
      return button->OnKeyPress(Keyboard::kKeyEnter, 0, repeat);
  }
  return false;
}

} // namespace UI
