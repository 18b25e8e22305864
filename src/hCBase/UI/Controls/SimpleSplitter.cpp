/*
 * Adds only drawing to the base splitter: its whole window rectangle in one grey, at the effective
 * alpha, plus a creator that returns it as a plain Splitter.
 */
#include "UI/Controls/SimpleSplitter.h"

#include "UI/Drawing/DrawContext.h"

namespace UI {

SimpleSplitter::SimpleSplitter(Frame* frame, Window* parent, const String& name, Orientation orientation, bool live)
  : Splitter(frame, parent, name, orientation, live)
{
}

void SimpleSplitter::Draw(DrawContext& dc)
{
  dc.DrawRect(Rect(0, GetWidth() - 1, 0, GetHeight() - 1), 1, 0xffa0a0a0u, m_uEffectiveAlpha);
}

Splitter* NewSimpleSplitter(Frame* frame, Window* parent, const String& name, Orientation orientation, bool live)
{
  return new SimpleSplitter(frame, parent, name, orientation, live);
}

} // namespace UI
