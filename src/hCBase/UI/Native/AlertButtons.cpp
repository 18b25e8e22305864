/*
 * Turns an alert's flags into an ordered list of labels, then works back from a response code to a
 * meaning by the button's place in that list.
 */
#include "UI/Native/AlertButtons.h"

#include <cstring>

namespace UI {
namespace Native {

AlertButtons::AlertButtons(bool twoButtons, bool yesNo, bool affirmativeFirst, bool hasCancelledFlag, bool retry)
  : m_bAffirmativeFirst(affirmativeFirst)
{
  // This order ignores affirmativeFirst, because GetAnswer with a cancelled flag reads 1000 as Yes
  // and 1002 as No.
  if (yesNo && hasCancelledFlag)
    m_labels = { "Yes", "Cancel", "No" };
  else if (yesNo)
    m_labels = affirmativeFirst ? std::vector<const char*>{ "Yes", "No" } : std::vector<const char*>{ "No", "Yes" };
  else if (retry)
    m_labels = affirmativeFirst ? std::vector<const char*>{ "Retry", "Cancel" }
                                : std::vector<const char*>{ "Cancel", "Retry" };
  else if (twoButtons)
    m_labels = affirmativeFirst ? std::vector<const char*>{ "OK", "Cancel" } : std::vector<const char*>{ "Cancel", "OK" };
  else
    m_labels = { "OK" };
}

int AlertButtons::GetCloseCode() const
{
  // Searched by importance, not by position: "Yes, Cancel, No" gives 1001, "No, Yes" gives 1000.
  for (const char* wanted : { "Cancel", "No", "OK" })
  {
    for (size_t i = 0; i < m_labels.size(); ++i)
    {
      if (std::strcmp(m_labels[i], wanted) == 0)
        return kFirstButton + static_cast<int>(i);
    }
  }
  return kFirstButton;
}

bool AlertButtons::GetAnswer(int code, bool* cancelled) const
{
  if (cancelled)
  {
    *cancelled = !(code == kFirstButton || code == kThirdButton);
    return code == kFirstButton;
  }
  // With "No, Yes" the flag is false, so 1001 compares false with false and answers true.
  return (code == kFirstButton) == m_bAffirmativeFirst;
}

} // namespace Native
} // namespace UI
