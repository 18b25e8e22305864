#pragma once

namespace agg {
namespace svg {

// How many vertices one render may still produce. Every counting point of the converter chain spends
// from the same budget, so a document's whole drawing, however its vertices arise (curves, caps,
// joins), ends after a fixed amount of work.
class vertex_budget
{
public:
  explicit vertex_budget(unsigned limit) : m_limit(limit) {}

  void reset()
  {
    m_used = 0;
    m_exhausted = false;
  }
  // False, and from then on exhausted, once the limit is reached.
  bool spend()
  {
    if (m_used >= m_limit)
    {
      m_exhausted = true;
      return false;
    }
    ++m_used;
    return true;
  }
  unsigned used() const { return m_used; }
  unsigned limit() const { return m_limit; }
  bool exhausted() const { return m_exhausted; }

private:
  unsigned m_limit;
  unsigned m_used = 0;
  bool m_exhausted = false;
};

} // namespace svg
} // namespace agg
