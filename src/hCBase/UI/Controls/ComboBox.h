#pragma once

#include "UI/Controls/ComboBoxGesture.h"
#include "UI/Controls/ComboBoxItems.h"
#include "UI/LifeFlag.h"
#include "UI/ParamView.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"
#include "Util/String.h"

#include <boost/weak_ptr.hpp>

#include <memory>
#include <vector>

namespace UI {

class ComboBoxPopup;
class ScrollView;
class Text;
namespace Native {
class HostWindow;
class PopupMenu;
} // namespace Native

// A drop-down list: shows the selected item's text (or a free text) and opens the list of all items in
// a borderless window of its own below itself. Optionally bound to an enum parameter, whose value names
// become the items and whose value follows the selection.
class ComboBox : public Window, public ParamView<unsigned int>
{
public:
  ComboBox(Frame* frame, Window* parent, const String& name, const String& label,
           Controller::EnumParam* param = nullptr, checked_value<unsigned int> color = checked_value<unsigned int>(),
           int popupKind = 0);
  ComboBox(Frame* frame, Window* parent, const String& name, const String& label, const String& paramKeyPath,
           checked_value<unsigned int> color = checked_value<unsigned int>(), int popupKind = 0);
  ComboBox(Frame* frame, Window* parent, const String& name, int loadFlag, const String& label,
           Controller::EnumParam* param);
  ComboBox(Frame* frame, Window* parent, const String& name, int loadFlag, const String& label,
           const String& paramKeyPath);
  ~ComboBox() override;

  // --- items ---
  void AddItem(const String& text, const checked_value<float>& value = checked_value<float>());
  void InsertItem(unsigned int index, const String& text, const checked_value<float>& value = checked_value<float>());
  void SetItem(unsigned int index, const String& text, const checked_value<float>& value = checked_value<float>());
  void RemoveItem(unsigned int index);
  void SetItems(const std::vector<String>& texts);
  void ClearItems();
  size_t GetItemCount() const { return m_items.GetCount(); }
  const std::vector<String>& GetItemTexts() const { return m_items.GetTexts(); }
  // The widest item text in font 0, kept as items change.
  int GetWidestItemWidth();

  // --- selection and text ---
  const checked_value<unsigned int>& GetSelection() const { return m_selection; }
  String GetText() const;
  void SetFreeText(const String& text);
  checked_value<float> GetValue() const;
  void SelectByValue(float value);
  void SetValueText(const String& text);
  bool SelectItemByText(const String& text);
  void ResetToDefault();
  void SetDefaultItem(checked_value<unsigned int> item) { m_defaultItem = item; }
  void SetRange(float minimum, float maximum);
  void EmitStatusText();
  void SetStatusName(const String& name) { m_statusName = name; }

  // --- label ---
  void SetLabelText(const String& text);
  String GetLabelText() const;
  int GetLabelWidth() const;
  void SetLabelSpacing(int pixels);
  int GetLabelSpacing() const { return m_nLabelSpacing; }
  void SetLabelPlacement(bool above, bool below, bool centred);
  Text* GetLabel() const;

  // --- popup and editing ---
  void OpenPopup(const Point& point, bool byMouse);
  void ConnectPopup();
  void OnPopupItemChosen(int row);
  void SetPopup(ComboBoxPopup* popup);
  Native::HostWindow* GetPopupHostWindow() const { return m_pPopupHost.get(); }
  ComboBoxPopup* GetPopup() const { return m_pPopup; }
  ScrollView* GetPopupScrollView() const { return m_pPopupScrollView; }
  void SetUseNativeMenu(bool on);
  checked_value<int> GetPopupScrollBarWidth() const;
  bool HasMouseMovedSinceOpen();
  // The press-drag-release gesture that runs across the box and its list.
  const ComboBoxGesture& GetGesture() const { return m_gesture; }
  bool IsPopupOpen() const;
  void SetEditable(bool editable);
  bool IsCursorTimerRunning() const { return m_bCursorTimerRunning; }
  void SetReturnOpens(bool on) { m_bReturnOpens = on; }
  void SetFocusOnClick(bool on) { m_bFocusOnClick = on; }
  bool IsFocusOnClick() const { return m_bFocusOnClick; }
  bool IsNotifying() const { return m_bNotifying; }
  int GetTextXOffset() const { return m_nTextXOffset; }
  void AccessibilityPress();

  // --- virtual operations after the window's ---
  virtual void OnSelectionHook() {}
  virtual void SetSelection(const checked_value<unsigned int>& selection);
  virtual void SetTextColor(unsigned int argb);
  virtual int QueryA() { return 0; }
  virtual int QueryB() { return 0; }
  void SetController(Controller::EnumParam* param) override;
  Controller::EnumParam* GetController() override;
  const Controller::EnumParam* GetController() const override;
  virtual void LoadItemsFromParam();
  virtual void SelectByParamValue(unsigned int value);
  virtual void OnPopupOpen() {}
  virtual void OnPopupClose() {}
  virtual bool ShouldOpenPopupOnKey() { return false; }
  virtual bool ShouldOpenPopupOnLeftRight() { return false; }
  virtual int GetMaxPopupHeight() { return 150; }
  virtual Rect GetEditableTextRect() { return Rect(0, -1, 0, -1); }

  // --- Window and ParamView ---
  void Draw(DrawContext& dc) override;
  String GetWindowType() override;
  String GetBoundParameterName() override;
  bool HasAccessibleChildren() override;
  bool FillAutomationInfo(TestAutomation::RPCReply& reply) override;
  void OnShow() override;
  void OnHide() override;
  void OnRectChanged() override;
  void OnTimer(int timerId) override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftUp(const Point& local, unsigned int flags) override;
  bool OnMouseMove(const Point& local, unsigned int flags) override;
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;
  void OnControllerChanged() override;
  void OnValueChanged(unsigned int value) override;

  Signal<> m_userChanged;
  Signal<unsigned int> m_userSelected;
  Signal<> m_userChangeDone;
  Signal<const String&> m_textEdited;
  Signal<> m_optionClicked;
  Signal<const String&> m_statusText;

  // Where the list opens: a fixed screen position instead of below the box, and no fitting to the display.
  checked_value<Point> m_fixedPopupPosition;
  bool m_bNoDisplayFitting = false;

private:
  void Init(int loadFlag, const String& label, checked_value<unsigned int> color, int popupKind);
  void MakeLabel(const String& text, bool tooltipFromBox);
  // Takes the index as the user's choice: selection, the three signals, the status text. False when a
  // listener destroyed the box.
  bool ChooseAsUser(unsigned int index);
  void Step(bool forward);
  void RunInPlaceEdit();
  // Converts a point of the box into the list's coordinates.
  Point ToListPoint(const Point& local) const;
  bool IsPopupHostClosing() const;
  // The native menu shows the items as they are when it opens.
  void TrackNativeMenu(const Point& frameOrigin);
  // The list's window: made at the first opening and after each closing destroyed it, else moved.
  void ShowPopupHost(const Rect& rect);
  // The popup closes when the window that shows the box goes.
  void WatchBoxHost();

  // Item widths are measured in the canvas's font 0.
  ComboBoxItems m_items;
  ComboBoxGesture m_gesture;
  checked_value<unsigned int> m_selection;
  checked_value<unsigned int> m_defaultItem;
  float m_fMinimum = 1.0f;
  float m_fMaximum = 0.0f;
  String m_freeText;
  Text* m_pLabel = nullptr;
  boost::weak_ptr<void> m_labelAlive;
  int m_nTextXOffset = 4;
  int m_nLabelXOffset = 0;
  int m_nLabelYOffset = 0;
  unsigned int m_uOutlineColor = 0xFF888888u;
  int m_nTextYOffset = 0;
  std::unique_ptr<Native::HostWindow> m_pPopupHost;
  ComboBoxPopup* m_pPopup = nullptr;
  ScrollView* m_pPopupScrollView = nullptr;
  bool m_bBound = false;
  bool m_bUseNativeMenu = false;
  std::unique_ptr<Native::PopupMenu> m_pNativeMenu;
  bool m_bEditable = false;
  bool m_bReturnOpens = false;
  int m_nDecimals = 1;
  int m_nLabelSpacing = 3;
  bool m_bFocusOnClick = true;
  bool m_bNotifying = false;
  int m_nCursorTimer = -1;
  bool m_bCursorTimerRunning = false;
  bool m_bLabelAbove = false;
  bool m_bLabelBelow = false;
  bool m_bLabelCentred = false;
  String m_statusName;
  SignalConnection m_hostDestroyedConnection;
  Native::HostWindow* m_pWatchedHost = nullptr;
  // A listener may delete the object while one of its signals runs.
  LifeFlag m_life;
};

// The widget creator table's combo box: no parameter, no colour, the standard list.
ComboBox* NewComboBox(Frame* frame, Window* parent, const String& name, const String& label,
                      Controller::EnumParam* param);

} // namespace UI
