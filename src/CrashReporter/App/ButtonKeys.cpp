#include "CrashReporter/App/ButtonKeys.h"

#include "UI/Controls/SimplePushButton.h"
#include "UI/Frame.h"

namespace UI {
namespace {

const unsigned int kReturnKey = 13;
const unsigned int kSpaceKey = 32;
const unsigned int kActivateKey = 4096;

} // namespace

bool PressFocusedButton(Frame* frame, std::initializer_list<SimplePushButton*> buttons, unsigned int key, bool repeat)
{
  if ((key != kReturnKey && key != kSpaceKey) || !frame)
    return false;
  Window* focused = frame->GetFocusedWindow();
  for (SimplePushButton* button : buttons)
  {
    // No modifier goes with it: Shift would make the press a right click.
    if (button && button == focused && button->IsVisible() && button->IsEnabled())
      return button->OnKeyPress(kActivateKey, 0, repeat);
  }
  return false;
}

} // namespace UI
