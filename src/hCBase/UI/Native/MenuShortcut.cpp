/*
 * Turns a menu command's key code and modifier mask into the GDK keyval and modifier bits that a
 * GTK accelerator takes.
 */
#include "UI/Native/MenuShortcut.h"

#include "Platform/KeyvalTable.h"
#include "UI/Keyboard.h"

#include <gdk/gdk.h>

namespace UI {
namespace Native {

namespace {

// Key codes whose characters would come back as other keys.
const int kKeyDelete = 46;
const int kKeyBackspace = 8;

} // namespace

unsigned int MenuShortcut::GetKeyval(int keyCode)
{
  if (keyCode == 0)
    return 0;
  unsigned int character = UI::Keyboard::KeyCodeToMacCharacter(static_cast<unsigned int>(keyCode));
  if (character == 0)
    return 0;
  if (keyCode == kKeyDelete)
    return GDK_KEY_Delete;
  if (keyCode == kKeyBackspace)
    return GDK_KEY_BackSpace;
  // Letters go on in lower case, 'A' (65) as 'a' (97); Shift is told by the modifiers alone.
  if (character >= 'A' && character <= 'Z')
    character += 'a' - 'A';
  return Platform::KeyvalTable::MacCharacterToKeyval(static_cast<uint16_t>(character));
}

unsigned int MenuShortcut::GetModifiers(int modifierMask)
{
  unsigned int modifiers = 0;
  if (modifierMask & 0x20)
    modifiers |= GDK_CONTROL_MASK;
  if (modifierMask & 0x08)
    modifiers |= GDK_SUPER_MASK;
  if (modifierMask & 0x40)
    modifiers |= GDK_MOD1_MASK;
  if (modifierMask & 0x10)
    modifiers |= GDK_SHIFT_MASK;
  return modifiers;
}

unsigned int MenuShortcut::GetModifiers(bool control, bool shift, bool option, bool command)
{
  // The flags are packed into the item mask so that one mapping serves both forms: control and
  // command give 0x08 | 0x20 = 0x28, which becomes GDK_SUPER_MASK | GDK_CONTROL_MASK.
  return GetModifiers((control ? 0x08 : 0) | (shift ? 0x10 : 0) | (option ? 0x40 : 0) | (command ? 0x20 : 0));
}

} // namespace Native
} // namespace UI
