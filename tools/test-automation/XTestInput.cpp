/*
 * Plays mouse and keyboard input into the X display through the XTest extension. An action opens
 * the display on first use, queues fake events and ends in Sync; errors come back as text, empty
 * on success. Mouse and Key also keep a list of what is still pressed in the caller's Held, which
 * Release later lets go of. Click and TypeText need no such list, as they release what they press.
 */
#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

namespace TestAutomation {

namespace {

KeySym ModifierSym(const std::string& name)
{
  if (name == "ctrl" || name == "control")
    return XK_Control_L;
  if (name == "shift")
    return XK_Shift_L;
  if (name == "alt")
    return XK_Alt_L;
  if (name == "super")
    return XK_Super_L;
  return NoSymbol;
}

std::vector<std::string> SplitKeys(const std::string& keys)
{
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= keys.size())
  {
    // The search starts one past the part's first character, so a plus can itself be a part:
    // "ctrl++" splits at 4 into "ctrl" and "+".
    size_t plus = keys.find('+', start + 1);
    if (plus == std::string::npos)
      plus = keys.size();
    parts.push_back(keys.substr(start, plus - start));
    start = plus + 1;
  }
  return parts;
}

} // namespace

XTestInput::~XTestInput()
{
  if (m_pDisplay)
    XCloseDisplay(m_pDisplay);
}

std::string XTestInput::Open()
{
  // After a failed attempt the pointer is null again, so the next action tries anew.
  if (m_pDisplay)
    return std::string();
  m_pDisplay = XOpenDisplay(nullptr);
  if (!m_pDisplay)
    return "cannot open the display";
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(m_pDisplay, &event, &error, &major, &minor))
  {
    // Closed again so that a set m_pDisplay means a display with XTest.
    XCloseDisplay(m_pDisplay);
    m_pDisplay = nullptr;
    return "the display has no XTest";
  }
  return std::string();
}

void XTestInput::Sync()
{
  // Xlib buffers requests; XSync sends them and waits until the server has handled them. False
  // keeps received events queued.
  XSync(m_pDisplay, False);
}

// Points are on the screen the display's name gives, the application's, wherever the pointer was: on a
// display of several screens the pointer may be on another, and the server does not move it to another
// screen for a fake motion, so it is taken there first.
void XTestInput::MoveTo(int x, int y)
{
  Window root = None;
  Window child = None;
  int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
  unsigned int mask = 0;
  // XQueryPointer returns False when the pointer is on another screen than the given window.
  if (!XQueryPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &child, &rootX, &rootY, &windowX, &windowY,
                     &mask))
    XWarpPointer(m_pDisplay, None, DefaultRootWindow(m_pDisplay), 0, 0, 0, 0, x, y);
  XTestFakeMotionEvent(m_pDisplay, DefaultScreen(m_pDisplay), x, y, CurrentTime);
}

std::string XTestInput::Click(int x, int y, int button, int count)
{
  if (button < 1 || button > 5 || count < 1 || count > 3)
    return "bad button or count";
  std::string error = Open();
  if (!error.empty())
    return error;
  MoveTo(x, y);
  for (int i = 0; i < count; ++i)
  {
    XTestFakeButtonEvent(m_pDisplay, button, True, CurrentTime);
    XTestFakeButtonEvent(m_pDisplay, button, False, CurrentTime);
  }
  Sync();
  return std::string();
}

std::string XTestInput::Mouse(const std::string& action, int x, int y, int button, Held& held)
{
  if (action != "move" && action != "down" && action != "up")
    return "bad action";
  if (action != "move" && (button < 1 || button > 5))
    return "bad button";
  std::string error = Open();
  if (!error.empty())
    return error;
  MoveTo(x, y);
  if (action != "move")
    XTestFakeButtonEvent(m_pDisplay, button, action == "down", CurrentTime);
  Sync();
  // A move names a button too (button 1 when not told): it neither presses nor lets go of one.
  if (action == "move")
    return std::string();
  // Removed before it is added, so pressing button 1 twice leaves one entry and letting go leaves
  // none.
  held.m_buttons.erase(std::remove(held.m_buttons.begin(), held.m_buttons.end(), button), held.m_buttons.end());
  if (action == "down")
    held.m_buttons.push_back(button);
  return std::string();
}

std::string XTestInput::Key(const std::string& keys, const std::string& action, Held& held)
{
  if (action != "tap" && action != "down" && action != "up")
    return "bad action";
  std::string error = Open();
  if (!error.empty())
    return error;
  // All names are resolved before the first event is sent: an unknown key in the middle leaves
  // nothing pressed.
  std::vector<KeyCode> codes;
  for (const std::string& part : SplitKeys(keys))
  {
    KeySym sym = ModifierSym(part);
    if (sym == NoSymbol)
      sym = XStringToKeysym(part.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_pDisplay, sym);
    if (code == 0)
      return "unknown key: " + part;
    codes.push_back(code);
  }
  // A tap runs both loops: "ctrl+shift+t" presses ctrl, shift, t and lets go of t, shift, ctrl, so
  // the modifiers enclose the key.
  if (action != "up")
    for (KeyCode code : codes)
      XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
  if (action != "down")
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
      XTestFakeKeyEvent(m_pDisplay, *code, False, CurrentTime);
  Sync();
  // A tap also takes its keys off the list, as it has released them even if an earlier down held
  // them.
  for (KeyCode code : codes)
  {
    held.m_keys.erase(std::remove(held.m_keys.begin(), held.m_keys.end(), code), held.m_keys.end());
    if (action == "down")
      held.m_keys.push_back(code);
  }
  return std::string();
}

std::string XTestInput::TypeText(const std::string& text)
{
  std::string error = Open();
  if (!error.empty())
    return error;
  const KeyCode shift = XKeysymToKeycode(m_pDisplay, XK_Shift_L);
  struct Stroke
  {
    KeyCode m_code;
    bool m_bShifted;
  };
  std::vector<Stroke> strokes;
  strokes.reserve(text.size());
  for (unsigned char c : text)
  {
    // Every byte of a multi-byte UTF-8 character is 0x80 or more, so such text is refused before a
    // key is pressed.
    if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
      return "only printable ASCII can be typed";
    // Latin-1 keysyms equal their characters; a line feed is Return.
    const KeySym sym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : static_cast<KeySym>(c);
    const KeyCode code = XKeysymToKeycode(m_pDisplay, sym);
    if (code == 0)
      return "no key types this character";
    // The key's plain level decides on shift: where "a" and "A" share a key whose level 0 is "a",
    // only "A" is typed shifted.
    strokes.push_back(Stroke{ code, XkbKeycodeToKeysym(m_pDisplay, code, 0, 0) != sym });
  }
  for (const Stroke& stroke : strokes)
  {
    if (stroke.m_bShifted)
      XTestFakeKeyEvent(m_pDisplay, shift, True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, stroke.m_code, True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, stroke.m_code, False, CurrentTime);
    if (stroke.m_bShifted)
      XTestFakeKeyEvent(m_pDisplay, shift, False, CurrentTime);
  }
  Sync();
  return std::string();
}

void XTestInput::Release(Held& held)
{
  if (m_pDisplay && (!held.m_keys.empty() || !held.m_buttons.empty()))
  {
    // The key pressed last is let go first, as in Key.
    for (auto code = held.m_keys.rbegin(); code != held.m_keys.rend(); ++code)
      XTestFakeKeyEvent(m_pDisplay, *code, False, CurrentTime);
    for (int button : held.m_buttons)
      XTestFakeButtonEvent(m_pDisplay, static_cast<unsigned int>(button), False, CurrentTime);
    Sync();
  }
  // Emptied even when no event was sent, so a second call finds nothing to release.
  held.m_keys.clear();
  held.m_buttons.clear();
}

} // namespace TestAutomation
