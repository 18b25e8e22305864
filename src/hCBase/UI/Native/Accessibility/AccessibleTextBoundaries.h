#pragma once

#include <atk/atk.h>
#include <pango/pango.h>

#include <functional>
#include <string>
#include <vector>

namespace UI::Native {

// Where the characters, words, sentences, lines and paragraphs of a shown text begin and end, as a
// screen reader asks for them: characters, words and sentences by Pango's rules, lines as the text is
// shown, paragraphs between its line feeds. The answers are a GTK label's for the same text on the same
// lines, so a screen reader reviews our texts as it reviews the toolkit's. Offsets count characters.
class AccessibleTextBoundaries
{
public:
  // A shown line: its first character, and the end of its own characters (a wrapped line's breaking
  // blanks are its own; a line feed after it is not).
  struct Line
  {
    int start;
    int end;
  };
  struct Span
  {
    int start;
    int end;
  };

  // lines: in order, the first starting at 0; none means one line of the whole text.
  AccessibleTextBoundaries(const std::string& text, std::vector<Line> lines);

  int GetLength() const { return m_nLength; }
  // The piece at, before or after offset (clamped to the text) for an ATK boundary.
  Span At(AtkTextBoundary boundary, int offset) const;
  Span Before(AtkTextBoundary boundary, int offset) const;
  Span After(AtkTextBoundary boundary, int offset) const;
  // The piece at offset for a granularity: from the start of the piece to the start of the next one.
  // Nothing (-1, -1) for a granularity it does not know.
  Span AtGranularity(AtkTextGranularity granularity, int offset) const;
  // The characters of span, as UTF-8.
  std::string Slice(const Span& span) const;

private:
  int Clamp(int offset) const;
  int Last() const { return m_nLength; }
  const PangoLogAttr& Attr(int offset) const { return m_attrs[static_cast<size_t>(offset)]; }
  int MoveChars(int offset, int count) const;
  // Moves by count places at which `forward` (going on) or `backward` (going back) stops.
  typedef std::function<bool(const PangoLogAttr&)> Stop;
  int Move(int offset, int count, const Stop& forward, const Stop& backward) const;
  // Words and sentences, each by where its units start and end; a span "by starts" runs from one
  // unit's start to the next one's, else from one unit's end to the next one's.
  struct Unit
  {
    Stop isStart;
    Stop isEnd;
  };
  static const Unit& Words();
  static const Unit& Sentences();
  int MoveUnits(const Unit& unit, int offset, int count) const;
  bool IsInside(const Unit& unit, int offset) const;
  int ForwardToStart(const Unit& unit, int offset) const;
  int BackToEnd(const Unit& unit, int offset) const;
  int UnitStart(const Unit& unit, bool byStarts, int offset) const;
  Span UnitAt(const Unit& unit, bool byStarts, int offset) const;
  Span UnitBefore(const Unit& unit, bool byStarts, int offset) const;
  Span UnitAfter(const Unit& unit, bool byStarts, int offset) const;
  bool HoldsOffset(size_t line, int offset) const;
  Span LineAt(AtkTextBoundary boundary, int offset) const;
  Span LineBefore(AtkTextBoundary boundary, int offset) const;
  Span LineAfter(AtkTextBoundary boundary, int offset) const;
  Span ParagraphAt(int offset) const;

  std::string m_text;
  int m_nLength;
  std::vector<PangoLogAttr> m_attrs;
  std::vector<Line> m_lines;
  std::vector<int> m_lineFeeds;
};

} // namespace UI::Native
