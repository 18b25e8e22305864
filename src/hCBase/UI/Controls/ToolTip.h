#pragma once

#include "UI/Window.h"

namespace UI {

// The window that shows tooltip texts.
class ToolTip : public Window
{
public:
  ToolTip(Frame* frame, Window* parent, const String& name);

  // Takes the text, breaks it into lines that fit the maximum width and sizes the window.
  virtual void SetText(const String& text);
  const String& GetText() const { return m_text; }

protected:
  String m_text;
};

} // namespace UI
