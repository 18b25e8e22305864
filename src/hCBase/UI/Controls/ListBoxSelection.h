#pragma once

#include "Util/CheckedValue.h"

#include <cstddef>
#include <vector>

namespace UI {

// The selection of a list by row index: which rows are marked, the current row, and the anchor a Shift
// range starts from. Marks, current row and anchor follow their rows through inserts and removals; an
// index past the rows changes nothing. A list may hold a million rows, so the marked rows are bounded by
// a span and clearing the marks costs the span, not the list.
class ListBoxSelection
{
public:
  size_t GetCount() const { return m_marks.size(); }
  // A row comes in before the row at index (at the end for an index past the rows).
  void Insert(size_t index);
  void Remove(size_t index);
  // No rows, nothing current, the anchor at the top.
  void Clear();

  const checked_value<unsigned int>& GetCurrent() const { return m_current; }
  // Makes the row current without touching the marks.
  void SetCurrent(unsigned int index);
  unsigned int GetAnchor() const { return m_uAnchor; }
  void SetAnchor(unsigned int index);

  bool IsMarked(size_t index) const { return index < m_marks.size() && m_marks[index]; }
  void SetMark(size_t index, bool marked);
  void ClearMarks();
  // Only the rows from one index to the other (both included, in either order) stay marked.
  void MarkRange(unsigned int from, unsigned int to);
  // The row becomes current and the only one marked; false for an index past the rows.
  bool Select(unsigned int index);
  // The current row loses its mark and nothing is current; false when nothing was current.
  bool Deselect();
  std::vector<unsigned int> GetMarked() const;

private:
  std::vector<bool> m_marks;
  checked_value<unsigned int> m_current;
  unsigned int m_uAnchor = 0;
  // No row outside [m_markedFirst, m_markedLast] is marked (the span is empty when first > last).
  size_t m_markedFirst = 1;
  size_t m_markedLast = 0;
};

} // namespace UI
