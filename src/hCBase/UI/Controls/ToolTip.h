#pragma once

#include "UI/Window.h"

#include <vector>

namespace UI {

class Font;

// The window that shows tooltip texts: it keeps the text, optionally wraps it to a maximum width, splits
// it into lines and sizes itself to them, all in the canvas's default font. How it looks is the
// subclass's.
class ToolTip : public Window
{
public:
  ToolTip(Frame* frame, Window* parent);
  ~ToolTip() override;

  // Takes the text, breaks it into lines that fit the wrapping width and sizes the window; nothing when
  // the text is unchanged (a null text equals an empty one).
  virtual void SetText(const String& text);
  const String& GetText() const { return m_text; }
  // A copy of the line, or an empty text past the last line.
  String GetLine(unsigned int index) const;
  size_t GetLineCount() const { return m_lines.size(); }
  // The widest line in pixels; 0 without lines.
  int GetWidestLineWidth() const;

  // --- its own operation ---
  virtual void FitToText() = 0;

  // --- Window ---
  void Draw(DrawContext& dc) override = 0;

  String m_text;
  std::vector<String> m_lines;
  int m_nMaxWidth = 0;
  bool m_bWordWrap = false;

protected:
  // The canvas's default font; null without a canvas or font.
  Font* GetToolTipFont() const;
  int LineHeight() const;

private:
  // The byte positions where wrapping inserts line feeds, ascending.
  std::vector<size_t> FindBreaks(const std::string& text) const;
  int Measure(const std::string& bytes) const;
};

} // namespace UI
