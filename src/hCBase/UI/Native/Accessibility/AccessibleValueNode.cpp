#include "UI/Native/Accessibility/AccessibleValueNode.h"

#include "UI/AccessibilityServerRoot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace UI::Native {

AccessibleValueNode::AccessibleValueNode(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
}

void AccessibleValueNode::AddStates(AtkStateSet* states)
{
  AccessibleNode::AddStates(states);
  if (!m_pWindow)
    return;
  const AtkStateType orientation = GetOrientation();
  if (orientation != ATK_STATE_INVALID)
    atk_state_set_add_state(states, orientation);
}

void AccessibleValueNode::PerformAction(const char* name)
{
  if (m_pWindow)
    Step(name && std::strcmp(name, "increment") == 0);
}

bool AccessibleValueNode::SetCurrentValue(double value)
{
  // No control holds a value that is not a number, nor an infinite one.
  if (!CanAct() || !std::isfinite(value))
    return false;
  // A whole number is written without a fraction, so that a slider, which takes whole positions only,
  // reads it.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  String text(buffer);
  return AccessibilityServerRoot::SetValueFromText(m_pWindow, text);
}

std::string AccessibleValueNode::FloatText(float value)
{
  char buffer[32];
  for (int digits = 6; digits <= 9; ++digits)
  {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buffer, nullptr) == value)
      break;
  }
  return buffer;
}

} // namespace UI::Native
