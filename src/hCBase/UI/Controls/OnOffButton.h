#pragma once

#include "UI/Controls/PixmapButton.h"
#include "UI/Controls/PulseOverlayTimerClient.h"
#include "UI/ParamView.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace UI {

class PulseOverlayTimer;
class StretchableBits;

// A two-state switch bound to a bool parameter: a click flips it. It shows one of four state pictures
// (on or off, up or down; plain, or nine-patch pictures that follow the window size), an optional icon
// per state, an optional caption in one of four state colours and, while on, an overlay picture whose
// transparency pulses with a shared PulseOverlayTimer.
class OnOffButton : public PixmapButton, public ParamView<bool>, public PulseOverlayTimerClient
{
public:
  OnOffButton(Frame* frame, Window* parent, const String& name, Controller::BoolParam* param = nullptr);
  OnOffButton(Frame* frame, Window* parent, const String& name, const String& paramKeyPath);
  ~OnOffButton() override;

  bool IsOn() const;
  // Writes the value when it differs (inside a gesture unless one is open) and emits m_toggled.
  void SetOn(bool on);

  String GetCaption() const;
  void SetCaptionColors(uint32_t on, uint32_t onPressed, uint32_t off, uint32_t offPressed);
  void SetCaptionAndColors(const String& caption, uint32_t on, uint32_t onPressed, uint32_t off, uint32_t offPressed,
                           int offsetX, int offsetY);
  // The off picture, when there is one, fixes the window size.
  void SetStateImages(const boost::shared_ptr<DIBits>& on, const boost::shared_ptr<DIBits>& onPressed,
                      const boost::shared_ptr<DIBits>& off, const boost::shared_ptr<DIBits>& offPressed);
  // Nine-patch pictures from the embedded resources, sized to the window from now on.
  void SetStretchableStateImages(const String& on, const String& onPressed, const String& off,
                                 const String& offPressed, int left, int right, int top, int bottom);
  // Icons at these top-left corners.
  void SetStateIconsAt(const boost::shared_ptr<DIBits>& offIcon, const boost::shared_ptr<DIBits>& onIcon,
                       const Point& offPosition, const Point& onPosition);
  // Icons centred, moved by the offsets.
  void SetStateIcons(const boost::shared_ptr<DIBits>& offIcon, const boost::shared_ptr<DIBits>& onIcon,
                     const Point& offOffset, const Point& onOffset);
  // One icon for both states, centred and moved by the offset.
  void SetStateIcon(const boost::shared_ptr<DIBits>& icon, const Point& offset);
  // The timer is not owned.
  void SetPulseOverlay(PulseOverlayTimer* timer, const boost::shared_ptr<DIBits>& overlay,
                       const boost::shared_ptr<DIBits>& pressedOverlay, const Point& overlayPosition,
                       const Point& pressedOverlayPosition);
  void SetStatusName(const String& name) { m_statusName = name; }
  bool IsPulseRegistered() const { return m_bPulseRegistered; }
  // The overlay's alpha for the pulse alpha a (see Draw); public so that the rule can be checked alone.
  uint8_t GetOverlayAlpha(uint8_t pulseAlpha) const;

  // --- its own operations, in this order ---
  virtual void Redraw();
  virtual void SetCaption(const String& caption);
  virtual void OnCaptionChanged();
  virtual void EmitStatusText();
  virtual void UpdatePulse();

  // --- PixmapButton, Button, Window ---
  void SetIcons(const boost::shared_ptr<DIBits>& normal, const boost::shared_ptr<DIBits>& pressed,
                const Point& normalOffset, const Point& pressedOffset) override;
  boost::shared_ptr<DIBits> GetStateImage() override;
  boost::shared_ptr<DIBits> GetStateIcon(Point& position) override;
  void OnDownChanged() override;
  void Draw(DrawContext& dc) override;
  String GetBoundParameterName() override;
  bool FillAutomationInfo(TestAutomation::RPCReply& reply) override;
  void OnRectChanged() override;

  // --- ParamView, PulseOverlayTimerClient ---
  void OnValueChanged(bool value) override;
  void OnPulseOverlay(int state, uint8_t alpha) override;
  void OnPulseOverlayTimerDestroyed(PulseOverlayTimer* timer) override;

  Signal<const String&> m_statusTextChanged;
  Signal<> m_toggled;
  boost::shared_ptr<DIBits> m_pOnImage;
  boost::shared_ptr<DIBits> m_pOnPressedImage;
  boost::shared_ptr<DIBits> m_pOffImage;
  boost::shared_ptr<DIBits> m_pOffPressedImage;
  boost::shared_ptr<DIBits> m_pOverlayImage;
  boost::shared_ptr<DIBits> m_pPressedOverlayImage;
  boost::shared_ptr<DIBits> m_pOnIcon;
  boost::shared_ptr<DIBits> m_pOffIcon;
  Point m_overlayPosition;
  Point m_pressedOverlayPosition;
  Point m_onIconPosition;
  Point m_offIconPosition;
  bool m_bIconPositionsAbsolute = false;
  boost::shared_ptr<StretchableBits> m_pOnStretchImage;
  boost::shared_ptr<StretchableBits> m_pOnPressedStretchImage;
  boost::shared_ptr<StretchableBits> m_pOffStretchImage;
  boost::shared_ptr<StretchableBits> m_pOffPressedStretchImage;
  bool m_bToggleOnClick = true;
  checked_value<unsigned int> m_captionFontIndex;
  // Drawn with their stored value whether set or not: black until set.
  checked_value<uint32_t> m_onCaptionColor;
  checked_value<uint32_t> m_onPressedCaptionColor;
  checked_value<uint32_t> m_offCaptionColor;
  checked_value<uint32_t> m_offPressedCaptionColor;
  int32_t m_captionOffsetX = 0;
  int32_t m_captionOffsetY = 0;
  checked_value<bool> m_resetValue;
  String m_statusName;
  PulseOverlayTimer* m_pPulseTimer = nullptr;
  bool m_bPulseRegistered = false;

private:
  void Construct();
  void OnClicked();
  void OnOptionClicked();
  void WriteValue(bool value);
  void UpdatePulseRegistration();
  void LeavePulseTimer();
  void SizeStretchImages();
  // The two state icons at positions that are top-left corners (absolute) or offsets from the centre.
  void SetStateIconPositions(const boost::shared_ptr<DIBits>& offIcon, const boost::shared_ptr<DIBits>& onIcon,
                             const Point& offPosition, const Point& onPosition, bool absolute);
};

} // namespace UI
