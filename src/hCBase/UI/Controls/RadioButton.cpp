/*
 * Draws a square box with a sibling text label and keeps its on state in a bool controller, which
 * is either the button's own or an adapter over one index of a choice parameter. A click goes
 * through WriteOn to the parameter, and the controller's change signal then repaints the button
 * and emits m_stateChanged. Constructors must install the adapter before Construct, which connects
 * to whichever controller is current. The label belongs to the parent window, so the window hooks
 * pass on position, visibility and opacity by hand, and GetLabel checks that it still exists.
 */
#include "UI/Controls/RadioButton.h"

#include "Controller/EnumToBool.h"
#include "UI/Controls/Text.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"

#include <boost/any.hpp>

namespace UI {

namespace {

// The top byte is the alpha, which Draw extracts and passes on separately.
const uint32 kDefaultFill = 0xFF000000u;
const uint32 kDefaultOutline = 0xFFEEEEEEu;
const uint32 kDefaultSelected = 0xFFEEEEEEu;

Controller::EnumParam* EnumAt(Frame* frame, const String& keyPath)
{
  if (!frame)
    return nullptr;
  const boost::any value = frame->ValueForKeyPath(keyPath);
  // The pointer form of any_cast yields null instead of throwing when the value holds another
  // type, so a wrong key path ends as a null parameter.
  if (const auto* param = boost::any_cast<Controller::EnumParam*>(&value))
    return *param;
  return nullptr;
}

} // namespace

RadioButton::RadioButton(Frame* frame, Window* parent, const String& name, const String& enumKeyPath, int index)
  : Button(frame, parent, name, Push)
  , ParamView<bool>(this)
{
  // A null parameter leaves the view's own controller in place, so Construct works the same either
  // way.
  MakeEnumAdapter(EnumAt(frame, enumKeyPath), index);
  Construct();
}

RadioButton::RadioButton(Frame* frame, Window* parent, const String& name, Controller::EnumParam* param, int index)
  : Button(frame, parent, name, Push)
  , ParamView<bool>(this)
{
  MakeEnumAdapter(param, index);
  Construct();
}

RadioButton::RadioButton(Frame* frame, Window* parent, const String& name, const String& labelText)
  : Button(frame, parent, name, Push)
  , ParamView<bool>(this)
{
  Construct();
  // Must follow Construct, which creates the label that receives the text.
  SetLabelText(labelText);
}

RadioButton::~RadioButton()
{
  // The pointer leads to a local variable of a running OnClicked, which must not touch the button
  // once this is set.
  if (m_pDestroyed)
    *m_pDestroyed = true;
}

void RadioButton::MakeEnumAdapter(Controller::EnumParam* param, int index)
{
  if (!param)
    return;
  Controller::EnumToBool* adapter =
    new Controller::EnumToBool(param, static_cast<unsigned int>(index), checked_value<unsigned int>());
  // A child object: it dies with the button, after the parameter view has let go of it.
  Object::AddChild(adapter);
  SetController(adapter);
  // Set only together with the adapter, so the direct writes in WriteOn and the reads in IsOn
  // concern the same choice.
  m_pEnum = param;
  m_uEnumIndex = static_cast<unsigned int>(index);
}

void RadioButton::Construct()
{
  m_layoutMode = 1;
  Text* label = new Text(m_pFrame, m_pParent, String("RadioButton %1 Label Text").Arg(GetName()), String(""),
                         checked_value<unsigned int>(), 4);
  m_pLabel = label;
  // The parent may destroy the label first; the token lets GetLabel notice this instead of
  // returning a dangling pointer.
  m_labelAlive = label->GetTrackingToken();
  m_clicked.Connect(this, &RadioButton::OnClicked);
  Refresh();
  GetController()->m_valueChanged.Connect(this, &RadioButton::OnParameterChanged);
  Invalidate();
  m_stateChanged.Emit();
}

Text* RadioButton::GetLabel() const
{
  if (m_pLabel == nullptr || m_labelAlive.expired())
    return nullptr;
  return m_pLabel;
}

bool RadioButton::IsOn() const
{
  return GetController()->Get();
}

void RadioButton::SetOn(bool on)
{
  WriteOn(on);
}

void RadioButton::WriteOn(bool on)
{
  // A choice is written directly, not through the adapter: the choice's listeners may delete this button
  // and the adapter with it while the write runs. The choice sees the same gesture either way.
  if (m_pEnum)
  {
    // Turning off is ignored for a choice: it can only move to another index, and this button
    // knows only its own.
    if (on)
      m_pEnum->SetAsGesture(m_uEnumIndex);
    return;
  }
  GetController()->SetAsGesture(on);
}

void RadioButton::OnClicked()
{
  // A selected button stays selected: only another choice deselects it.
  if (IsOn())
    return;
  // The parameter's listeners may delete this button. (Its tracking token cannot tell: this runs as a
  // slot of its own signal, which holds the token for the call.)
  bool destroyed = false;
  // A listener may click this button again during the write. The inner click then owns
  // m_pDestroyed, so it keeps the outer click's flag and passes a destruction on to it.
  bool* const outer = m_pDestroyed;
  m_pDestroyed = &destroyed;
  WriteOn(true);
  if (destroyed)
  {
    if (outer)
      *outer = true;
    // The members are gone at this point, so m_pDestroyed is not restored and m_selected is not
    // emitted.
    return;
  }
  // Restored before the signal, because a listener of m_selected may also delete the button and
  // the local flag is about to go out of scope.
  m_pDestroyed = outer;
  m_selected.Emit();
}

void RadioButton::OnParameterChanged(const bool&)
{
  Invalidate();
  m_stateChanged.Emit();
}

// --- label -------------------------------------------------------------------------------------------

String RadioButton::GetLabelText() const
{
  Text* label = GetLabel();
  return label ? label->GetText() : String("");
}

void RadioButton::SetLabelText(const String& text)
{
  if (Text* label = GetLabel())
    label->SetText(text);
  FitToLabel();
}

void RadioButton::FitToLabel()
{
  PlaceLabel();
  Text* label = GetLabel();
  const int h = GetHeight();
  // The width covers box, gap and label: height 16, spacing 4 and a label 50 wide give 70 by 16.
  // Without a label the gap remains.
  SetFixedSize(h + m_nLabelSpacing + (label ? label->GetWidth() : 0), h);
}

void RadioButton::SetLabelOffsetY(int offset)
{
  m_nLabelOffsetY = offset;
  FitToLabel();
}

void RadioButton::SetLabelSpacing(int spacing)
{
  m_nLabelSpacing = spacing;
  FitToLabel();
}

void RadioButton::PlaceLabel()
{
  Text* label = GetLabel();
  if (!label)
    return;
  const int h = GetHeight();
  // Centres the label on the box in parent coordinates. With top 100, height 16, label height 12
  // and no offset, the label's top is 100 + 8 - 6 + 1 = 103.
  label->SetRect(m_rect.left + h + m_nLabelSpacing, m_rect.top + h / 2 - label->GetHeight() / 2 + m_nLabelOffsetY + 1,
                 label->GetWidth(), label->GetHeight());
}

// --- window hooks ------------------------------------------------------------------------------------

void RadioButton::Draw(DrawContext& dc)
{
  const int h = GetHeight();
  // Both directions use the height, so the box stays square at the left edge however wide the
  // label makes the button.
  const Rect box(0, h - 1, 0, h - 1);
  // Each colour brings its own alpha.
  const uint32 fill = GetPaletteColor(String("RadioButtonFillColor")).GetValueOr(kDefaultFill);
  const uint32 outline = GetPaletteColor(String("RadioButtonOutlineColor")).GetValueOr(kDefaultOutline);
  dc.DrawRect(box, 1, fill, static_cast<uint8>(fill >> 24));
  dc.DrawRect(box, 0, outline, static_cast<uint8>(outline >> 24));
  if (IsOn())
  {
    const uint32 selected = GetPaletteColor(String("RadioButtonSelectedColor")).GetValueOr(kDefaultSelected);
    // The mark is inset by two pixels on each side: at height 16 the box runs from 0 to 15 and the
    // mark from 2 to 13.
    dc.DrawRect(Rect(2, h - 3, 2, h - 3), 1, selected, static_cast<uint8>(selected >> 24));
  }
  Window::Draw(dc);
}

String RadioButton::GetWindowType()
{
  return String("RadioButton");
}

bool RadioButton::HasAccessibleChildren()
{
  return false;
}

void RadioButton::OnShow()
{
  if (Text* label = GetLabel())
    label->Show();
}

void RadioButton::OnHide()
{
  if (Text* label = GetLabel())
    label->Hide();
}

void RadioButton::OnEnabledChanged(bool enabled)
{
  Button::OnEnabledChanged(enabled);
  if (Text* label = GetLabel())
    label->SetOpacity(enabled ? 255 : GetDisabledOpacity());
}

void RadioButton::OnRectChanged()
{
  // Only moves the label. FitToLabel would set this window's size again from inside its own rect
  // change.
  PlaceLabel();
}

void RadioButton::OnAlphaChanged()
{
  if (Text* label = GetLabel())
    label->SetAlpha(m_uAlpha);
}

} // namespace UI
