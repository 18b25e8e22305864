#pragma once

namespace UI {

class Window;

// The rules of a label or caption that a control places beside itself, under the control's own parent
// rather than under the control.
class SideLabel
{
public:
  // Deletes the label as its control goes, unless the control's parent (or, for a top-level control,
  // its frame) is being destroyed and deletes the label anyway. A null label is left alone.
  static void DeleteWithControl(const Window& control, Window* label);
};

} // namespace UI
