#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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
  if (m_pDisplay)
    return std::string();
  m_pDisplay = XOpenDisplay(nullptr);
  if (!m_pDisplay)
    return "cannot open the display";
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(m_pDisplay, &event, &error, &major, &minor))
  {
    XCloseDisplay(m_pDisplay);
    m_pDisplay = nullptr;
    return "the display has no XTest";
  }
  return std::string();
}

void XTestInput::Sync()
{
  XSync(m_pDisplay, False);
}

std::string XTestInput::Click(int x, int y, int button, int count)
{
  if (button < 1 || button > 5 || count < 1 || count > 3)
    return "bad button or count";
  std::string error = Open();
  if (!error.empty())
    return error;
  XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
  for (int i = 0; i < count; ++i)
  {
    XTestFakeButtonEvent(m_pDisplay, button, True, CurrentTime);
    XTestFakeButtonEvent(m_pDisplay, button, False, CurrentTime);
  }
  Sync();
  return std::string();
}

std::string XTestInput::Mouse(const std::string& action, int x, int y, int button)
{
  if (action != "move" && action != "down" && action != "up")
    return "bad action";
  if (action != "move" && (button < 1 || button > 5))
    return "bad button";
  std::string error = Open();
  if (!error.empty())
    return error;
  XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
  if (action != "move")
    XTestFakeButtonEvent(m_pDisplay, button, action == "down", CurrentTime);
  Sync();
  return std::string();
}

std::string XTestInput::Key(const std::string& keys, const std::string& action)
{
  if (action != "tap" && action != "down" && action != "up")
    return "bad action";
  std::string error = Open();
  if (!error.empty())
    return error;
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
  if (action != "up")
    for (KeyCode code : codes)
      XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
  if (action != "down")
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
      XTestFakeKeyEvent(m_pDisplay, *code, False, CurrentTime);
  Sync();
  return std::string();
}

std::string XTestInput::TypeText(const std::string& text)
{
  std::string error = Open();
  if (!error.empty())
    return error;
  const KeyCode shift = XKeysymToKeycode(m_pDisplay, XK_Shift_L);
  for (unsigned char c : text)
  {
    // Latin-1 keysyms equal their characters; a line feed is Return.
    const KeySym sym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : static_cast<KeySym>(c);
    if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\t'))
      return "only printable ASCII can be typed";
    const KeyCode code = XKeysymToKeycode(m_pDisplay, sym);
    if (code == 0)
      return "no key types this character";
    const bool shifted = XkbKeycodeToKeysym(m_pDisplay, code, 0, 0) != sym;
    if (shifted)
      XTestFakeKeyEvent(m_pDisplay, shift, True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, code, False, CurrentTime);
    if (shifted)
      XTestFakeKeyEvent(m_pDisplay, shift, False, CurrentTime);
  }
  Sync();
  return std::string();
}

} // namespace TestAutomation
