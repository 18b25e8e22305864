/*
 * Keeps a tab's caption child in step with the selected, dimmed and enabled states, and turns a
 * mouse press or one key into the same click signal. State changes run through UpdateTextColor,
 * which alone picks the caption's colour; a click changes no state here.
 */
#include "UI/Controls/Tab.h"

#include "UI/Controls/Text.h"

namespace UI {

namespace {

const unsigned int kActivateKey = 4096;

} // namespace

Tab::Tab(Frame* frame, Window* parent, const String& name, const String& caption, checked_value<unsigned int> fontIndex)
  : Window(frame, parent, name)
  , m_pText(new Text(frame, this, String("Tab Text"), String(""), fontIndex, 4))
{
  m_pText->SetText(caption);
  m_layoutMode = 1;
  UpdateTextColor();
}

Tab::~Tab() = default;

void Tab::SetText(const String& text)
{
  m_pText->SetText(text);
}

String Tab::GetText() const
{
  return m_pText->GetText();
}

void Tab::SetSelected(bool selected)
{
  if (selected == m_bSelected)
    return;
  m_bSelected = selected;
  UpdateTextColor();
  Invalidate();
}

void Tab::SetDimmed(bool dimmed)
{
  if (dimmed == m_bDimmed)
    return;
  m_bDimmed = dimmed;
  UpdateTextColor();
  Invalidate();
}

void Tab::UpdateTextColor()
{
  // Dimming or disabling outranks selection: a selected tab that is dimmed turns grey.
  const uint32_t color = m_bSelected && m_bEnabled && !m_bDimmed ? kSelectedTextColor : kTextColor;
  m_pText->SetColor(color);
  // The top byte of the colour is its alpha, 255 for both constants.
  m_pText->SetAlpha(static_cast<uint8_t>(color >> 24));
}

void Tab::PerformClick()
{
  const Point centre(GetWidth() / 2, GetHeight() / 2);
  // The signal goes out here, at the press, not at the release.
  OnLeftDown(centre, 0);
  OnLeftUp(centre, 0);
}

void Tab::OnEnabledChanged(bool)
{
  UpdateTextColor();
}

void Tab::OnAlphaChanged()
{
  UpdateTextColor();
}

bool Tab::OnLeftDown(const Point&, unsigned int)
{
  m_clicked.Emit();
  return true;
}

bool Tab::OnKeyPress(unsigned int key, unsigned int, bool)
{
  if (key != kActivateKey)
    return false;
  m_clicked.Emit();
  return true;
}

} // namespace UI
