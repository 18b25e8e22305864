#pragma once

#include "UI/Controls/Menu.h"

namespace hc::test {

// The popup menu widget leaves its look to subclasses; the controls' context-menu tests need only its
// items and signals, so a menu that draws like a plain window serves them.
class TestMenu : public UI::Menu
{
public:
  using UI::Menu::Menu;
  void Draw(UI::DrawContext& dc) override { UI::Window::Draw(dc); }
};

} // namespace hc::test
