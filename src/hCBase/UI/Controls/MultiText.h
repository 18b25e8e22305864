#pragma once

#include "UI/Controls/LineBreaker.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <memory>
#include <vector>

namespace UI {

class Font;
class Text;

// A text of several lines: broken at line feeds and, unless it fits to its text, wrapped at word
// boundaries to its own width, each line shown by a child Text below the previous one. A tab sets the
// indent of a paragraph's wrapped lines. The lines are rebuilt whenever the text, the font, the
// spacing, the alignment or the size changes.
class MultiText : public Window
{
public:
  MultiText(Frame* frame, Window* parent, const String& name, const String& text = String(""),
            checked_value<unsigned int> fontIndex = checked_value<unsigned int>(), bool fitToText = false,
            int alignment = 0, int layoutMode = 0, checked_value<unsigned int> color = checked_value<unsigned int>(),
            bool buildLinesWhenVisible = false);
  ~MultiText() override;

  // Each setter does nothing for an unchanged value and lays the lines out again otherwise.
  void SetText(const String& text);
  const String& GetText() const { return m_text; }
  void SetFont(checked_value<unsigned int> fontIndex);
  void SetLineSpacing(int spacing);
  int GetLineSpacing() const { return m_nLineSpacing; }
  void SetAlignment(int alignment);
  int GetAlignment() const { return m_nAlignment; }
  void SetPreRendered(bool preRendered);

  // The width becomes that of one line, or of the widest line; nothing without lines.
  void FitWidthToLines(checked_value<unsigned int> lineIndex = checked_value<unsigned int>());
  // The height becomes that of count lines (all lines when absent) with their spacing.
  void FitHeightToLines(checked_value<unsigned int> lineCount = checked_value<unsigned int>());
  size_t GetLineCount() const { return m_lines.size(); }
  Text* GetLine(size_t index) const { return index < m_lines.size() ? m_lines[index].get() : nullptr; }

  void Layout();
  // The lines of text and their x offsets, measured in the font of measure, at width.
  std::vector<String> BreakLines(const String& text, int width, const Text& measure, std::vector<int>& offsets);
  // Whether text, broken as its lines would be at the present width, shows whole in the present height.
  bool FitsText(const String& text);

  // --- Window ---
  void Draw(DrawContext& dc) override;
  void OnRectChanged() override;
  void OnColorChanged() override;
  void OnAlphaChanged() override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftDblClk(const Point& local, unsigned int flags) override;
  // Read as one text: its lines are where the width broke it, not the text's own, and read line by line a
  // sentence would end where the width cut it, and a short line pass for a stray word.
  bool HasAccessibleChildren() override;

  Signal<> m_clicked;
  Signal<> m_doubleClicked;
  String m_text;
  checked_value<unsigned int> m_fontIndex;
  int m_nLineSpacing = 0;
  bool m_bFitToText;
  bool m_bPreRendered = false;
  bool m_bBuildLinesWhenVisible;
  std::vector<std::shared_ptr<Text>> m_lines;
  int m_laidOutWidth = -1;
  int m_laidOutHeight = -1;
  bool m_bLaidOut = false;
  int m_nAlignment;

private:
  Text* AddLineWindow();
  void DropLines();
  int GetLineHeight() const;
  // The breaker measures in font from now on (its remembered widths go when the font changes).
  void UseBreakerFont(Font* font);

  LineBreaker m_breaker;
  // The font the breaker's remembered widths belong to: its address and its key, since a font made
  // later may take the address of one destroyed.
  const Font* m_pBreakerFont = nullptr;
  uint32_t m_uBreakerFontKey = 0;
};

} // namespace UI
