#pragma once

#include "UI/Controls/ToolTip.h"

namespace UI {

// The default tooltip: a window without a parent.
class SimpleToolTip : public ToolTip
{
public:
  explicit SimpleToolTip(Frame* frame)
    : ToolTip(frame, nullptr, "ToolTip")
  {
  }
};

} // namespace UI
