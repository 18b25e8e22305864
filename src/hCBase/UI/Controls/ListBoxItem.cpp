/*
 * Holds what one list row shows and paints it from back to front: background, swatch, text, icon,
 * then the base window's own drawing. The setters mostly just store state, and Draw reads it
 * afresh on every call, so fields changed from outside, such as m_bSelected, count from the next
 * drawing on. Text colours and the selected and highlighted backgrounds fall back to constants
 * when unset, while an unset plain background is not painted at all.
 */
#include "UI/Controls/ListBoxItem.h"

#include "UI/Canvas.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Text/Font.h"

#include <algorithm>

namespace UI {
namespace {

const uint32 kPlainTextColor = 0xFFBCBCBCu;
const uint32 kSelectedTextColor = 0xFF262626u;
const uint32 kSelectedBackground = 0xFFFFFFFFu;
const uint32 kHighlightBackground = 0xFFAFAFAFu;
// Used with the two fallback backgrounds in place of the 255 in their own top byte, so they are
// drawn translucent.
const uint8 kDefaultBackgroundAlpha = 148;

// The top byte of an ARGB value: 0x80FF0000 gives 128.
uint8 AlphaOf(uint32 argb)
{
  return static_cast<uint8>(argb >> 24);
}

} // namespace

ListBoxItem::ListBoxItem(Frame* frame, Window* parent, const String& name, const String& text, int fontIndex,
                         boost::shared_ptr<DIBits> icon, int height, bool selected, checked_value<uint32> textColor,
                         checked_value<uint32> selectedTextColor, checked_value<uint32> highlightBackgroundColor,
                         checked_value<uint32> highlightTextColor, checked_value<uint32> selectedBackgroundColor,
                         checked_value<uint32> backgroundColor, int inset)
  : Window(frame, parent, name)
  , m_textColor(textColor)
  , m_selectedTextColor(selectedTextColor)
  , m_highlightBackgroundColor(highlightBackgroundColor)
  , m_highlightTextColor(highlightTextColor)
  , m_selectedBackgroundColor(selectedBackgroundColor)
  , m_backgroundColor(backgroundColor)
  , m_pIcon(std::move(icon))
  , m_nFontIndex(fontIndex)
  , m_bSelected(selected)
  , m_nInset(inset)
{
  // Goes through the setter so that the tooltip is worked out as well; the font index it measures
  // with is already initialised above.
  SetText(text);
  // The width of 100 is provisional: ListBoxRowCache sets the real row width right after
  // construction.
  SetRect(m_rect.left, m_rect.top, 100, height);
}

ListBoxItem::~ListBoxItem() = default;

void ListBoxItem::SetText(const String& text)
{
  m_text = text;
  m_bToolTipSet = true;
  // An override outlives changes of text: it stays the tooltip until SetToolTipOverride replaces
  // it.
  if (m_toolTipOverride.IsValid())
  {
    m_toolTipText = m_toolTipOverride.GetValue();
    return;
  }
  // A row shows its text as tooltip only when the text does not fit the list.
  Canvas* canvas = GetCanvas();
  // A negative font index would turn into a huge unsigned one, so it is raised to 0.
  Font* font = canvas ? canvas->GetFont(static_cast<unsigned int>(std::max(m_nFontIndex, 0))) : nullptr;
  // The parent's width is preferred because the constructor gets here before the row has its own
  // size.
  const int available = m_pParent ? m_pParent->GetWidth() : GetWidth();
  // With 200 available, a text 250 wide becomes the tooltip and one 180 wide leaves it empty.
  // Without a canvas or font nothing can be measured, and it is empty too.
  m_toolTipText = (font && font->GetStringWidth(text) > available) ? text : String();
}

void ListBoxItem::SetToolTipOverride(checked_value<String> toolTip)
{
  m_toolTipOverride = toolTip;
  m_bToolTipSet = true;
  m_toolTipText = toolTip.IsValid() ? toolTip.GetValue() : m_text;
}

void ListBoxItem::SetColors(checked_value<uint32> textColor, checked_value<uint32> selectedTextColor,
                            checked_value<uint32> highlightBackgroundColor,
                            checked_value<uint32> selectedBackgroundColor, checked_value<uint32> backgroundColor,
                            checked_value<uint32> highlightTextColor)
{
  m_textColor = textColor;
  m_selectedTextColor = selectedTextColor;
  m_highlightBackgroundColor = highlightBackgroundColor;
  m_selectedBackgroundColor = selectedBackgroundColor;
  m_backgroundColor = backgroundColor;
  m_highlightTextColor = highlightTextColor;
}

void ListBoxItem::SetIcon(boost::shared_ptr<DIBits> icon)
{
  m_pIcon = std::move(icon);
}

void ListBoxItem::SetEnabled(bool enabled)
{
  Window::SetEnabled(enabled);
  // Overwrites any opacity set before, so a caller that wants another value must set it after this
  // call.
  SetOpacity(enabled ? 255 : 125);
}

String ListBoxItem::GetShownText() const
{
  String text = m_text;
  if (m_number.IsValid())
    text += String(": %1").Arg(m_number.GetValue());
  // The alpha is appended only for a translucent swatch: text "Red" with number 3 and swatch
  // 0x80FF0000 gives "Red: 3 [Alpha: 128]".
  if (m_swatchColor.IsValid() && AlphaOf(m_swatchColor.GetValue()) < 255)
    text += String(" [Alpha: %1]").Arg(static_cast<int>(AlphaOf(m_swatchColor.GetValue())));
  return text;
}

void ListBoxItem::Draw(DrawContext& dc)
{
  const int w = GetWidth();
  const int h = GetHeight();
  const int p = m_nInset;
  const uint8 alpha = m_uEffectiveAlpha;
  // The order is left, right, top, bottom, with inclusive edges: a 200 by 18 row with inset 1
  // fills 1 to 198 across and 1 to 16 down.
  const Rect background(p, w - 1 - p, p, h - 1 - p);
  // Selection beats highlight for the background, while the text colour below tests the highlight
  // first. A row with both states has the selected background and, if one is set, the highlighted
  // text colour.
  if (m_bSelected)
  {
    if (m_selectedBackgroundColor.IsValid())
      dc.DrawRect(background, 1, m_selectedBackgroundColor.GetValue(), AlphaOf(m_selectedBackgroundColor.GetValue()));
    else
      dc.DrawRect(background, 1, kSelectedBackground, kDefaultBackgroundAlpha);
  }
  else if (m_bHighlighted)
  {
    if (m_highlightBackgroundColor.IsValid())
      dc.DrawRect(background, 1, m_highlightBackgroundColor.GetValue(),
                  AlphaOf(m_highlightBackgroundColor.GetValue()));
    else
      dc.DrawRect(background, 1, kHighlightBackground, kDefaultBackgroundAlpha);
  }
  else if (m_backgroundColor.IsValid())
  {
    dc.DrawRect(background, 1, m_backgroundColor.GetValue(), AlphaOf(m_backgroundColor.GetValue()));
  }

  int x = m_nTextIndent;
  if (m_swatchColor.IsValid())
  {
    // With an indent of 4 the black frame spans 4 to 23, the colour inside it 5 to 22, and the
    // text starts at 26.
    dc.DrawRect(Rect(x, x + 19, 2, h - 3), 0, 0xFF000000u, alpha);
    dc.DrawRect(Rect(x + 1, x + 18, 3, h - 4), 1, m_swatchColor.GetValue(), alpha);
    x += 22;
  }

  uint32 color;
  if (m_bHighlighted && m_highlightTextColor.IsValid())
    color = m_highlightTextColor.GetValue();
  else if (m_bSelected)
    color = m_selectedTextColor.GetValueOr(kSelectedTextColor);
  else
    color = m_textColor.GetValueOr(kPlainTextColor);

  Canvas* canvas = GetCanvas();
  Font* font = canvas ? canvas->GetFont(static_cast<unsigned int>(std::max(m_nFontIndex, 0))) : nullptr;
  if (font)
    dc.DrawText(*font, Point(x, (h - font->m_nLineHeight) / 2), GetShownText(), color, alpha);

  if (m_pIcon)
  {
    const int iw = m_pIcon->m_nWidth;
    const int ih = m_pIcon->m_nHeight;
    // Centred vertically and set in from the right by the text indent: in a 200 by 18 row with
    // inset 0 and indent 4, a 16 by 16 icon lands at (180, 1).
    dc.DrawDIBits(*m_pIcon, Rect(0, iw - 1, 0, ih - 1), Point(w - iw - 2 * p - m_nTextIndent, p + (h - ih - 2 * p) / 2),
                  alpha);
  }
  Window::Draw(dc);
}

String ListBoxItem::GetWindowType()
{
  return String("ListBox");
}

bool ListBoxItem::HasAccessibleChildren()
{
  return false;
}

} // namespace UI
