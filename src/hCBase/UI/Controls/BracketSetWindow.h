#pragma once

#include "UI/Window.h"

namespace UI {

class BracketSet;

// The invisible child of a bracket set whose rectangle and alpha the brackets follow; any change
// repaints the whole set.
class BracketSetWindow : public Window
{
public:
  BracketSetWindow(Frame* frame, Window* parent, const String& name, BracketSet* owner);

  void OnRectChanged() override;
  void OnAlphaChanged() override;

  BracketSet* m_pOwner;
};

} // namespace UI
