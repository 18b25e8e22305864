/*
 * Shows a text field that is edited in a native inline editor and can hold a number beside its
 * text. Set or typed text passes through Validate, which clamps a number and rewrites the text to
 * match; ShowText hands the result to the child, Text or MultiText, and OnRectChanged places it
 * anew. SetText reports a change through m_textChanged, an accepted edit or a reset to the default
 * goes through m_textEntered, and SetValue emits neither.
 */
#include "UI/Controls/Edit.h"

#include "TestAutomation/TestAutomation.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/Text.h"
#include "UI/Cursor.h"
#include "UI/Keyboard.h"
#include "UI/PlatformSupport.h"

#include <vector>

namespace UI {
namespace {

const unsigned int kF2Key = 113;
const unsigned int kActivateKey = 4096;

} // namespace

Edit::Edit(Frame* frame, Window* parent, const String& name, const String& text, bool multiLine)
  : Window(frame, parent, name)
  , m_bMultiLine(multiLine)
  , m_text(text)
{
  if (m_bMultiLine) {
    m_pMultiText = new MultiText(frame, this, String("Edit MultiText"), text);
    m_pMultiText->SetAlignment(m_alignment);
  } else {
    m_pText = new Text(frame, this, String("Edit Text"), text, checked_value<unsigned int>(), 4,
                       checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  }
  SetCursor(Cursor(Cursor::kIBeam));
  SetRect(m_rect.left, m_rect.top, 100, 20);
}

Edit::~Edit() = default;

float Edit::Clamp(float value) const
{
  if (value < m_fMin)
    return m_fMin;
  if (value > m_fMax)
    return m_fMax;
  return value;
}

// Rewrites the text in place and sets the value, or leaves it empty. In a range of 0 to 10 without
// decimals, 12 becomes 10 in both. Text that is no number is emptied, unless hex mode handles it.
void Edit::Validate(String& text, checked_value<float>& value) const
{
  value.Reset();
  // A maximum below the minimum turns number checking off: the text stays as entered and has no
  // value.
  if (text.IsEmpty() || m_fMax < m_fMin)
    return;
  const checked_value<float> number = text.ToFloatNoNaN();
  if (number.IsValid()) {
    value = Clamp(number.GetValue());
    text = String("%1").Arg(value.GetValue(), m_decimals);
    return;
  }
  if (m_bHexMode) {
    // The decimal reading came first, so 10 means ten even in hex mode. A text with neither prefix
    // is kept, without a value.
    String prefix;
    if (text.StartsWith(String("0x")))
      prefix = String("0x");
    else if (text.StartsWith(String("$")))
      prefix = String("$");
    else
      return;
    const checked_value<unsigned int> parsed = text.Replace(prefix, String("")).ToUInt(16);
    if (!parsed.IsValid()) {
      text = String();
      return;
    }
    // With a maximum of 16, $20 parses as 32, is clamped to 16 and reads 0x10. An entry within the
    // range is shown from the parsed integer, so digits that a float would round are kept.
    const float clamped = Clamp(static_cast<float>(parsed.GetValue()));
    value = clamped;
    // The text shows the value held: an entry outside the range reads as the bound it was clamped to.
    const unsigned int shown = clamped == static_cast<float>(parsed.GetValue())
                                 ? parsed.GetValue()
                                 : static_cast<unsigned int>(clamped < 0.0f ? 0.0f : clamped);
    text = String("0x%1").Arg(shown, 16);
    return;
  }
  text = String();
}

String Edit::FormatValue() const
{
  if (!m_value.IsValid())
    return String();
  return String("%1").Arg(m_value.GetValue(), m_decimals);
}

void Edit::ShowText()
{
  if (m_pText != nullptr)
    m_pText->SetText(m_text);
  if (m_pMultiText != nullptr)
    m_pMultiText->SetText(m_text);
}

// The first call takes the text as the tooltip and marks it as the field's own. Later calls keep
// it in step until m_bForeignToolTip is set, after which the tooltip is left alone.
void Edit::FollowToolTip()
{
  if (!m_bToolTipSet) {
    m_bForeignToolTip = false;
    m_toolTipText = m_text;
    m_bToolTipSet = true;
    return;
  }
  if (!m_bForeignToolTip)
    m_toolTipText = m_text;
}

void Edit::SetText(const String& text)
{
  String validated = text;
  // Sets m_value before the comparison below, so the value is renewed even when the text is
  // unchanged and no signal follows.
  Validate(validated, m_value);
  if (validated == m_text)
    return;
  m_text = validated;
  ShowText();
  OnRectChanged();
  FollowToolTip();
  m_textChanged.Emit();
}

// Takes the number as given, without clamping it to the range.
void Edit::SetValue(float value)
{
  // A value that is no number leaves the field without one.
  if (value != value)
    m_value.Reset();
  else
    m_value = value;
  m_text = FormatValue();
  ShowText();
  OnRectChanged();
}

void Edit::SetFontIndex(int index)
{
  // A negative index stands for no font slot. The text's width depends on the font, hence the new
  // layout at the end.
  const checked_value<unsigned int> slot =
    index < 0 ? checked_value<unsigned int>() : checked_value<unsigned int>(static_cast<unsigned int>(index));
  if (m_pText != nullptr)
    m_pText->SetFont(slot);
  if (m_pMultiText != nullptr)
    m_pMultiText->SetFont(slot);
  OnRectChanged();
}

void Edit::RunInlineEditor()
{
  if (!m_bEditable || m_bEditing)
    return;
  // The listeners, and then the editor's nested loop, may destroy the field.
  const auto alive = m_life.Watch();
  m_editStarted.Emit();
  if (!*alive)
    return;
  // The editor works on a copy, so a cancelled edit leaves m_text as it was.
  String text = m_text;
  TestAutomation::RecordEvent(String("EditText"), String("InLineEdit"));
  // Blocks a second editor while the nested loop runs; OnLeftDown and OnKeyPress test it too.
  m_bEditing = true;
  Invalidate();

  const int width = GetWidth();
  const int height = GetHeight();
  // A multi-line field opens the editor near its top edge, not at its middle; at a height of 20
  // both come to 9 pixels down.
  const Point centre(m_canvasPosition.x + width / 2 - 2,
                     m_bMultiLine ? m_canvasPosition.y + 9 : m_canvasPosition.y + height / 2 - 1);
  const bool accepted = Native::RunInlineEditor(m_pFrame, centre, text, checked_value<int>(width),
                                                std::vector<uint8_t>(), false, m_alignment);
  if (!*alive)
    return;
  m_bEditing = false;
  Invalidate();
  if (!accepted)
    return;
  // Unlike SetText, there is no comparison with the old text: accepting it unchanged still emits
  // m_textEntered.
  Validate(text, m_value);
  m_text = text;
  ShowText();
  OnRectChanged();
  FollowToolTip();
  m_textEntered.Emit();
}

String Edit::GetWindowType()
{
  return String("Edit");
}

String Edit::GetBoundParameterName()
{
  return String("");
}

bool Edit::HasAccessibleChildren()
{
  return false;
}

void Edit::OnEnabledChanged(bool enabled)
{
  if (m_bDimWhenDisabled)
    SetOpacity(enabled ? 255 : 120);
}

void Edit::OnRectChanged()
{
  const int width = GetWidth();
  const int height = GetHeight();
  if (m_pMultiText != nullptr) {
    m_pMultiText->SetRect(m_margin, m_margin, width - 2 * m_margin, height - 2 * m_margin);
    return;
  }
  if (m_pText == nullptr)
    return;
  // In a field 100 wide with a margin of 4, a text 30 wide starts at 4, at 35 when centred and at
  // 66 when right-aligned.
  const int textWidth = m_pText->GetTextWidth(m_text);
  int x = m_margin;
  if (m_alignment == 1)
    x = (width - textWidth) / 2;
  else if (m_alignment == 2)
    x = width - m_margin - textWidth;
  const int textHeight = m_pText->GetHeight();
  m_pText->SetRect(x, height / 2 - textHeight / 2, m_pText->GetWidth(), textHeight);
}

void Edit::OnColorChanged()
{
  if (m_pText != nullptr)
    m_pText->SetColor(m_uColor);
  if (m_pMultiText != nullptr)
    m_pMultiText->SetColor(m_uColor);
}

void Edit::OnAlphaChanged()
{
  if (m_pText != nullptr)
    m_pText->SetAlpha(m_uAlpha);
  if (m_pMultiText != nullptr)
    m_pMultiText->SetAlpha(m_uAlpha);
}

bool Edit::OnLeftDown(const Point&, unsigned int)
{
  if (m_bEditing)
    return true;
  // With Alt down the option signal goes before the default value; with neither set up, the click
  // opens the editor as usual.
  if (Keyboard::IsAltDown()) {
    if (m_bOptionClickSignal) {
      m_optionClicked.Emit();
      return true;
    }
    if (m_defaultValue.IsValid()) {
      m_value = m_defaultValue.GetValue();
      m_text = FormatValue();
      ShowText();
      OnRectChanged();
      m_textEntered.Emit();
      return true;
    }
  }
  SetFocus();
  // The field may be gone when this returns, so no member is touched afterwards.
  RunInlineEditor();
  return true;
}

bool Edit::OnKeyPress(unsigned int key, unsigned int, bool)
{
  // These keys count as handled even when the field is not editable and no editor opens; other
  // keys are then passed on.
  if (key == kF2Key || key == kActivateKey)
  {
    RunInlineEditor();
    return true;
  }
  // The field has the keyboard as a text field does: any other key opens the editor, which takes that
  // key as its first, as a click opens it (the text selected, so typing replaces it). Tab moves the focus
  // on and Escape is the window's.
  if (key == Keyboard::kKeyTab || key == Keyboard::kKeyEscape || !m_bEditable || m_bEditing)
    return false;
  RunInlineEditor();
  return true;
}

} // namespace UI
