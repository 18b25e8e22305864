#pragma once

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace TestAutomation {

// Real input on $DISPLAY through XTest, as a user's would arrive. Every call flushes and waits until the
// X server has taken the events, so a reply sent afterwards follows them. Errors come back as text.
class XTestInput
{
public:
  // What one client pressed "down" and has not let go: released when the client goes.
  struct Held
  {
    std::vector<unsigned int> m_keys;
    std::vector<int> m_buttons;
  };

  XTestInput() = default;
  ~XTestInput();
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  // button 1 left, 2 middle, 3 right, 4 and 5 the wheel; x and y on the root window.
  std::string Click(int x, int y, int button, int count);
  // action "move", "down" or "up"; held follows the buttons pressed and let go.
  std::string Mouse(const std::string& action, int x, int y, int button, Held& held);
  // keys such as "Tab", "a" or "ctrl+shift+a"; action "tap", "down" or "up"; held follows the keys.
  std::string Key(const std::string& keys, const std::string& action, Held& held);
  // Every character is checked before the first key goes out: a refused text types nothing.
  std::string TypeText(const std::string& text);
  // Lets go of what is held, and forgets it.
  void Release(Held& held);

private:
  std::string Open();
  void Sync();
  void MoveTo(int x, int y);

  Display* m_pDisplay = nullptr;
};

} // namespace TestAutomation
