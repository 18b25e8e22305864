/*
 * Finds the span of a character, word, sentence, line or paragraph at, before or after an offset,
 * as ATK asks for it. Pango's break attributes decide the first three, the lines handed in decide
 * lines, and line feeds decide paragraphs. At, Before and After clamp the offset, then pass it to
 * the unit helpers or the line helpers; Slice turns a span into its string. Offsets count
 * characters, and there is one attribute more than characters, because the position after the last
 * one is a boundary too.
 */
#include "UI/Native/Accessibility/AccessibleTextBoundaries.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace UI::Native {

// Each initialiser uses the one before it: the checked text gives the length, and the length sizes
// the attributes. The members must therefore be declared in this order.
AccessibleTextBoundaries::AccessibleTextBoundaries(const std::string& text, std::vector<Line> lines)
  : m_text(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) ? text : std::string())
  , m_nLength(static_cast<int>(g_utf8_strlen(m_text.c_str(), static_cast<gssize>(m_text.size()))))
  , m_attrs(static_cast<size_t>(m_nLength) + 1)
  , m_lines(std::move(lines))
{
  // Pango wants room for one attribute more than there are characters; -1 says that the embedding
  // level is not known.
  pango_get_log_attrs(m_text.c_str(), static_cast<int>(m_text.size()), -1, pango_language_get_default(),
                      m_attrs.data(), static_cast<int>(m_attrs.size()));
  // The line lookups end with m_lines.back(), so there must be at least one line.
  if (m_lines.empty())
    m_lines.push_back(Line{0, m_nLength});
  int offset = 0;
  // offset moves on with p by whole characters, so the line feeds are kept as character offsets,
  // in rising order.
  for (const char* p = m_text.c_str(); *p; p = g_utf8_next_char(p), ++offset)
  {
    if (*p == '\n')
      m_lineFeeds.push_back(offset);
  }
}

// The length itself is allowed: it is the position after the last character.
int AccessibleTextBoundaries::Clamp(int offset) const
{
  return std::max(0, std::min(offset, m_nLength));
}

std::string AccessibleTextBoundaries::Slice(const Span& span) const
{
  // Catches the {-1, -1} that AtGranularity returns for an unknown granularity.
  if (span.start < 0 || span.end < span.start)
    return std::string();
  gchar* piece = g_utf8_substring(m_text.c_str(), Clamp(span.start), Clamp(span.end));
  std::string out(piece);
  g_free(piece);
  return out;
}

// Stops only at cursor positions, so a letter and its combining accent are passed in one step,
// from 0 to 2.
int AccessibleTextBoundaries::MoveChars(int offset, int count) const
{
  const auto stops = [](const PangoLogAttr& attr) { return attr.is_cursor_position != 0; };
  return Move(offset, count, stops, stops);
}

const AccessibleTextBoundaries::Unit& AccessibleTextBoundaries::Words()
{
  static const Unit words{[](const PangoLogAttr& attr) { return attr.is_word_start != 0; },
                          [](const PangoLogAttr& attr) { return attr.is_word_end != 0; }};
  return words;
}

const AccessibleTextBoundaries::Unit& AccessibleTextBoundaries::Sentences()
{
  static const Unit sentences{[](const PangoLogAttr& attr) { return attr.is_sentence_start != 0; },
                              [](const PangoLogAttr& attr) { return attr.is_sentence_end != 0; }};
  return sentences;
}

// Forward goes to a unit's end and backward to a unit's start: in "one two", 0 moves on to 3, and
// 7 moves back to 4.
int AccessibleTextBoundaries::MoveUnits(const Unit& unit, int offset, int count) const
{
  return Move(offset, count, unit.isEnd, unit.isStart);
}

int AccessibleTextBoundaries::Move(int offset, int count, const Stop& forward, const Stop& backward) const
{
  for (; count > 0 && offset < Last(); --count)
  {
    // Moves before it tests, so that an offset already on a stop goes to the next one. When the
    // stops run out, the offset rests at Last() or 0.
    do
      ++offset;
    while (offset < Last() && !forward(m_attrs[static_cast<size_t>(offset)]));
  }
  for (; count < 0 && offset > 0; ++count)
  {
    do
      --offset;
    while (offset > 0 && !backward(m_attrs[static_cast<size_t>(offset)]));
  }
  return offset;
}

// Walks back to the nearest boundary: a start means inside, an end means in a gap. In "one two", 4
// is inside and 3 is not; a place that is both end and start counts as inside. With no boundary
// before it, offset falls to -1 and the answer is false.
bool AccessibleTextBoundaries::IsInside(const Unit& unit, int offset) const
{
  while (offset >= 0 && !(unit.isStart(Attr(offset)) || unit.isEnd(Attr(offset))))
    --offset;
  return offset >= 0 && unit.isStart(Attr(offset));
}

// Stays put on a start; with none ahead it gives Last().
int AccessibleTextBoundaries::ForwardToStart(const Unit& unit, int offset) const
{
  while (!unit.isStart(Attr(offset)) && offset < Last())
    offset = MoveChars(offset, 1);
  return offset;
}

int AccessibleTextBoundaries::BackToEnd(const Unit& unit, int offset) const
{
  while (!unit.isEnd(Attr(offset)) && offset > 0)
    offset = MoveChars(offset, -1);
  return offset;
}

// The start of the unit offset is in (or of the gap it is in, for ends): where the span at, before
// and after offset are counted from.
int AccessibleTextBoundaries::UnitStart(const Unit& unit, bool byStarts, int offset) const
{
  // The gap after a unit counts with that unit: in "one two", offset 3 goes back to 0.
  if (byStarts)
    return unit.isStart(Attr(offset)) ? offset : MoveUnits(unit, offset, -1);
  // Inside a word, goes to its start first, so that BackToEnd finds the end of the word before: in
  // "one two", 5 goes to 4 and then to 3.
  if (IsInside(unit, offset) && !unit.isStart(Attr(offset)))
    offset = MoveUnits(unit, offset, -1);
  return BackToEnd(unit, offset);
}

// By starts a span takes the gap after the unit, by ends the gap before it: in "one two", offset 1
// by starts gives {0, 4}, and offset 5 by ends gives {3, 7}.
AccessibleTextBoundaries::Span AccessibleTextBoundaries::UnitAt(const Unit& unit, bool byStarts, int offset) const
{
  int end = offset;
  if (!byStarts)
    return Span{UnitStart(unit, false, offset), MoveUnits(unit, end, 1)};
  // Only from inside a unit: from a gap, this move would run over the next unit and ForwardToStart
  // would miss its start.
  if (IsInside(unit, end))
    end = MoveUnits(unit, end, 1);
  return Span{UnitStart(unit, true, offset), ForwardToStart(unit, end)};
}

// Ends where the current span starts, so the two meet: in "one two", offset 5 gives {0, 4} by
// starts and {0, 3} by ends.
AccessibleTextBoundaries::Span AccessibleTextBoundaries::UnitBefore(const Unit& unit, bool byStarts, int offset) const
{
  const int end = UnitStart(unit, byStarts, offset);
  const int start = MoveUnits(unit, end, -1);
  return Span{byStarts ? start : BackToEnd(unit, start), end};
}

// In "one two six", offset 1 gives {4, 8} by starts and {3, 7} by ends. When no further unit
// follows, the span is empty.
AccessibleTextBoundaries::Span AccessibleTextBoundaries::UnitAfter(const Unit& unit, bool byStarts, int offset) const
{
  int end = offset;
  if (!byStarts)
  {
    end = MoveUnits(unit, end, 1);
    return Span{end, end < Last() ? MoveUnits(unit, end, 1) : end};
  }
  if (IsInside(unit, end))
    end = MoveUnits(unit, end, 1);
  end = ForwardToStart(unit, end);
  const int start = end;
  if (end < Last())
    end = ForwardToStart(unit, MoveUnits(unit, end, 1));
  return Span{start, end};
}

AccessibleTextBoundaries::Span AccessibleTextBoundaries::At(AtkTextBoundary boundary, int offset) const
{
  if (m_nLength == 0)
    return Span{0, 0};
  const int start = Clamp(offset);
  switch (boundary)
  {
  case ATK_TEXT_BOUNDARY_CHAR:
    return Span{start, MoveChars(start, 1)};
  case ATK_TEXT_BOUNDARY_WORD_START:
  case ATK_TEXT_BOUNDARY_WORD_END:
    return UnitAt(Words(), boundary == ATK_TEXT_BOUNDARY_WORD_START, start);
  case ATK_TEXT_BOUNDARY_SENTENCE_START:
  case ATK_TEXT_BOUNDARY_SENTENCE_END:
    return UnitAt(Sentences(), boundary == ATK_TEXT_BOUNDARY_SENTENCE_START, start);
  case ATK_TEXT_BOUNDARY_LINE_START:
  case ATK_TEXT_BOUNDARY_LINE_END:
    return LineAt(boundary, start);
  }
  // Reached only for a boundary that no case names; the span is empty, at the offset.
  return Span{start, start};
}

AccessibleTextBoundaries::Span AccessibleTextBoundaries::Before(AtkTextBoundary boundary, int offset) const
{
  if (m_nLength == 0)
    return Span{0, 0};
  const int start = Clamp(offset);
  switch (boundary)
  {
  case ATK_TEXT_BOUNDARY_CHAR:
    return Span{MoveChars(start, -1), start};
  case ATK_TEXT_BOUNDARY_WORD_START:
  case ATK_TEXT_BOUNDARY_WORD_END:
    return UnitBefore(Words(), boundary == ATK_TEXT_BOUNDARY_WORD_START, start);
  case ATK_TEXT_BOUNDARY_SENTENCE_START:
  case ATK_TEXT_BOUNDARY_SENTENCE_END:
    return UnitBefore(Sentences(), boundary == ATK_TEXT_BOUNDARY_SENTENCE_START, start);
  case ATK_TEXT_BOUNDARY_LINE_START:
  case ATK_TEXT_BOUNDARY_LINE_END:
    return LineBefore(boundary, start);
  }
  return Span{start, start};
}

AccessibleTextBoundaries::Span AccessibleTextBoundaries::After(AtkTextBoundary boundary, int offset) const
{
  if (m_nLength == 0)
    return Span{0, 0};
  const int start = Clamp(offset);
  switch (boundary)
  {
  case ATK_TEXT_BOUNDARY_CHAR:
  {
    // Steps twice, so the span is the whole next character with its marks; at the end of the text
    // it is empty.
    const int next = MoveChars(start, 1);
    return Span{next, MoveChars(next, 1)};
  }
  case ATK_TEXT_BOUNDARY_WORD_START:
  case ATK_TEXT_BOUNDARY_WORD_END:
    return UnitAfter(Words(), boundary == ATK_TEXT_BOUNDARY_WORD_START, start);
  case ATK_TEXT_BOUNDARY_SENTENCE_START:
  case ATK_TEXT_BOUNDARY_SENTENCE_END:
    return UnitAfter(Sentences(), boundary == ATK_TEXT_BOUNDARY_SENTENCE_START, start);
  case ATK_TEXT_BOUNDARY_LINE_START:
  case ATK_TEXT_BOUNDARY_LINE_END:
    return LineAfter(boundary, start);
  }
  return Span{start, start};
}

// A line holds its end too, unless the next line starts there. With {0, 2} and {3, 5}, the line
// feed at 2 is the first line's; with {0, 3} and {3, 5}, offset 3 is the second's. The last line
// holds the end of the text.
bool AccessibleTextBoundaries::HoldsOffset(size_t line, int offset) const
{
  if (offset < m_lines[line].start || offset > m_lines[line].end)
    return false;
  return offset < m_lines[line].end || line + 1 == m_lines.size() || m_lines[line + 1].start != offset;
}

AccessibleTextBoundaries::Span AccessibleTextBoundaries::LineAt(AtkTextBoundary boundary, int offset) const
{
  for (size_t i = 0; i < m_lines.size(); ++i)
  {
    Span span{m_lines[i].start, m_lines[i].end};
    if (!HoldsOffset(i, offset))
      continue;
    // By starts the span runs up to the next line and takes the line feed between: {0, 2} and {3,
    // 5} give {0, 3} for offset 1. By ends the line feed leads instead: offset 4 gives {2, 5}.
    if (boundary == ATK_TEXT_BOUNDARY_LINE_START && i + 1 < m_lines.size())
      span.end = m_lines[i + 1].start;
    if (boundary == ATK_TEXT_BOUNDARY_LINE_END && i > 0)
      span.start = m_lines[i - 1].end;
    return span;
  }
  return Span{m_lines.back().end, m_lines.back().end};
}

AccessibleTextBoundaries::Span AccessibleTextBoundaries::LineBefore(AtkTextBoundary boundary, int offset) const
{
  for (size_t i = 0; i < m_lines.size(); ++i)
  {
    if (!HoldsOffset(i, offset))
      continue;
    // Nothing is before the first line, so the span is empty at 0.
    if (i == 0)
      return Span{0, 0};
    const Line& previous = m_lines[i - 1];
    if (boundary == ATK_TEXT_BOUNDARY_LINE_START)
      return Span{previous.start, m_lines[i].start};
    // With lines {0, 1}, {2, 3} and {4, 5}, offset 4 gives {1, 3} by ends, where by starts it
    // gives {2, 4}.
    return Span{i > 1 ? m_lines[i - 2].end : 0, previous.end};
  }
  return Span{m_lines.back().end, m_lines.back().end};
}

AccessibleTextBoundaries::Span AccessibleTextBoundaries::LineAfter(AtkTextBoundary boundary, int offset) const
{
  for (size_t i = 0; i < m_lines.size(); ++i)
  {
    const Line& line = m_lines[i];
    if (!HoldsOffset(i, offset))
      continue;
    if (i + 1 == m_lines.size())
      return Span{line.end, line.end};
    const Line& next = m_lines[i + 1];
    // The last line has no start after it to run up to, so its own end closes the span.
    if (boundary == ATK_TEXT_BOUNDARY_LINE_START)
      return Span{next.start, i + 2 < m_lines.size() ? m_lines[i + 2].start : next.end};
    return Span{line.end, next.end};
  }
  return Span{m_lines.back().end, m_lines.back().end};
}

// From the start of the paragraph (after the line feed before it) to the start of the next.
AccessibleTextBoundaries::Span AccessibleTextBoundaries::ParagraphAt(int offset) const
{
  Span span{0, m_nLength};
  for (int feed : m_lineFeeds)
  {
    // An offset on a line feed belongs to the paragraph which that feed ends: in "ab\ncd", 2 gives
    // {0, 3} and 3 gives {3, 5}. Stopping at the first feed not before offset relies on their
    // rising order.
    if (feed < offset)
      span.start = feed + 1;
    else
    {
      span.end = feed + 1;
      break;
    }
  }
  return span;
}

AccessibleTextBoundaries::Span AccessibleTextBoundaries::AtGranularity(AtkTextGranularity granularity, int offset) const
{
  switch (granularity)
  {
  case ATK_TEXT_GRANULARITY_CHAR:
    return At(ATK_TEXT_BOUNDARY_CHAR, offset);
  case ATK_TEXT_GRANULARITY_WORD:
    // Granularities use the start boundaries, so a word comes with the blanks after it.
    return At(ATK_TEXT_BOUNDARY_WORD_START, offset);
  case ATK_TEXT_GRANULARITY_SENTENCE:
    return At(ATK_TEXT_BOUNDARY_SENTENCE_START, offset);
  case ATK_TEXT_GRANULARITY_LINE:
    return At(ATK_TEXT_BOUNDARY_LINE_START, offset);
  case ATK_TEXT_GRANULARITY_PARAGRAPH:
    // Paragraphs do not pass through At, so the empty text and the clamping are dealt with here.
    return m_nLength == 0 ? Span{0, 0} : ParagraphAt(Clamp(offset));
  }
  return Span{-1, -1};
}

} // namespace UI::Native
