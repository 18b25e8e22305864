#pragma once

#include "UI/LifeFlag.h"
#include "UI/Controls/SimpleSliderGroup.h"
#include "UI/Controls/Taper.h"
#include "UI/Orientation.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <cstdint>
#include <utility>

namespace UI {

class Slider;
class Text;

// The working slider group: a slider whose positions a taper maps to the values of one float parameter,
// a readout that shows the value, a label and a units text. It keeps slider and readout in step with the
// parameter, publishes a value text, and turns the slider's drags, keys and readout edits, the wheel,
// Shift-clicks and its context menu into changes of the parameter. A concrete group makes the slider and
// the texts, lays them out, and then calls ConnectSlider once.
class SliderGroup : public SimpleSliderGroup
{
public:
  enum Command
  {
    kCopy = 0,
    kPaste = 1,
    kEdit = 2
  };

  // The pasteboard type of slider values: the four characters 'hCAS' as one big-endian number.
  static const uint32_t kClipboardCode = 0x68434153u;

  SliderGroup(Frame* frame, Window* parent, const String& name, Controller::FloatParam* param);
  SliderGroup(Frame* frame, Window* parent, const String& name, const String& paramKeyPath);
  ~SliderGroup() override;

  // --- values ---
  void SetValueFromUser(float value);
  void EmitValueText();
  Orientation GetOrientation() const;

  // --- settings ---
  void SetTaperType(TaperType type);
  void SetTaperPercent(float percent);
  void SetInverted(bool inverted);
  void SetDecimals(int decimals);
  void SetMaxDecimals(int maxDecimals);
  void SetMaxDigits(checked_value<int> maxDigits);
  void SetReferenceValue(checked_value<float> value);
  void SetLowEndText(checked_value<float> value, const String& text);
  void SetHighEndText(checked_value<float> value, const String& text);
  void SetUnitsText(const String& text);
  void SetLabelColor(unsigned int argb);
  void SetLabelFont(int fontIndex);
  void SetReadoutColor(unsigned int argb);
  void SetLabelOffset(int x, int y);
  void SetLabelYOffset(int y);
  void SetUnitsOffset(int x, int y);
  void SetReadoutXOffset(int x);
  void SetReadoutYOffset(int y);
  void SetSliderReadoutMode(int mode);
  int GetSliderReadoutMode() const;
  void SetSliderMarkerSwitch(bool on);
  void RestoreDefaults();
  void SetAutoDecimals(bool on) { m_bAutoDecimals = on; }
  void SetPlusSign(bool on) { m_bPlusSign = on; }
  void SetIntegerValues(bool on) { m_bIntegerValues = on; }
  void SetWheelStepsPositions(bool on) { m_bWheelStepsPositions = on; }
  void SetStepSize(checked_value<float> step) { m_stepSize = step; }
  void SetStepExponentOffset(checked_value<float> offset) { m_stepExponentOffset = offset; }
  void SetMenuItems(bool copyPaste, bool edit);
  void SetDisplayName(const String& name) { m_displayName = name; }
  void SetUnitsSuffix(const String& suffix) { m_unitsSuffix = suffix; }

  // --- SimpleSliderGroup ---
  Slider* GetSlider() override;

  // --- its own operations, in this order ---
  virtual Text* GetLabel();
  virtual float PositionToValue(int position);
  virtual int ValueToPosition(float value);
  virtual void ShowReadout(bool show);
  virtual void OnSliderPressed();
  virtual void OnSliderMoved(int position);
  virtual void OnSliderFineDrag(int pressPosition, int pixelDelta);
  virtual void OnSliderUserMoved(int position);
  virtual void OnSliderReleased();
  virtual void OnReadoutTextEntered(const String& text);
  virtual void ExecuteCommand(int command);
  virtual void SyncChildVisibility();
  virtual void Refresh();
  virtual void UpdateSliderFromValue();
  virtual void UpdateReadoutText();
  virtual void UpdateReferenceMarker();
  virtual void OnTaperChanged();
  virtual void ResetToDefault();
  virtual void BeginEditGesture();
  virtual void EndEditGesture();
  virtual void OnSliderKeyStep(bool up, const checked_value<int>& level, bool repeat);
  virtual void OnSliderKeyUp();
  virtual void FocusSlider();
  virtual std::pair<float, float> GetValueRange();
  virtual void ConnectSlider();

  // --- Window ---
  Window* GetFocusTarget() override;
  String GetWindowType() override;
  void OnShow() override;
  void OnHide() override;
  void OnEnabledChanged(bool enabled) override;
  void OnColorChanged() override;
  void OnAlphaChanged() override;
  void OnMetricChanged(unsigned int index) override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnRightDown(const Point& local, unsigned int flags) override;
  bool OnMouseWheel(const Point& local, int delta, unsigned int flags) override;

  // --- ParamView ---
  void OnValueChanged(float value) override;

  Signal<> m_valueChangedByUser;
  Signal<const String&> m_valueText;
  Signal<> m_sliderFocusGained;
  Signal<> m_sliderFocusLost;
  Signal<> m_editRequested;
  Signal<> m_sliderPressHandled;
  Signal<SliderGroup*> m_resetToDefault;
  SignalConnection m_sliderMovedConnection;
  uint32_t m_uClipboardFormat = kClipboardCode;
  unsigned int m_uLabelColor = 0xFFFFFFFFu;
  float m_fValueAtPress = 0.0f;
  bool m_bInverted = false;
  int m_nLabelXOffset = 0;
  int m_nLabelYOffset = 0;
  int m_nUnitsXOffset = 0;
  int m_nUnitsYOffset = 0;
  checked_value<float> m_lowEndValue;
  checked_value<float> m_highEndValue;
  String m_lowEndText;
  String m_highEndText;
  // For derived classes.
  int m_nReserved = 35;
  TaperType m_taperType = 0;
  float m_fTaperPercent = 50.0f;
  bool m_bAutoDecimals = false;
  int m_nDecimals = 1;
  int m_nMaxDecimals = 2;
  checked_value<int> m_maxDigits;
  bool m_bPlusSign = false;
  bool m_bCopyPasteItems = true;
  bool m_bEditItem = true;
  checked_value<float> m_referenceValue;
  Text* m_pLabel = nullptr;
  Text* m_pSecondLabel = nullptr;
  Text* m_pUnits = nullptr;
  Slider* m_pSlider = nullptr;
  bool m_bKeyGestureOpen = false;
  checked_value<float> m_stepSize;
  checked_value<float> m_stepExponentOffset;
  bool m_bWheelStepsPositions = false;
  bool m_bIntegerValues = false;
  String m_displayName;
  String m_unitsSuffix;

protected:
  LifeFlag m_life;

  float CurrentValue();
  float Clamp(float value);
  bool IsRatioTaper() const { return m_taperType == 2 || m_taperType == 3; }
  // Every input path ends here: a changed value is set as a gesture and announced. False once a slot
  // has destroyed the group.
  bool UserChange(float value);
  // A present end value, exactly.
  bool IsEndValue(float value) const;
  // Slots connected to the menu's items end with the group.
  void ConnectMenuCommand(Signal<>& item, int command);

private:
  void Construct();
  void PlaceMenu(const Point& local);
  void Paste();
  void DecimalsFor(float value, int& decimals);
  // Stores a pair of placement offsets, lays the group out again and writes them to two metrics,
  // without notification; nothing when they are unchanged.
  void StoreOffsets(int& xOffset, int& yOffset, int x, int y, unsigned int firstMetric);
};

} // namespace UI
