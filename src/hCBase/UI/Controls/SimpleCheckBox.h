#pragma once

#include "UI/Controls/CheckBox.h"

namespace UI {

// The check box the framework's windows are made of: a white square, filled while checked, keeping its
// own switch parameter. It takes no keys and shows no focus ring, so only the mouse toggles it.
class SimpleCheckBox : public CheckBox
{
public:
  SimpleCheckBox(Frame* frame, Window* parent, const String& name, const String& label);
  ~SimpleCheckBox() override;

  void Draw(DrawContext& dc) override;
  // The empty rectangle: the focus indicator has nothing to surround.
  Rect GetFocusRect() override;
  void OnEnabledChanged(bool enabled) override;
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;
  bool OnKeyRelease(unsigned int key, unsigned int flags) override;
  bool OnChar(unsigned int character, unsigned int flags, bool repeat) override;
};

// The default check-box creator of the widget creator table.
CheckBox* NewSimpleCheckBox(Frame* frame, Window* parent, const String& name, const String& label);

} // namespace UI
