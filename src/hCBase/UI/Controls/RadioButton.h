#pragma once

#include "UI/Controls/Button.h"
#include "UI/ParamView.h"
#include "Util/Signal.h"

#include <boost/weak_ptr.hpp>

namespace Controller {
class EnumParam;
}

namespace UI {

class Text;

// One choice of a group: a small square box with a text label beside it, bound to its own switch or to
// one value of a choice parameter. Buttons bound to the same choice with different indices form a group
// without any group object: a click sets the choice to the button's index, and every button redraws
// from the choice's change. The label is a sibling under the button's parent and stays with that
// parent when the button alone goes.
class RadioButton : public Button, public ParamView<bool>
{
public:
  // Bound to the choice the frame publishes under the key path, else to a switch of its own.
  RadioButton(Frame* frame, Window* parent, const String& name, const String& enumKeyPath, int index);
  RadioButton(Frame* frame, Window* parent, const String& name, Controller::EnumParam* param, int index);
  // Bound to a switch of its own, with a label.
  RadioButton(Frame* frame, Window* parent, const String& name, const String& labelText);
  ~RadioButton() override;

  bool IsOn() const;
  // Writes the bound parameter inside an edit gesture unless one is open.
  void SetOn(bool on);

  String GetLabelText() const;
  void SetLabelText(const String& text);
  void FitToLabel();
  void SetLabelOffsetY(int offset);
  void SetLabelSpacing(int spacing);
  // Null once the label window is gone (its parent destroyed it).
  Text* GetLabel() const;

  // --- Window ---
  void Draw(DrawContext& dc) override;
  String GetWindowType() override;
  bool HasAccessibleChildren() override;
  void OnShow() override;
  void OnHide() override;
  void OnEnabledChanged(bool enabled) override;
  void OnRectChanged() override;
  void OnAlphaChanged() override;

  Signal<> m_selected;
  Signal<> m_stateChanged;

  Text* m_pLabel = nullptr;
  int m_nLabelOffsetY = 0;
  int m_nLabelSpacing = 4;

private:
  void Construct();
  void MakeEnumAdapter(Controller::EnumParam* param, int index);
  void OnClicked();
  void OnParameterChanged(const bool& value);
  void PlaceLabel();
  void WriteOn(bool on);

  boost::weak_ptr<void> m_labelAlive;
  // The choice and index of an enum binding (the adapter's), else null.
  Controller::EnumParam* m_pEnum = nullptr;
  unsigned int m_uEnumIndex = 0;
  // Set by the destructor while a click's write runs.
  bool* m_pDestroyed = nullptr;
};

} // namespace UI
