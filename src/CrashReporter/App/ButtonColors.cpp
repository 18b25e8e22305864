/*
 * Stores four button colours in a canvas palette under fixed names and copies them from there onto
 * single buttons. The colours must be registered before a button is coloured, because
 * ApplyButtonColors reads the palette once, at the call.
 */
#include "CrashReporter/App/ButtonColors.h"

#include "UI/Canvas.h"
#include "UI/Controls/SimplePushButton.h"

namespace UI {

void RegisterButtonColors(Canvas* canvas)
{
  canvas->SetPaletteColor("ButtonOnFillColor", 0xffe6e6e6u);
  canvas->SetPaletteColor("ButtonOffFillColor", 0xffb3b3b3u);
  canvas->SetPaletteColor("ButtonOutlineColor", 0xff999999u);
  canvas->SetPaletteColor("ButtonTextColor", 0xff000000u);
}

void ApplyButtonColors(SimplePushButton* button)
{
  const checked_value<unsigned int> onFill = button->GetPaletteColor("ButtonOnFillColor");
  const checked_value<unsigned int> offFill = button->GetPaletteColor("ButtonOffFillColor");
  const checked_value<unsigned int> outline = button->GetPaletteColor("ButtonOutlineColor");
  const checked_value<unsigned int> text = button->GetPaletteColor("ButtonTextColor");
  // A lookup that returned no value sets its colour to 0.
  button->SetOnFillColor(onFill.GetValueOr(0));
  button->SetOffFillColor(offFill.GetValueOr(0));
  button->SetOutlineColor(outline.GetValueOr(0));
  button->SetTextColor(text.GetValueOr(0));
}

} // namespace UI
