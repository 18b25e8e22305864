#include "UI/Controls/Line.h"

namespace UI {

Line::Line(Frame* frame, Window* parent, const String& name, int layoutMode, checked_value<Rect> rect,
           checked_value<unsigned int> color, checked_value<String>)
  : Window(frame, parent, name)
{
  m_layoutMode = layoutMode;
  SetEnabled(false);
  if (color.IsValid())
    SetColor(color.GetValue());
  const Rect r = rect.IsValid() ? rect.GetValue() : Rect(0, 99, 0, 99);
  SetRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

} // namespace UI
