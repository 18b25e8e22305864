#pragma once

#include "UI/Drawing/Size.h"
#include "UI/LifeFlag.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <memory>

namespace UI {

class ComboBox;
namespace Native {
class HostWindow;
} // namespace Native

// The list of a combo box, shown in the box's popup host window inside a scroll view: one row per item,
// a highlighted row that follows the mouse and the arrow keys.
class ComboBoxPopup : public Window
{
public:
  ComboBoxPopup(Native::HostWindow* hostWindow, ComboBox* comboBox);
  ~ComboBoxPopup() override;

  void Close();
  void ChooseItemAtPoint(const Point& point);
  bool IsOpen() const { return m_bOpen; }
  ComboBox* GetComboBox() const { return m_pComboBox; }

  virtual Size GetPreferredSize();
  virtual Point GetPopupOffset();
  virtual checked_value<unsigned int> GetHighlightedItem();
  virtual void SetHighlightedItem(const checked_value<unsigned int>& row);
  virtual Rect GetItemRect(unsigned int row);
  virtual void ChooseItem(unsigned int row);
  virtual int GetRowHeight();
  virtual checked_value<unsigned int> ItemAtPoint(const Point& point);
  virtual void OnKeyHighlight(unsigned int row) { (void)row; }
  virtual void OnOpen() {}
  virtual void OnClose() {}

  void Draw(DrawContext& dc) override;
  bool HasAccessibleChildren() override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnMouseMove(const Point& local, unsigned int flags) override;
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;

  Signal<int> m_itemChosen;
  Signal<> m_keyHighlightMoved;
  Native::HostWindow* m_pHostWindow;
  ComboBox* m_pComboBox;
  checked_value<unsigned int> m_highlighted;
  bool m_bOpen = false;

private:
  friend class ComboBox;
  // Closes with the box's hooks; gives the box the focus back unless it is notifying (or always).
  void CloseAndReturnFocus(bool evenWhileNotifying);
  bool IsScrollBarShown() const;
  // A listener may delete the object while one of its signals runs.
  LifeFlag m_life;
};

// The widget creator table's combo box list.
ComboBoxPopup* NewComboBoxPopup(Native::HostWindow* hostWindow, ComboBox* comboBox);

} // namespace UI
