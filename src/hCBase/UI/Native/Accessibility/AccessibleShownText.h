#pragma once

#include "UI/Native/Accessibility/AccessibleTextBoundaries.h"
#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/String.h"

#include <functional>
#include <string>
#include <vector>

namespace UI {

class Hyperlink;
class MultiText;
class Text;
class Window;

namespace Native {

// A text as the window shows it, for assistive technology: its characters, the lines they are shown
// on, and where each is drawn on the screen. Made anew for each request from what the windows show then.
class AccessibleShownText
{
public:
  // A window's rectangle on the screen.
  using ScreenRectFunction = std::function<Rect(Window*)>;

  // A text of one line that is drawn nowhere in particular.
  static AccessibleShownText OfString(const std::string& text);
  // One line of text.
  static AccessibleShownText OfText(Text* text, const ScreenRectFunction& screenRect);
  // The lines a multi-line text shows, mapped onto its whole text.
  static AccessibleShownText OfLines(MultiText* lines, const ScreenRectFunction& screenRect);
  // Texts and links shown side by side and read as one: each shown piece in order, a blank between two
  // pieces where neither brings one, a new line where a piece is shown below the one before it.
  static AccessibleShownText OfPieces(const std::vector<Window*>& pieces, const ScreenRectFunction& screenRect);

  const std::string& GetText() const { return m_text; }
  int GetLength() const { return m_nLength; }
  AccessibleTextBoundaries GetBoundaries() const { return AccessibleTextBoundaries(m_text, m_lines); }
  // Where the character at offset is drawn; a character that is not drawn (a line feed, a blank that
  // broke a line) is an empty box at the end of the text before it.
  Rect GetCharacterRect(int offset) const;
  // The character drawn at pixel, or -1.
  int GetOffsetAtPoint(const Point& pixel) const;
  // The characters [start, end) of the window that shows them, or (-1, -1) for one not shown.
  std::pair<int, int> GetPieceSpan(const Window* piece) const;

private:
  // Characters [start, end) drawn by one window from x (relative to its rectangle), measured by width.
  struct Run
  {
    int start;
    int end;
    const Window* window;
    String text;
    Rect rect;
    int x;
    std::function<int(const String&)> width;
  };

  void AddRun(int start, const String& text, const Window* window, const Rect& rect, int x,
              std::function<int(const String&)> width);
  Rect CharacterRectInRun(const Run& run, int index) const;

  std::string m_text;
  int m_nLength = 0;
  std::vector<AccessibleTextBoundaries::Line> m_lines;
  std::vector<Run> m_runs;
};

} // namespace Native
} // namespace UI
