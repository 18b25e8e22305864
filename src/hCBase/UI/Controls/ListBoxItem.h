#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/String.h"
#include "Util/Types.h"

#include <boost/shared_ptr.hpp>

namespace UI {

class DIBits;

// One text row of a list box: an optional colour swatch, the text with an optional number, and an icon
// at the right end, over a background that shows whether the row is selected or highlighted.
class ListBoxItem : public Window
{
public:
  ListBoxItem(Frame* frame, Window* parent, const String& name, const String& text, int fontIndex,
              boost::shared_ptr<DIBits> icon, int height, bool selected, checked_value<uint32> textColor,
              checked_value<uint32> selectedTextColor, checked_value<uint32> highlightBackgroundColor,
              checked_value<uint32> highlightTextColor, checked_value<uint32> selectedBackgroundColor,
              checked_value<uint32> backgroundColor, int inset);
  ~ListBoxItem() override;

  void SetText(const String& text);
  const String& GetText() const { return m_text; }
  void SetToolTipOverride(checked_value<String> toolTip);
  // The argument order differs from the constructor's: the highlighted text colour comes last.
  void SetColors(checked_value<uint32> textColor, checked_value<uint32> selectedTextColor,
                 checked_value<uint32> highlightBackgroundColor, checked_value<uint32> selectedBackgroundColor,
                 checked_value<uint32> backgroundColor, checked_value<uint32> highlightTextColor);
  void SetIcon(boost::shared_ptr<DIBits> icon);
  void SetEnabled(bool enabled);
  // The text as drawn: with the number and the swatch's alpha appended.
  String GetShownText() const;

  void Draw(DrawContext& dc) override;
  String GetWindowType() override;
  bool HasAccessibleChildren() override;

  checked_value<uint32> m_textColor;
  checked_value<uint32> m_selectedTextColor;
  checked_value<uint32> m_highlightBackgroundColor;
  checked_value<uint32> m_highlightTextColor;
  checked_value<uint32> m_selectedBackgroundColor;
  checked_value<uint32> m_backgroundColor;
  String m_text;
  boost::shared_ptr<DIBits> m_pIcon;
  checked_value<String> m_toolTipOverride;
  int m_nFontIndex;
  bool m_bSelected;
  bool m_bHighlighted = false;
  int m_nTextIndent = 4;
  int m_nInset;
  checked_value<uint32> m_swatchColor;
  checked_value<int> m_number;
};

} // namespace UI
