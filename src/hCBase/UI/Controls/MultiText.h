#pragma once

#include "UI/Window.h"

namespace UI {

// Word-wrapped text of several lines.
class MultiText : public Window
{
public:
  MultiText(Frame* frame, Window* parent, const String& name, const String& text = String(""));

  // Nothing happens when the text equals the current one.
  virtual void SetText(const String& text);
  const String& GetText() const { return m_text; }

protected:
  String m_text;
};

} // namespace UI
