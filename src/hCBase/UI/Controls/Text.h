#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"

namespace UI {

// A single line of text.
class Text : public Window
{
public:
  Text(Frame* frame, Window* parent, const String& name, const String& text,
       checked_value<unsigned int> fontIndex = checked_value<unsigned int>(), int layoutMode = 0,
       checked_value<unsigned int> color = checked_value<unsigned int>(),
       checked_value<unsigned int> secondColor = checked_value<unsigned int>(),
       checked_value<String> paletteColorKey = checked_value<String>(), bool flag = true);

  // Nothing happens when the text equals the current one.
  virtual void SetText(const String& text);
  const String& GetText() const { return m_text; }

protected:
  String m_text;
};

} // namespace UI
