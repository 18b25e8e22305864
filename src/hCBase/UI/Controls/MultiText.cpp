#include "UI/Controls/MultiText.h"

namespace UI {

MultiText::MultiText(Frame* frame, Window* parent, const String& name, const String& text)
  : Window(frame, parent, name)
  , m_text(text)
{
}

void MultiText::SetText(const String& text)
{
  if (text == m_text)
    return;
  m_text = text;
  Invalidate();
}

} // namespace UI
