#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI::Native {

// A control with a value on a range that assistive technology reads and steps: a slider, a slider
// group or a knob. Stepping is the actions "increment" and "decrement"; the value is set as a text,
// the way the Value setter of every node goes.
class AccessibleValueNode : public AccessibleNode
{
public:
  AccessibleValueNode(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  unsigned GetInterfaces() const override { return kAction | kValue; }
  void AddStates(AtkStateSet* states) override;
  std::vector<const char*> GetActionNames() override { return {"increment", "decrement"}; }
  // Every action but "increment" steps down.
  void PerformAction(const char* name) override;

  // What the value interface answers; every one is 0 (or empty) for a detached node.
  virtual double GetCurrentValue() = 0;
  virtual double GetMinimumValue() = 0;
  virtual double GetMaximumValue() = 0;
  virtual double GetIncrement() = 0;
  // The value as a person reads it; empty where the control gives none.
  virtual std::string GetValueText() { return std::string(); }
  // False when the control does not take the value (refused, not a number it takes, or not live).
  virtual bool SetCurrentValue(double value);

  // The float value as a number's text shows it: the shortest form that reads back as the same float.
  static std::string FloatText(float value);

protected:
  virtual void Step(bool up) = 0;
  // ATK_STATE_HORIZONTAL or ATK_STATE_VERTICAL; ATK_STATE_INVALID for a control with no orientation.
  virtual AtkStateType GetOrientation() = 0;
};

} // namespace UI::Native
