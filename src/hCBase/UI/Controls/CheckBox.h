#pragma once

#include "UI/Controls/Button.h"
#include "UI/Controls/PulseOverlayTimerClient.h"
#include "UI/ParamView.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <boost/weak_ptr.hpp>

namespace UI {

class MultiText;
class PulseOverlayTimer;

// A button that shows and edits a switch parameter: a square box, filled while the parameter is true,
// with a word-wrapped label beside it (or centred on it in caption mode). Clicking box or label inverts
// the parameter inside one edit gesture, Option-click restores its default, and the label can pulse in
// a highlight colour while the box is checked. The label is a sibling window under the box's parent;
// its text is the box's "Label" property, so layouts and the designer can change it.
class CheckBox : public Button, public ParamView<bool>, public PulseOverlayTimerClient
{
public:
  CheckBox(Frame* frame, Window* parent, const String& name, const String& label = String(""),
           Controller::BoolParam* param = nullptr, bool noOptionReset = false);
  CheckBox(Frame* frame, Window* parent, const String& name, const String& label, const String& paramKeyPath,
           bool noOptionReset = false);
  ~CheckBox() override;

  // --- value ---
  bool IsChecked() const;
  // Writes the value when it differs and emits m_valueSet (not m_toggled).
  void SetChecked(bool checked);
  // Writes the inverted value, emits m_valueSet, repaints and calls OnToggled.
  void Toggle();
  // Writes the parameter's default when the value differs from it.
  void ResetToDefault();
  // "<status name>: On" or "... Off", only while a status name is set.
  void EmitStatusText();
  void SetStatusName(const String& name) { m_statusName = name; }
  const String& GetStatusName() const { return m_statusName; }

  // --- label ---
  String GetLabelText() const;
  // False when the "Label" property is refused (set by a layout) or missing.
  bool SetLabelText(const String& text);
  void SetCaptionMode(bool captionMode);
  bool IsCaptionMode() const { return m_bCaptionMode; }
  void SetLabelXOffset(int offset);
  void SetLabelYOffset(int offset);
  void SetLabelSpacing(int spacing);
  int GetLabelXOffset() const { return m_nLabelXOffset; }
  int GetLabelYOffset() const { return m_nLabelYOffset; }
  int GetLabelSpacing() const { return m_nLabelSpacing; }
  // The label's font slot, which each of its lines uses.
  checked_value<unsigned int> GetLabelLineSetting() const;
  void SetLabelLineSetting(checked_value<unsigned int> setting);
  // Null once the label window is gone (its parent destroyed it).
  MultiText* GetLabel() const;

  // --- pulse ---
  void SetPulseColor(checked_value<unsigned int> color);
  const checked_value<unsigned int>& GetPulseColor() const { return m_pulseColor; }
  void SetPulseOverlayTimer(PulseOverlayTimer* timer);
  PulseOverlayTimer* GetPulseOverlayTimer() const { return m_pPulseTimer; }
  bool IsPulseRegistered() const { return m_bPulseRegistered; }
  bool GetPulsePhase() const { return m_bPulsePhase; }

  // --- its own operations, in this order ---
  void OnPulseOverlay(int state, uint8_t alpha) override;
  virtual void RefreshLabel();
  virtual void OnToggled();
  virtual void OnLabelColorChanged() {}
  virtual void FitToLabel();
  virtual void UpdatePulse();

  // --- Window ---
  void Draw(DrawContext& dc) override;
  Rect GetFocusRect() override;
  String GetWindowType() override;
  bool HasAccessibleChildren() override;
  void OnShow() override;
  void OnHide() override;
  void OnEnabledChanged(bool enabled) override;
  void OnRectChanged() override;
  void OnColorChanged() override;
  void OnAlphaChanged() override;

  // --- ParamView, PulseOverlayTimerClient ---
  void OnValueChanged(bool value) override;
  void OnPulseOverlayTimerDestroyed(PulseOverlayTimer* timer) override;

  Signal<> m_toggled;
  Signal<const String&> m_statusText;
  Signal<> m_valueSet;

private:
  void Construct(const String& label, bool noOptionReset);
  void WriteValue(bool value);
  void OnLabelClicked();
  // Joins or leaves the timer as value, pulse colour and visibility say (a timer must be set).
  void UpdatePulseRegistration();
  void LeavePulseTimer();
  void RecolorLabel();

  bool m_bCaptionMode = false;
  MultiText* m_pLabel = nullptr;
  bool m_bLabelFollowsColors = true;
  String m_statusName;
  checked_value<unsigned int> m_pulseColor;
  checked_value<unsigned int> m_shownLabelColor;
  PulseOverlayTimer* m_pPulseTimer = nullptr;
  bool m_bPulsePhase = false;
  bool m_bPulseRegistered = false;
  int m_nLabelXOffset = 0;
  int m_nLabelYOffset = 0;
  int m_nLabelSpacing = 4;
  // Expires when the label window is destroyed.
  boost::weak_ptr<void> m_labelAlive;
};

} // namespace UI
