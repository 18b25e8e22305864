/*
 * Shows and switches a boolean parameter with a button whose picture, icon and caption colour
 * depend on the value and, except for the icon picture, on whether the button is down. The value
 * lives in the controller: IsOn reads it there and WriteValue is the one way it is written, so
 * drawing and clicks work from the same state. While the value is on, the button is registered
 * with an optional pulse timer, which prompts repaints of an overlay. Changes to the value arrive
 * in OnValueChanged, which keeps that registration in step.
 */
#include "UI/Controls/OnOffButton.h"

#include "UI/Canvas.h"
#include "UI/Controls/PulseOverlayTimer.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Drawing/StretchableBits.h"
#include "UI/Text/Font.h"

#include <algorithm>

namespace UI {
namespace {

// The caption is kept as a property, so a change made through the property also repaints the
// button.
const char* const kCaptionProperty = "Caption";

} // namespace

OnOffButton::OnOffButton(Frame* frame, Window* parent, const String& name, Controller::BoolParam* param)
  : PixmapButton(frame, parent, name)
  , ParamView<bool>(this, param)
{
  Construct();
}

OnOffButton::OnOffButton(Frame* frame, Window* parent, const String& name, const String& paramKeyPath)
  : PixmapButton(frame, parent, name)
  , ParamView<bool>(this, paramKeyPath)
{
  Construct();
}

void OnOffButton::Construct()
{
  if (Util::PropertyHolder::PropertyValue* property = AddProperty<String>(String(kCaptionProperty), String()))
    property->changed->Connect(this, &OnOffButton::OnCaptionChanged);
  m_clicked.Connect(this, &OnOffButton::OnClicked);
  m_optionClicked.Connect(this, &OnOffButton::OnOptionClicked);
  Refresh();
}

// The timer was given this button's pointer and must not call it once it is gone.
OnOffButton::~OnOffButton()
{
  LeavePulseTimer();
}

// --- value ------------------------------------------------------------------------------------------

bool OnOffButton::IsOn() const
{
  // The button keeps no copy of the value that could go stale.
  return GetController()->Get();
}

void OnOffButton::WriteValue(bool value)
{
  GetController()->SetAsGesture(value);
}

void OnOffButton::SetOn(bool on)
{
  // Setting the value it already has writes nothing and emits nothing.
  if (on == IsOn())
    return;
  WriteValue(on);
  m_toggled.Emit();
}

void OnOffButton::OnClicked()
{
  if (!m_bToggleOnClick)
    return;
  const bool before = IsOn();
  WriteValue(!before);
  // The value is read back, and m_toggled is emitted only if the write really changed it. The
  // repaint and the status text follow either way.
  if (IsOn() != before)
    m_toggled.Emit();
  Invalidate();
  EmitStatusText();
}

// Resets to m_resetValue when one is set, otherwise to the controller's default. The first way
// reports a change through m_toggled, the second through the status text.
void OnOffButton::OnOptionClicked()
{
  if (m_resetValue.IsValid())
  {
    if (IsOn() != m_resetValue.GetValue())
    {
      WriteValue(m_resetValue.GetValue());
      m_toggled.Emit();
    }
    return;
  }
  const bool before = IsOn();
  WriteValue(GetController()->GetDefault());
  if (IsOn() != before)
    EmitStatusText();
}

void OnOffButton::EmitStatusText()
{
  // Without a status name nothing is reported; with the name "Loop" the text reads "Loop: On" or
  // "Loop: Off".
  if (m_statusName.IsEmpty())
    return;
  m_statusTextChanged.Emit(String("%1: %2").Arg(m_statusName).Arg(IsOn() ? "On" : "Off"));
}

// The argument is not needed, because UpdatePulse reads the value through IsOn.
void OnOffButton::OnValueChanged(bool)
{
  UpdatePulse();
}

// The caption names the parameter, and the window's own name stands in when the caption is empty.
String OnOffButton::GetBoundParameterName()
{
  const String caption = GetCaption();
  return caption.IsEmpty() ? GetName() : caption;
}

// --- caption ----------------------------------------------------------------------------------------

String OnOffButton::GetCaption() const
{
  return GetProperty<String>(String(kCaptionProperty)).GetValueOr(String(""));
}

void OnOffButton::SetCaption(const String& caption)
{
  // The repaint comes from the property's changed signal, which Construct connects to
  // OnCaptionChanged.
  SetProperty<String>(String(kCaptionProperty), caption);
}

void OnOffButton::OnCaptionChanged()
{
  Invalidate();
}

void OnOffButton::Redraw()
{
  Invalidate();
}

void OnOffButton::SetCaptionColors(uint32_t on, uint32_t onPressed, uint32_t off, uint32_t offPressed)
{
  m_onCaptionColor = on;
  m_onPressedCaptionColor = onPressed;
  m_offCaptionColor = off;
  m_offPressedCaptionColor = offPressed;
  Invalidate();
}

void OnOffButton::SetCaptionAndColors(const String& caption, uint32_t on, uint32_t onPressed, uint32_t off,
                                      uint32_t offPressed, int offsetX, int offsetY)
{
  SetCaption(caption);
  SetCaptionColors(on, onPressed, off, offPressed);
  m_captionOffsetX = offsetX;
  m_captionOffsetY = offsetY;
  // The offsets were set after the calls above, so they need a repaint of their own.
  Invalidate();
}

// --- pictures ---------------------------------------------------------------------------------------

void OnOffButton::SetStateImages(const boost::shared_ptr<DIBits>& on, const boost::shared_ptr<DIBits>& onPressed,
                                 const boost::shared_ptr<DIBits>& off, const boost::shared_ptr<DIBits>& offPressed)
{
  m_pOnImage = on;
  m_pOnPressedImage = onPressed;
  m_pOffImage = off;
  m_pOffPressedImage = offPressed;
  // The off picture alone sets the button's size; without it the size stays as it is.
  if (m_pOffImage)
    SetFixedSize(m_pOffImage->m_nWidth, m_pOffImage->m_nHeight);
  Invalidate();
}

void OnOffButton::SetStretchableStateImages(const String& on, const String& onPressed, const String& off,
                                            const String& offPressed, int left, int right, int top, int bottom)
{
  m_pOnStretchImage.reset(new StretchableBits(on, left, right, top, bottom));
  m_pOnPressedStretchImage.reset(new StretchableBits(onPressed, left, right, top, bottom));
  m_pOffStretchImage.reset(new StretchableBits(off, left, right, top, bottom));
  m_pOffPressedStretchImage.reset(new StretchableBits(offPressed, left, right, top, bottom));
  // Here the pictures take the button's size, the reverse of SetStateImages, and OnRectChanged
  // keeps them in step.
  SizeStretchImages();
  m_bAutoSize = false;
  Invalidate();
}

void OnOffButton::SizeStretchImages()
{
  for (const boost::shared_ptr<StretchableBits>& image :
       { m_pOnStretchImage, m_pOnPressedStretchImage, m_pOffStretchImage, m_pOffPressedStretchImage })
  {
    // A state without a stretchable picture is skipped.
    if (image)
      image->SetSize(GetWidth(), GetHeight());
  }
}

void OnOffButton::OnRectChanged()
{
  PixmapButton::OnRectChanged();
  SizeStretchImages();
}

void OnOffButton::SetStateIconPositions(const boost::shared_ptr<DIBits>& offIcon,
                                        const boost::shared_ptr<DIBits>& onIcon, const Point& offPosition,
                                        const Point& onPosition, bool absolute)
{
  m_pOffIcon = offIcon;
  m_pOnIcon = onIcon;
  m_offIconPosition = offPosition;
  m_onIconPosition = onPosition;
  // True takes the positions as they are; false takes them as offsets that centre the icon when
  // zero.
  m_bIconPositionsAbsolute = absolute;
  Invalidate();
}

void OnOffButton::SetStateIconsAt(const boost::shared_ptr<DIBits>& offIcon, const boost::shared_ptr<DIBits>& onIcon,
                                  const Point& offPosition, const Point& onPosition)
{
  SetStateIconPositions(offIcon, onIcon, offPosition, onPosition, true);
}

void OnOffButton::SetStateIcons(const boost::shared_ptr<DIBits>& offIcon, const boost::shared_ptr<DIBits>& onIcon,
                                const Point& offOffset, const Point& onOffset)
{
  SetStateIconPositions(offIcon, onIcon, offOffset, onOffset, false);
}

void OnOffButton::SetStateIcon(const boost::shared_ptr<DIBits>& icon, const Point& offset)
{
  SetStateIcons(icon, icon, offset, offset);
}

void OnOffButton::SetIcons(const boost::shared_ptr<DIBits>&, const boost::shared_ptr<DIBits>&, const Point&,
                           const Point&)
{
  // An on/off button's icons follow its value, not its down state: see SetStateIcons.
}

// Chooses by value and down state. A stretchable picture wins over a plain one for the same state,
// so plain pictures set later stay hidden behind it. The result is null when the state has
// neither.
boost::shared_ptr<DIBits> OnOffButton::GetStateImage()
{
  const bool on = IsOn();
  const boost::shared_ptr<StretchableBits>& stretch =
    on ? (m_bDown ? m_pOnPressedStretchImage : m_pOnStretchImage)
       : (m_bDown ? m_pOffPressedStretchImage : m_pOffStretchImage);
  if (stretch)
    return stretch->GetDIBits();
  return on ? (m_bDown ? m_pOnPressedImage : m_pOnImage) : (m_bDown ? m_pOffPressedImage : m_pOffImage);
}

boost::shared_ptr<DIBits> OnOffButton::GetStateIcon(Point& position)
{
  const bool on = IsOn();
  const boost::shared_ptr<DIBits>& icon = on ? m_pOnIcon : m_pOffIcon;
  // Without an icon, position is left untouched.
  if (!icon)
    return icon;
  const Point& place = on ? m_onIconPosition : m_offIconPosition;
  if (m_bIconPositionsAbsolute)
  {
    position = place;
  }
  else
  {
    // Centres the icon and then shifts it: width 100, an icon 16 wide and an offset of 5 give 50 +
    // 5 - 8 = 47.
    position.x = GetWidth() / 2 + place.x - icon->m_nWidth / 2;
    position.y = GetHeight() / 2 + place.y - icon->m_nHeight / 2;
  }
  // The icon moves down one pixel with the pressed button, for absolute positions too.
  if (m_bDown && m_bShiftPressedIcon)
    position.y += 1;
  return icon;
}

void OnOffButton::OnDownChanged()
{
  PixmapButton::OnDownChanged();
  // The overlay's picture and position depend on the down state.
  if (m_pOverlayImage)
    Invalidate();
}

// --- pulse ------------------------------------------------------------------------------------------

void OnOffButton::SetPulseOverlay(PulseOverlayTimer* timer, const boost::shared_ptr<DIBits>& overlay,
                                  const boost::shared_ptr<DIBits>& pressedOverlay, const Point& overlayPosition,
                                  const Point& pressedOverlayPosition)
{
  m_overlayPosition = overlayPosition;
  m_pressedOverlayPosition = pressedOverlayPosition;
  // Has to come before m_pPulseTimer is replaced, since it unregisters from the timer stored
  // there.
  LeavePulseTimer();
  m_pPulseTimer = timer;
  m_pOverlayImage = overlay;
  m_pPressedOverlayImage = pressedOverlay;
  // A button that is already on starts pulsing at once; a null timer leaves the overlay undrawn.
  if (m_pPulseTimer != nullptr)
    UpdatePulseRegistration();
  Invalidate();
}

// May be called repeatedly: the flag lets only a registered button unregister.
void OnOffButton::LeavePulseTimer()
{
  if (m_bPulseRegistered && m_pPulseTimer != nullptr)
    m_pPulseTimer->Unregister(this);
  m_bPulseRegistered = false;
}

// Keeps the button registered just while its value is on. The flag prevents a second registration
// when the value is reported again unchanged.
void OnOffButton::UpdatePulseRegistration()
{
  if (m_pPulseTimer == nullptr)
    return;
  const bool on = IsOn();
  if (on && !m_bPulseRegistered)
  {
    m_pPulseTimer->Register(this, false);
    m_bPulseRegistered = true;
  }
  else if (!on && m_bPulseRegistered)
  {
    LeavePulseTimer();
  }
  Invalidate();
}

void OnOffButton::UpdatePulse()
{
  if (m_pPulseTimer != nullptr)
    UpdatePulseRegistration();
  Invalidate();
}

void OnOffButton::OnPulseOverlay(int, uint8_t)
{
  // The arguments are not kept; Draw asks the timer for the alpha when it paints.
  Invalidate();
}

void OnOffButton::OnPulseOverlayTimerDestroyed(PulseOverlayTimer* timer)
{
  if (timer != m_pPulseTimer)
    return;
  // Forgotten without Unregister, as the timer itself is going away. Notice from a timer that has
  // since been replaced is ignored above.
  m_pPulseTimer = nullptr;
  m_bPulseRegistered = false;
  Invalidate();
}

// Lowers the button's effective alpha by what the pulse lacks to 255. At effective 255, a pulse of
// 200 gives 200; a pulse of 50 gives 50 with a pressed picture and 95 without one. The two
// formulas meet at a pulse of 95, so the fade has no jump.
uint8_t OnOffButton::GetOverlayAlpha(uint8_t pulseAlpha) const
{
  const int effective = m_uEffectiveAlpha;
  // With one picture the overlay never fades out completely; a pressed picture of its own fades fully.
  const int alpha = (m_pPressedOverlayImage || pulseAlpha > 94) ? effective - (255 - pulseAlpha) : effective - 160;
  // Effective 128 with a pulse of 100 gives -27, which the cast alone would turn into 229, nearly
  // opaque.
  return static_cast<uint8_t>(std::max(0, alpha));
}

// --- drawing ----------------------------------------------------------------------------------------

void OnOffButton::Draw(DrawContext& dc)
{
  // The base draws first, so the caption and then the overlay lie on top.
  PixmapButton::Draw(dc);

  const String caption = GetCaption();
  if (!caption.IsEmpty())
  {
    const bool on = IsOn();
    const checked_value<uint32_t>& color =
      on ? (m_bDown ? m_onPressedCaptionColor : m_onCaptionColor)
         : (m_bDown ? m_offPressedCaptionColor : m_offCaptionColor);
    Canvas* canvas = GetCanvas();
    Font* font = canvas != nullptr ? canvas->GetFont(m_captionFontIndex, false) : nullptr;
    // Without a font only the caption is left out; the overlay below is still drawn.
    if (font != nullptr)
    {
      // Width 100, a caption 60 wide and an offset of 3 put x at 23.
      const int x = (GetWidth() - font->GetStringWidth(caption)) / 2 + m_captionOffsetX;
      const int y = (GetHeight() - font->GetHeight()) / 2 + m_captionOffsetY;
      dc.DrawText(*font, Point(x, y), caption, color.GetValue(), m_uEffectiveAlpha);
    }
  }

  // The overlay belongs to the on state and needs a picture and a timer that reports a nonzero
  // state for this button.
  if (!IsOn() || !m_pOverlayImage || m_pPulseTimer == nullptr || m_pPulseTimer->GetClientState(this) == 0)
    return;
  const uint8_t pulseAlpha = m_pPulseTimer->GetClientAlpha(this);
  const bool pressedPicture = m_bDown && m_pPressedOverlayImage;
  // A pressed button without a pressed picture shows the normal overlay, but at the pressed
  // position.
  const DIBits& overlay = pressedPicture ? *m_pPressedOverlayImage : *m_pOverlayImage;
  const Point& position = m_bDown ? m_pressedOverlayPosition : m_overlayPosition;
  dc.DrawDIBits(overlay, overlay.GetRect(), position, GetOverlayAlpha(pulseAlpha));
}

} // namespace UI
