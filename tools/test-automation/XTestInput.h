#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace TestAutomation {

// Real input on $DISPLAY through XTest, as a user's would arrive. Every call flushes and waits until the
// X server has taken the events, so a reply sent afterwards follows them. Errors come back as text.
class XTestInput
{
public:
  XTestInput() = default;
  ~XTestInput();
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  // button 1 left, 2 middle, 3 right, 4 and 5 the wheel; x and y on the root window.
  std::string Click(int x, int y, int button, int count);
  // action "move", "down" or "up".
  std::string Mouse(const std::string& action, int x, int y, int button);
  // keys such as "Tab", "a" or "ctrl+shift+a"; action "tap", "down" or "up".
  std::string Key(const std::string& keys, const std::string& action);
  std::string TypeText(const std::string& text);

private:
  std::string Open();
  void Sync();

  Display* m_pDisplay = nullptr;
};

} // namespace TestAutomation
