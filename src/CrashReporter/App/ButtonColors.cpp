#include "CrashReporter/App/ButtonColors.h"

#include "UI/Controls/SimplePushButton.h"

namespace UI {

void ApplyButtonColors(SimplePushButton* button)
{
  const checked_value<unsigned int> onFill = button->GetPaletteColor("ButtonOnFillColor");
  const checked_value<unsigned int> offFill = button->GetPaletteColor("ButtonOffFillColor");
  const checked_value<unsigned int> outline = button->GetPaletteColor("ButtonOutlineColor");
  const checked_value<unsigned int> text = button->GetPaletteColor("ButtonTextColor");
  button->SetOnFillColor(onFill.GetValueOr(0));
  button->SetOffFillColor(offFill.GetValueOr(0));
  button->SetOutlineColor(outline.GetValueOr(0));
  button->SetTextColor(text.GetValueOr(0));
}

} // namespace UI
