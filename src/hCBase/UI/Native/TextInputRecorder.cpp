#include "UI/Native/TextInputRecorder.h"

#include "Platform/KeyvalTable.h"
#include "TestAutomation/TestAutomation.h"
#include "UI/Frame.h"
#include "UI/Keyboard.h"
#include "UI/MouseEventType.h"

#include <gtk/gtk.h>

#include <cmath>

namespace UI::Native {

void TextInputRecorder::RecordKeyPress(const GdkEventKey& key)
{
  if (!TestAutomation::IsRunning() || key.type != GDK_KEY_PRESS || key.is_modifier)
    return;
  if (key.state & gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK)
    return;
  // The fields hand Tab on to the frame, which records it as its own key: recorded here too, one key
  // would replay as two.
  if (key.keyval == GDK_KEY_Tab || key.keyval == GDK_KEY_ISO_Left_Tab || key.keyval == GDK_KEY_KP_Tab)
    return;
  // The keyval already carries Shift and Caps Lock: "A" for a capital.
  const gunichar character = gdk_keyval_to_unicode(key.keyval);
  if (character >= 0x20 && character != 0x7F && g_unichar_isprint(character))
  {
    char text[8] = {};
    g_unichar_to_utf8(character, text);
    TestAutomation::RecordTypedText(text);
    return;
  }
  const uint16_t macCharacter = Platform::KeyvalTable::KeyvalToMacCharacter(key.keyval);
  TestAutomation::RecordTypedKey(macCharacter ? Keyboard::MacCharacterToKeyCode(macCharacter) : 0);
}

void TextInputRecorder::RecordButton(const GdkEventButton& button, Frame* frame)
{
  if (!TestAutomation::IsRunning() || !frame || button.button != 1)
    return;
  MouseEventType type;
  if (button.type == GDK_BUTTON_PRESS)
    type = kMouseLeftDown;
  else if (button.type == GDK_BUTTON_RELEASE)
    type = kMouseLeftUp;
  else
    return;
  const Point origin = frame->GetScreenOrigin();
  const Point point(static_cast<int>(std::floor(button.x_root)) - origin.x,
                    static_cast<int>(std::floor(button.y_root)) - origin.y);
  TestAutomation::RecordMouseEvent(type, point, 0, true, frame);
}

} // namespace UI::Native
