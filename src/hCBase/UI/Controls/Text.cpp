#include "UI/Controls/Text.h"

namespace UI {

Text::Text(Frame* frame, Window* parent, const String& name, const String& text, checked_value<unsigned int>,
           int layoutMode, checked_value<unsigned int> color, checked_value<unsigned int>, checked_value<String>, bool)
  : Window(frame, parent, name)
  , m_text(text)
{
  m_layoutMode = layoutMode;
  if (color.IsValid())
    SetColor(color.GetValue());
}

void Text::SetText(const String& text)
{
  if (text == m_text)
    return;
  m_text = text;
  Invalidate();
}

} // namespace UI
