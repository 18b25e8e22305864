#pragma once

#include "UI/LifeFlag.h"
#include "UI/Controls/Taper.h"
#include "UI/ParamView.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace UI {

class Text;

// The rotary value control: a disc with an outline and a pointer dot, a numeric readout and a label,
// bound to a float parameter. It keeps an integer position (1 to 20000 unless set otherwise) that a taper
// maps to and from the parameter's value, and turns drags, the wheel, keys and modifier clicks into new
// positions or values. Copy, Paste and Edit commands serve the owner's context menu.
class Knob : public Window, public ParamView<float>
{
public:
  enum Command
  {
    kCopy = 0,
    kPaste = 1,
    kEdit = 2
  };

  // The pasteboard type of knob values: the four characters 'hCAK' as one big-endian number.
  static const uint32_t kClipboardCode = 0x6843414Bu;

  Knob(Frame* frame, Window* parent, const String& name, const String& label, int decimals);
  Knob(Frame* frame, Window* parent, const String& name, const String& label, Controller::FloatParam* param,
       int decimals);
  Knob(Frame* frame, Window* parent, const String& name, const String& label, const String& keyPath, int decimals);
  ~Knob() override;

  // --- settings ---
  void SetLabel(const String& label);
  void SetReadoutText(const String& text);
  void UpdateReadout();
  void SetValueRange(checked_value<std::pair<float, float>> range);
  const checked_value<std::pair<float, float>>& GetValueRange() const { return m_valueRange; }
  void SetPositionRange(std::pair<int, int> range);
  void SetAngleRange(std::pair<float, float> range);
  void SetTaper(TaperType taper);
  void SetTaperPercent(float percent) { m_fTaperPercent = percent; }
  void SetDefaultOverride(checked_value<float> value) { m_defaultOverride = value; }
  void SetShowPlusSign(bool show) { m_bShowPlusSign = show; }
  void SetWheelSensitivity(float sensitivity) { m_fWheelSensitivity = sensitivity; }
  void SetEditorWidth(int width) { m_nEditorWidth = width; }
  void SetColors(uint32_t body, uint32_t outline, uint32_t pointer);
  void SetStatusName(const String& name) { m_statusName = name; }
  void SetUnits(const String& units) { m_units = units; }
  void ShowReadout(bool show);
  void ShowLabel(bool show);

  // --- geometry of positions ---
  float GetAngleForPosition(int position) const;
  int GetPositionForAngle(float angle) const;
  std::pair<int, float> GetPositionAndAngleForValue(float value) const;
  Rect GetReadoutEditorRect() const;
  void StepPosition(float delta);
  void MovePositionFrom(int base, float delta);
  void EditValue();
  void EmitStatusText();

  // --- reading ---
  int GetPosition() const { return m_nPosition; }
  const std::pair<int, int>& GetPositionRange() const { return m_positionRange; }
  TaperType GetTaper() const { return m_taper; }
  float GetRememberedValue() const { return m_fRememberedValue; }
  Text* GetReadout() const { return m_pReadout; }
  Text* GetLabelText() const { return m_pLabel; }
  uint32_t GetClipboardFormat() const { return m_uClipboardFormat; }
  bool IsKeyGestureOpen() const { return m_bKeyGesture; }
  // The effective value range: the override when set, else the parameter's.
  std::pair<float, float> GetRange() const;
  float GetDefault() const;

  // --- its own operations, in this order ---
  virtual void SetPosition(int position);
  virtual void UpdateFromValue(float value);
  virtual void SetPositionFromUser(int position);
  virtual void SetValueFromUser(float value);
  virtual float AdjustUserValue(float value);
  virtual void ExecuteCommand(int command);

  // --- Window ---
  void Draw(DrawContext& dc) override;
  String GetWindowType() override;
  bool HasAccessibleChildren() override;
  bool FillAutomationInfo(TestAutomation::RPCReply& reply) override;
  void OnEnabledChanged(bool enabled) override;
  void OnRectChanged() override;
  void OnFocusLost() override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftUp(const Point& local, unsigned int flags) override;
  bool OnLeftDblClk(const Point& local, unsigned int flags) override;
  bool OnRightDown(const Point& local, unsigned int flags) override;
  bool OnRightUp(const Point& local, unsigned int flags) override;
  bool OnMouseMove(const Point& local, unsigned int flags) override;
  bool OnMouseWheel(const Point& local, int delta, unsigned int flags) override;
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;
  bool OnKeyRelease(unsigned int key, unsigned int flags) override;

  // --- ParamView ---
  void OnValueChanged(float value) override;

  // The characters the inline editor refuses: every byte below 255 but controls, digits, the Latin-1
  // superscript and fraction digits, ',', '-' and '.'.
  static std::vector<uint8_t> RefusedEditorCharacters();

  Signal<int> m_positionChanged;
  Signal<int> m_userMoved;
  Signal<> m_resetToDefault;
  Signal<> m_contextMenuRequested;
  Signal<> m_dragStarted;
  Signal<> m_dragEnded;
  Signal<const String&> m_statusText;

private:
  void Construct(const String& label, int decimals);
  float CurrentValue() const;
  // Writes the value as a gesture of its own unless one is open.
  void WriteValue(float value);
  int ClampPosition(int position) const;
  // Rounds base + delta half away from zero into the position range.
  int TargetPosition(float base, float delta) const;
  float PositionSpan() const;
  void MoveToTarget(int target);
  // The release of a drag, also when another window takes the capture from the knob.
  void EndDrag();
  void EndKeyGesture();
  void PasteValue();
  uint32_t ShadeColor(uint32_t color) const;

  LifeFlag m_life;
  String m_label;
  int m_nPosition = 0;
  std::pair<int, int> m_positionRange;
  std::pair<float, float> m_angleRange;
  float m_fRememberedValue = 0.0f;
  float m_fTaperPercent = 50.0f;
  checked_value<std::pair<float, float>> m_valueRange;
  checked_value<float> m_defaultOverride;
  String m_readoutOverride;
  TaperType m_taper = 0;
  checked_value<Point> m_lastMousePosition;
  checked_value<int> m_dragBasePosition;
  int m_nPressPosition = 0;
  int m_nKeyStartPosition = 0;
  bool m_bKeyGesture = false;
  float m_fWheelSensitivity = 1.0f;
  bool m_bShowPlusSign = false;
  Text* m_pReadout = nullptr;
  Text* m_pLabel = nullptr;
  uint32_t m_uPointerColor = 0xFFFFFFFFu;
  uint32_t m_uOutlineColor = 0xFFFFFFFFu;
  uint32_t m_uBodyColor = 0xFF212121u;
  int m_nDecimals = -1;
  int m_nEditorWidth = 50;
  uint32_t m_uClipboardFormat = kClipboardCode;
  String m_statusName;
  String m_units;
};

} // namespace UI
