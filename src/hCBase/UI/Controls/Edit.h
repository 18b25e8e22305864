#pragma once

#include "UI/LifeFlag.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

namespace UI {

class MultiText;
class Text;

// A text field shown through a child text window and edited in place: a click, or any key but Tab and
// Escape while it has the keyboard, opens the platform's inline editor over it. With a numeric range it parses, clamps and reformats
// what the user typed, optionally accepting hexadecimal input.
class Edit : public Window
{
public:
  Edit(Frame* frame, Window* parent, const String& name, const String& text = String(""), bool multiLine = false);
  ~Edit() override;

  // Validates the text; when that gives a new text, stores and shows it and emits m_textChanged.
  void SetText(const String& text);
  const String& GetText() const { return m_text; }
  // Stores the value unclamped and shows it formatted; emits nothing.
  void SetValue(float value);
  // The value with m_decimals digits after the point; the null text without a value.
  String FormatValue() const;
  void SetFontIndex(int index);
  void RunInlineEditor();
  void EditInPlace() { RunInlineEditor(); }
  bool IsNumeric() const { return m_fMax >= m_fMin; }
  // Turns text into what the field stores and sets value (always m_value in the field's own use).
  void Validate(String& text, checked_value<float>& value) const;

  // --- Window ---
  String GetWindowType() override;
  String GetBoundParameterName() override;
  bool HasAccessibleChildren() override;
  bool FillAutomationInfo(TestAutomation::RPCReply& reply) override;
  void OnEnabledChanged(bool enabled) override;
  void OnRectChanged() override;
  void OnColorChanged() override;
  void OnAlphaChanged() override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;

  Signal<> m_editStarted;
  Signal<> m_textEntered;
  Signal<> m_optionClicked;
  Signal<> m_textChanged;
  bool m_bMultiLine;
  Text* m_pText = nullptr;
  MultiText* m_pMultiText = nullptr;
  int m_alignment = 0;
  String m_text;
  float m_fMin = 1.0f;
  float m_fMax = 0.0f;
  int m_decimals = 1;
  checked_value<float> m_value;
  checked_value<float> m_defaultValue;
  int m_margin = 3;
  bool m_bDimWhenDisabled = true;
  bool m_bOptionClickSignal = false;
  bool m_bEditable = true;
  bool m_bHexMode = false;
  bool m_bForeignToolTip = true;
  bool m_bEditing = false;

private:
  void ShowText();
  void FollowToolTip();
  float Clamp(float value) const;

  LifeFlag m_life;
};

} // namespace UI
