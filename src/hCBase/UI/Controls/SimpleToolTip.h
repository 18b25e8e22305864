#pragma once

#include "UI/Controls/ToolTip.h"

namespace UI {

// The default tooltip: a light yellow box with a black outline and dark grey lines, a top-level window
// of its frame.
class SimpleToolTip : public ToolTip
{
public:
  explicit SimpleToolTip(Frame* frame);

  void FitToText() override;
  void Draw(DrawContext& dc) override;
};

// The default tooltip creator; the tooltip has no parent whatever parent it is given.
ToolTip* NewSimpleToolTip(Frame* frame, Window* parent);

} // namespace UI
