/*
 * Keeps the designer switched off: Update clears the active flag, both event handlers return it,
 * and Draw paints nothing.
 */
#include "UI/Design.h"

namespace UI {

Design::Design(Frame* frame)
  : m_pFrame(frame)
{
}

Design::~Design() = default;

void Design::Update()
{
  m_bActive = false;
}

bool Design::OnMouseEvent(int, const Point&, unsigned int, int)
{
  return m_bActive;
}

bool Design::OnKeyEvent(int, unsigned int, char, unsigned int, bool)
{
  return m_bActive;
}

void Design::Draw(DrawContext&) {}

} // namespace UI
