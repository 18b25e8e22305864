#pragma once

#include "Util/String.h"

#include <boost/function.hpp>

#include <cstdint>
#include <vector>

// One item of the application's menu model. The GTK layer builds its menu bar and accelerators from
// these records; the titles may hold the placeholder "APPNAME" until the application fills in its name.
struct ApplicationMenuItem
{
  // Modifiers of a shortcut, in the framework's terms (Command is the Ctrl key on this platform).
  enum ShortcutModifier : unsigned int
  {
    kModifierCommand = 0x1,
    kModifierShift = 0x2,
    kModifierOption = 0x4,
    kModifierControl = 0x8
  };

  String m_title;
  int m_nTag = 0;
  // The shortcut's key as a key-equivalent character (UI::Keyboard::KeyCodeToMacCharacter), 0 for none.
  uint16_t m_keyEquivalent = 0;
  unsigned int m_uKeyEquivalentModifiers = 0;
  // What choosing the item does; empty for items that only hold a submenu.
  boost::function<void()> m_fnAction;
  // Runs while a modal window is active too, when every other command is refused (the application's
  // Quit: leaving is always offered).
  bool m_bWorksWhenModal = false;
  std::vector<ApplicationMenuItem> m_submenu;

  bool HasSubmenu() const { return !m_submenu.empty(); }
};
