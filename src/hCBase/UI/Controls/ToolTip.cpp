#include "UI/Controls/ToolTip.h"

namespace UI {

ToolTip::ToolTip(Frame* frame, Window* parent, const String& name)
  : Window(frame, parent, name)
{
}

void ToolTip::SetText(const String& text)
{
  if (text == m_text)
    return;
  m_text = text;
  Invalidate();
}

} // namespace UI
