#pragma once

#include "UI/Controls/Splitter.h"

namespace UI {

// The default splitter skin: a flat grey bar.
class SimpleSplitter : public Splitter
{
public:
  SimpleSplitter(Frame* frame, Window* parent, const String& name, Orientation orientation, bool live);

  void Draw(DrawContext& dc) override;
};

// The default splitter creator.
Splitter* NewSimpleSplitter(Frame* frame, Window* parent, const String& name, Orientation orientation, bool live);

} // namespace UI
