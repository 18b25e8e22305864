#pragma once

#include <vector>

namespace UI {
namespace Native {

// What an alert shows and what its answer means, apart from the toolkit, so that the rules can be
// checked without a display. Response codes are 1000 for the first button added, 1001 and 1002 for the
// next ones; the first button is the default.
class AlertButtons
{
public:
  enum
  {
    kFirstButton = 1000,
    kSecondButton = 1001,
    kThirdButton = 1002
  };

  AlertButtons(bool twoButtons, bool yesNo, bool affirmativeFirst, bool hasCancelledFlag, bool retry);

  // The labels in the order they are added. Never empty: a plain message shows a single "OK".
  const std::vector<const char*>& GetLabels() const { return m_labels; }

  // The code that closing the box (or Escape) stands for: Cancel when there is one, else No, else OK.
  int GetCloseCode() const;

  // The caller's answer for a response code. With a cancelled flag, 1000 (Yes) answers true and clears
  // it, 1002 (No) answers false and clears it, anything else answers false and sets it. Without one the
  // answer is true exactly when the affirmative button was chosen.
  bool GetAnswer(int code, bool* cancelled) const;

private:
  std::vector<const char*> m_labels;
  bool m_bAffirmativeFirst;
};

} // namespace Native
} // namespace UI
