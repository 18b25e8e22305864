#include "UI/Controls/ListBoxSelection.h"

#include <algorithm>

namespace UI {

void ListBoxSelection::Insert(size_t index)
{
  const size_t count = m_marks.size();
  const size_t n = std::min(index, count);
  if (m_current.IsValid() && m_current.GetValue() >= n)
    m_current = m_current.GetValue() + 1;
  // The Shift range keeps starting at the row it started at.
  if (m_uAnchor < count && m_uAnchor >= n)
    ++m_uAnchor;
  m_marks.insert(m_marks.begin() + static_cast<std::ptrdiff_t>(n), false);
  if (m_markedFirst <= m_markedLast)
  {
    if (m_markedFirst >= n)
      ++m_markedFirst;
    if (m_markedLast >= n)
      ++m_markedLast;
  }
}

void ListBoxSelection::Remove(size_t index)
{
  if (index >= m_marks.size())
    return;
  if (m_current.IsValid())
  {
    if (m_current.GetValue() == index)
      m_current.Reset();
    else if (m_current.GetValue() > index)
      m_current = m_current.GetValue() - 1;
  }
  // Without its row the Shift range starts at the top, as in a new list.
  if (m_uAnchor == index)
    m_uAnchor = 0;
  else if (m_uAnchor > index)
    --m_uAnchor;
  m_marks.erase(m_marks.begin() + static_cast<std::ptrdiff_t>(index));
  if (m_markedFirst <= m_markedLast)
  {
    if (m_markedFirst > index)
      --m_markedFirst;
    if (m_markedLast >= index && m_markedLast > 0)
      --m_markedLast;
  }
}

void ListBoxSelection::Clear()
{
  // The storage stays, one bit a former row: freed here, at the top of the heap, it let the allocator
  // hand the just freed rows back to the system inside the list's Clear, which then took twice as long.
  m_marks.clear();
  m_markedFirst = 1;
  m_markedLast = 0;
  m_current.Reset();
  m_uAnchor = 0;
}

void ListBoxSelection::SetCurrent(unsigned int index)
{
  if (index < m_marks.size())
    m_current = index;
}

void ListBoxSelection::SetAnchor(unsigned int index)
{
  if (index < m_marks.size())
    m_uAnchor = index;
}

void ListBoxSelection::SetMark(size_t index, bool marked)
{
  if (index >= m_marks.size())
    return;
  m_marks[index] = marked;
  if (!marked)
    return;
  if (m_markedFirst > m_markedLast)
  {
    m_markedFirst = index;
    m_markedLast = index;
    return;
  }
  m_markedFirst = std::min(m_markedFirst, index);
  m_markedLast = std::max(m_markedLast, index);
}

void ListBoxSelection::ClearMarks()
{
  for (size_t i = m_markedFirst; i <= m_markedLast && i < m_marks.size(); ++i)
    m_marks[i] = false;
  m_markedFirst = 1;
  m_markedLast = 0;
}

void ListBoxSelection::MarkRange(unsigned int from, unsigned int to)
{
  ClearMarks();
  if (m_marks.empty())
    return;
  const size_t hi = std::min<size_t>(std::max(from, to), m_marks.size() - 1);
  for (size_t i = std::min(from, to); i <= hi; ++i)
    SetMark(i, true);
}

bool ListBoxSelection::Select(unsigned int index)
{
  if (index >= m_marks.size())
    return false;
  m_current = index;
  ClearMarks();
  SetMark(index, true);
  return true;
}

bool ListBoxSelection::Deselect()
{
  if (!m_current.IsValid() || m_current.GetValue() >= m_marks.size())
    return false;
  SetMark(m_current.GetValue(), false);
  m_current.Reset();
  return true;
}

std::vector<unsigned int> ListBoxSelection::GetMarked() const
{
  std::vector<unsigned int> marked;
  for (size_t i = m_markedFirst; i <= m_markedLast && i < m_marks.size(); ++i)
  {
    if (m_marks[i])
      marked.push_back(static_cast<unsigned int>(i));
  }
  return marked;
}

} // namespace UI
