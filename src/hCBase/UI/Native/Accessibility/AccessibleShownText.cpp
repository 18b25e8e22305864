/*
 * Builds, from text windows, one string with its lines and the runs in which windows draw it, and
 * answers from them where a character is and which one is at a point. The static makers fill text,
 * lines and runs together; the queries at the end only read the runs. Offsets count characters,
 * not bytes, and strings pass a UTF-8 check before they are walked. Runs are added in text order,
 * which GetCharacterRect relies on. A run keeps its window's pointer and a width function that
 * calls into that window, so the result must not be measured after the window is gone.
 */
#include "UI/Native/Accessibility/AccessibleShownText.h"

#include "UI/Controls/Hyperlink.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/Text.h"
#include "UI/Text/Font.h"
#include "UI/Window.h"

#include <glib.h>

#include <utility>

namespace UI::Native {

namespace {

// One element for each character, so an index here is an offset in the text. The walk needs valid
// UTF-8, so callers check the bytes first.
std::u32string Characters(const std::string& utf8)
{
  std::u32string out;
  for (const char* p = utf8.c_str(); *p; p = g_utf8_next_char(p))
    out.push_back(g_utf8_get_char(p));
  return out;
}

std::string Utf8(const std::u32string& characters, size_t start, size_t end)
{
  std::string out;
  for (size_t i = start; i < end && i < characters.size(); ++i)
  {
    // g_unichar_to_utf8 writes at most six bytes and no closing zero, so the length it returns
    // decides what is appended.
    char buffer[8];
    out.append(buffer, static_cast<size_t>(g_unichar_to_utf8(characters[i], buffer)));
  }
  return out;
}

// Null and malformed text both become empty, so the text counts as having no characters instead of
// being read in part.
std::string Valid(const String& text)
{
  if (text.IsNull())
    return std::string();
  std::string bytes(text.c_str());
  return g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr) ? bytes : std::string();
}

// The blanks the line breaking breaks at and trims away.
bool IsBreak(char32_t c)
{
  // 9 to 13 are tab, line feed, vertical tab, form feed and carriage return; a no-break space is
  // not among them.
  return c == ' ' || (c >= 9 && c <= 13);
}

// Wider than IsBreak: for joining pieces, a no-break space also counts as a blank already there.
bool IsSpace(char32_t c)
{
  return IsBreak(c) || g_unichar_isspace(c);
}

// A line broken at line feeds alone, where the shown lines cannot be told.
std::vector<AccessibleTextBoundaries::Line> LinesAtLineFeeds(const std::u32string& text)
{
  std::vector<AccessibleTextBoundaries::Line> lines;
  int start = 0;
  for (size_t i = 0; i < text.size(); ++i)
  {
    if (text[i] != '\n')
      continue;
    // The line feed is in neither line: "ab\ncd" gives {0, 2} and {3, 5}. Empty text still gives
    // one line, {0, 0}.
    lines.push_back({start, static_cast<int>(i)});
    start = static_cast<int>(i) + 1;
  }
  lines.push_back({start, static_cast<int>(text.size())});
  return lines;
}

// The function returned holds the bare window pointer and measures with that window's own font, so
// pieces with different fonts can share one text.
std::function<int(const String&)> WidthOf(Window* piece)
{
  if (auto* text = dynamic_cast<Text*>(piece))
    return [text](const String& s) { return text->GetTextWidth(s); };
  if (auto* link = dynamic_cast<Hyperlink*>(piece))
  {
    return [link](const String& s) {
      Font* font = link->GetFont();
      return font ? font->GetStringWidth(s) : 0;
    };
  }
  return [](const String&) { return 0; };
}

} // namespace

// Empty text adds no run, so a stored run has at least one character and its end is past its
// start.
void AccessibleShownText::AddRun(int start, const String& text, const Window* window, const Rect& rect, int x,
                                 std::function<int(const String&)> width)
{
  const int length = static_cast<int>(g_utf8_strlen(Valid(text).c_str(), -1));
  if (length > 0)
    m_runs.push_back(Run{start, start + length, window, text, rect, x, std::move(width)});
}

AccessibleShownText AccessibleShownText::OfString(const std::string& text)
{
  AccessibleShownText shown;
  shown.m_text = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) ? text : std::string();
  shown.m_nLength = static_cast<int>(g_utf8_strlen(shown.m_text.c_str(), -1));
  shown.m_lines.push_back({0, shown.m_nLength});
  return shown;
}

AccessibleShownText AccessibleShownText::OfText(Text* text, const ScreenRectFunction& screenRect)
{
  AccessibleShownText shown;
  shown.m_text = Valid(text->GetText());
  shown.m_nLength = static_cast<int>(g_utf8_strlen(shown.m_text.c_str(), -1));
  shown.m_lines.push_back({0, shown.m_nLength});
  // The run gets the checked text, not the window's own string, so its offsets agree with m_text.
  shown.AddRun(0, String(shown.m_text.c_str()), text, screenRect(text), text->TextOrigin().x, WidthOf(text));
  return shown;
}

// Each shown line is a piece of the text, trimmed and without its tabs, in order: it is found again by
// walking the text, which tells where each line starts and where its characters are drawn.
AccessibleShownText AccessibleShownText::OfLines(MultiText* lines, const ScreenRectFunction& screenRect)
{
  AccessibleShownText shown;
  shown.m_text = Valid(lines->GetText());
  const std::u32string text = Characters(shown.m_text);
  shown.m_nLength = static_cast<int>(text.size());
  std::vector<AccessibleTextBoundaries::Line> found;
  std::vector<size_t> contentEnds;
  size_t position = 0;
  // Without any shown line there is nothing to match, and the text falls back to its line feeds.
  bool matched = lines->GetLineCount() > 0;
  for (size_t i = 0; matched && i < lines->GetLineCount(); ++i)
  {
    Text* window = lines->GetLine(i);
    const std::u32string line = Characters(Valid(window->GetText()));
    // A line after a line feed starts right after it, its leading blanks its own; a line the width
    // broke starts at its first character, the blanks before it the previous line's.
    if (i > 0)
    {
      size_t k = position;
      while (k < text.size() && IsBreak(text[k]) && text[k] != '\n')
        ++k;
      // In "ab cd\nef" shown as three lines, "cd" starts at 3, past the blank, and "ef" at 6, past
      // the line feed.
      if (k < text.size() && text[k] == '\n')
        position = k + 1;
      else if (!line.empty())
        position = k;
    }
    // The end stays 0 for now: it depends on where the next line starts, which is not known yet.
    found.push_back({i == 0 ? 0 : static_cast<int>(position), 0});
    if (line.empty())
    {
      contentEnds.push_back(position);
      continue;
    }
    // Passes blanks that were trimmed from the shown line, but stops if the line itself begins
    // with that blank.
    while (position < text.size() && text[position] != line[0] && IsBreak(text[position]))
      ++position;
    const Rect rect = screenRect(window);
    const std::function<int(const String&)> width = WidthOf(window);
    size_t shownBefore = 0;
    size_t runStart = position;
    size_t j = 0;
    // Ends a run at a tab or at the end of the line. The width of the line's characters already
    // placed gives the next x: "ab\tcd" shown as "abcd" makes run [0, 2) at the origin and [3, 5)
    // after the width of "ab".
    auto closeRun = [&](size_t end) {
      const String runText(Utf8(text, runStart, end).c_str());
      const int x = window->TextOrigin().x + width(String(Utf8(line, 0, shownBefore).c_str()));
      shown.AddRun(static_cast<int>(runStart), runText, window, rect, x, width);
      shownBefore += end - runStart;
    };
    while (j < line.size() && position < text.size())
    {
      // Compared before the tab test, so a tab that the line does show is matched like other
      // characters.
      if (text[position] == line[j])
      {
        ++position;
        ++j;
      }
      else if (text[position] == '\t')
      {
        closeRun(position);
        runStart = ++position;
      }
      else
        break;
    }
    // Characters left over mean that the line is not where the walk expected it, and later lines
    // could not be placed either.
    matched = j == line.size();
    if (matched)
      closeRun(position);
    contentEnds.push_back(position);
  }
  if (!matched)
  {
    shown.m_lines = LinesAtLineFeeds(text);
    // Runs of the lines matched so far are dropped too, so with this fallback no character has a
    // place on the screen.
    shown.m_runs.clear();
    return shown;
  }
  // A line ends at the line feed after it, else where the next begins: the blanks that broke it are its own.
  for (size_t i = 0; i < found.size(); ++i)
  {
    const size_t next = i + 1 < found.size() ? static_cast<size_t>(found[i + 1].start) : text.size();
    found[i].end = static_cast<int>(next);
    // Looks for the line feed only past the drawn words: in "ab \ncd" the first line's words end
    // at 2 and the next line starts at 4, so the feed at 3 becomes its end.
    for (size_t k = contentEnds[i]; k < next; ++k)
    {
      if (text[k] == '\n')
      {
        found[i].end = static_cast<int>(k);
        break;
      }
    }
  }
  shown.m_lines = found;
  return shown;
}

AccessibleShownText AccessibleShownText::OfPieces(const std::vector<Window*>& pieces, const ScreenRectFunction& screenRect)
{
  AccessibleShownText shown;
  std::u32string text;
  Rect previous;
  bool any = false;
  int lineStart = 0;
  for (Window* piece : pieces)
  {
    if (!piece || !piece->IsVisible())
      continue;
    String words;
    int x = 0;
    if (auto* label = dynamic_cast<Text*>(piece))
    {
      words = label->GetText();
      x = label->TextOrigin().x;
    }
    else if (auto* link = dynamic_cast<Hyperlink*>(piece))
    {
      words = link->GetText();
      const std::function<int(const String&)> width = WidthOf(link);
      // Right-aligned words start where their width leaves off: 60 wide in a link of 100, they
      // start at 40.
      if (link->m_bRightAligned)
        x = link->GetWidth() - width(words);
    }
    else
      continue;
    const std::u32string characters = Characters(Valid(words));
    // A piece without words adds no blank and no line, and the next piece is not compared with its
    // rectangle.
    if (characters.empty())
      continue;
    const Rect rect = screenRect(piece);
    // text.back() needs a character to read; any is set only after a piece with words was added.
    if (any && !IsSpace(text.back()) && !IsSpace(characters.front()))
      text.push_back(' ');
    // The joining blank is already in the text, so it ends the upper line: "Read" above "terms"
    // gives {0, 5} and a line from 5.
    if (any && rect.top > previous.bottom)
    {
      shown.m_lines.push_back({lineStart, static_cast<int>(text.size())});
      lineStart = static_cast<int>(text.size());
    }
    shown.AddRun(static_cast<int>(text.size()), String(Utf8(characters, 0, characters.size()).c_str()), piece, rect,
                 x, WidthOf(piece));
    text += characters;
    previous = rect;
    any = true;
  }
  shown.m_lines.push_back({lineStart, static_cast<int>(text.size())});
  shown.m_text = Utf8(text, 0, text.size());
  shown.m_nLength = static_cast<int>(text.size());
  return shown;
}

// Measures the text up to and through the character, not the character alone, so boxes meet as the
// font sets the whole run. Right is inclusive: widths 12 and 18 from left 10 give 22 to 27. An
// index at the run's end gives right = left - 1, an empty box.
Rect AccessibleShownText::CharacterRectInRun(const Run& run, int index) const
{
  const std::u32string characters = Characters(Valid(run.text));
  const size_t k = static_cast<size_t>(index);
  const int before = run.width(String(Utf8(characters, 0, k).c_str()));
  const int after = k < characters.size() ? run.width(String(Utf8(characters, 0, k + 1).c_str())) : before;
  const int left = run.rect.left + run.x;
  return Rect(left + before, left + after - 1, run.rect.top, run.rect.bottom);
}

Rect AccessibleShownText::GetCharacterRect(int offset) const
{
  const Run* before = nullptr;
  for (const Run& run : m_runs)
  {
    if (offset >= run.start && offset < run.end)
      return CharacterRectInRun(run, offset - run.start);
    // Runs are in text order, so the last one kept is the nearest that ends at or before offset.
    if (run.end <= offset)
      before = &run;
  }
  if (before)
    return CharacterRectInRun(*before, before->end - before->start);
  // An offset ahead of the first run takes the box of that run's first character.
  if (!m_runs.empty())
    return CharacterRectInRun(m_runs.front(), 0);
  return Rect(0, -1, 0, -1);
}

int AccessibleShownText::GetOffsetAtPoint(const Point& pixel) const
{
  for (const Run& run : m_runs)
  {
    if (pixel.y < run.rect.top || pixel.y > run.rect.bottom)
      continue;
    for (int i = run.start; i < run.end; ++i)
    {
      // Edges are inclusive, so neighbouring boxes do not share a pixel, and a character of no
      // width is never hit.
      const Rect box = CharacterRectInRun(run, i - run.start);
      if (pixel.x >= box.left && pixel.x <= box.right)
        return i;
    }
  }
  return -1;
}

// Answers with the window's first run. OfPieces adds one run for a piece, so there this spans all
// of its words.
std::pair<int, int> AccessibleShownText::GetPieceSpan(const Window* piece) const
{
  for (const Run& run : m_runs)
  {
    if (run.window == piece)
      return {run.start, run.end};
  }
  return {-1, -1};
}

} // namespace UI::Native
