#pragma once

#include "UI/Drawing/AggSvgVertexBudget.h"

#include <agg_basics.h>

namespace agg {
namespace svg {

// Passes a vertex source through and counts each vertex read from it against a shared budget; once the
// budget is spent the path ends there (stop).
template <class VertexSource>
class conv_count
{
public:
  conv_count(VertexSource& source, vertex_budget& budget) : m_source(&source), m_budget(&budget) {}

  void attach(VertexSource& source) { m_source = &source; }

  void rewind(unsigned path_id) { m_source->rewind(path_id); }
  unsigned vertex(double* x, double* y)
  {
    if (!m_budget->spend())
      return path_cmd_stop;
    return m_source->vertex(x, y);
  }

private:
  VertexSource* m_source;
  vertex_budget* m_budget;
};

} // namespace svg
} // namespace agg
