/*
 * Turns rectangle and alpha changes of this window into repaints of its owner; with a null owner
 * they have no effect.
 */
#include "UI/Controls/BracketSetWindow.h"

#include "UI/Controls/BracketSet.h"

namespace UI {

BracketSetWindow::BracketSetWindow(Frame* frame, Window* parent, const String& name, BracketSet* owner)
  : Window(frame, parent, name)
  , m_pOwner(owner)
{
}

void BracketSetWindow::OnRectChanged()
{
  if (m_pOwner)
    m_pOwner->Invalidate();
}

void BracketSetWindow::OnAlphaChanged()
{
  if (m_pOwner)
    m_pOwner->Invalidate();
}

} // namespace UI
