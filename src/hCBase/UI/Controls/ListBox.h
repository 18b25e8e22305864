#pragma once

#include "UI/Controls/ListBoxRowCache.h"
#include "UI/Controls/ListBoxSelection.h"
#include "UI/LifeFlag.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"
#include "Util/String.h"
#include "Util/Types.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class DIBits;
class ListBoxItem;
class ScrollView;

// A vertical list of text rows in a scroll view, with single or multiple selection, keyboard navigation,
// double-click activation and in-place editing of a row's text. Rows are shared: a caller may keep one
// after the list dropped it, but only the list decides what is shown.
//
// A list may hold a million rows, so a row is a small record until it needs a window: the rows in view
// have theirs (named, placed and drawn as the scroll view's items), and a row asked for by GetItem,
// GetSelectedItems or a per-row setter keeps its window for as long as it is a row. Hit tests, keys and
// geometry go by index. The records and their windows are a ListBoxRowCache, the marks, current row and
// anchor a ListBoxSelection; the list itself handles input, painting and signals.
class ListBox : public Window
{
public:
  typedef boost::shared_ptr<ListBoxItem> ItemPtr;

  ListBox(Frame* frame, Window* parent, const String& name,
          checked_value<uint32> textColor = checked_value<uint32>(),
          checked_value<uint32> selectedTextColor = checked_value<uint32>(),
          checked_value<uint32> highlightBackgroundColor = checked_value<uint32>(),
          checked_value<uint32> selectedBackgroundColor = checked_value<uint32>(),
          Window* horizontalScrollBar = nullptr, Window* verticalScrollBar = nullptr,
          checked_value<uint32> backgroundColor = checked_value<uint32>(),
          checked_value<uint32> highlightTextColor = checked_value<uint32>());
  ~ListBox() override;

  // --- rows ---
  void InsertItem(const String& text, boost::shared_ptr<DIBits> icon,
                  checked_value<unsigned int> index = checked_value<unsigned int>());
  void AddItem(const String& text, checked_value<unsigned int> index = checked_value<unsigned int>());
  void RemoveItem(unsigned int index);
  void Clear();
  size_t GetItemCount() const { return m_rows.GetCount(); }
  ListBoxItem* GetItem(unsigned int index) const;
  String GetItemText(unsigned int index) const;
  std::vector<String> GetItemTexts() const;
  checked_value<unsigned int> FindItem(const String& text) const;

  // --- selection ---
  void Select(unsigned int index, bool scrollIntoView);
  void SelectItemByText(const String& text, bool scrollIntoView);
  void Deselect();
  const checked_value<unsigned int>& GetSelection() const { return m_selection.GetCurrent(); }
  // The row a Shift range starts from.
  unsigned int GetAnchor() const { return m_selection.GetAnchor(); }
  void SetAnchor(unsigned int index) { m_selection.SetAnchor(index); }
  void ScrollItemIntoView(checked_value<unsigned int> index = checked_value<unsigned int>());
  void GetSelectedItems(std::vector<ItemPtr>& items) const;
  void GetSelectedIndices(std::vector<unsigned int>& indices) const;
  bool IsItemSelected(unsigned int index) const;
  void SetItemSelected(unsigned int index, bool selected, bool scrollIntoView, bool notify);

  // --- per-row setters ---
  void SetItemText(unsigned int index, const String& text);
  void SetItemIcon(unsigned int index, boost::shared_ptr<DIBits> icon);
  void SetItemToolTip(unsigned int index, const String& toolTip);
  void SetItemFont(unsigned int index, int fontIndex);
  void SetItemSelectedFlag(unsigned int index, bool selected);
  void SetItemHighlighted(unsigned int index, bool highlighted);
  void SetItemTextIndent(unsigned int index, int indent);
  void SetItemSwatch(unsigned int index, checked_value<uint32> color);
  void SetItemNumber(unsigned int index, checked_value<int> number);

  // --- setters for all rows and options ---
  void SetTextIndent(int indent);
  void SetInset(int inset);
  // A height below 1 is refused: rows and the page keys divide by it.
  void SetRowHeight(int height);
  int GetRowHeight() const { return m_nRowHeight; }
  void SetColors(checked_value<uint32> textColor, checked_value<uint32> selectedTextColor,
                 checked_value<uint32> highlightBackgroundColor, checked_value<uint32> selectedBackgroundColor,
                 checked_value<uint32> backgroundColor, checked_value<uint32> highlightTextColor);
  void SetDimAfterSelection(bool dim);
  void SetItemWheelEnabled(bool enabled);
  void SetVerticalScrollBarPolicy(int policy);
  int GetVerticalScrollBarPolicy() const;
  bool IsVerticalScrollBarVisible() const;
  void SetEditRefusedChars(const std::vector<uint8_t>& characters) { m_editRefusedChars = characters; }
  void SetScrollOnly(bool on) { m_bScrollOnly = on; }
  void SetDoubleClickActivates(bool on) { m_bDoubleClickActivates = on; }
  void SetFocusOnClick(bool on) { m_bFocusOnClick = on; }
  void SetMultipleSelection(bool on) { m_bMultipleSelection = on; }
  void SetReselectNotifies(bool on) { m_bReselectNotifies = on; }
  void SetShiftClickSignal(bool on) { m_bShiftClickSignal = on; }
  void SetOptionClickSignal(bool on) { m_bOptionClickSignal = on; }
  void SetFontIndex(int fontIndex) { m_nFontIndex = fontIndex; }
  // The scroll view with the row windows brought up to date.
  ScrollView* GetScrollView() const;

  checked_value<unsigned int> ItemAtPoint(const Point& local) const;
  // A row's rectangle in the list's own coordinates, where it lies now (outside the list while scrolled
  // out of view); empty for an index past the rows.
  Rect GetItemRect(unsigned int index) const;
  void EditItem(checked_value<unsigned int> index = checked_value<unsigned int>());

  // --- Window ---
  void Draw(DrawContext& dc) override;
  String GetBoundParameterName() override;
  bool EnsureAutomationEntryVisible(const String& item, const Point& screenOrigin,
                                    TestAutomation::RPCReply& reply) override;
  void OnRectChanged() override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftUp(const Point& local, unsigned int flags) override;
  bool OnLeftDblClk(const Point& local, unsigned int flags) override;
  bool OnMouseMove(const Point& local, unsigned int flags) override;
  bool OnMouseWheel(const Point& local, int delta, unsigned int flags) override;
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;

  virtual void ClickItem(unsigned int index);
  virtual Rect GetItemsRect();

  Signal<const checked_value<unsigned int>&> m_selectionChanged;
  Signal<unsigned int> m_itemActivated;
  Signal<unsigned int, const String&> m_itemTextEdited;
  Signal<> m_shiftClicked;
  Signal<> m_optionClicked;
  Signal<unsigned int, float> m_itemWheel;

  int m_nFontIndex = 0;
  ScrollView* m_pScrollView = nullptr;
  checked_value<uint32> m_textColor;
  checked_value<uint32> m_selectedTextColor;
  checked_value<uint32> m_highlightBackgroundColor;
  checked_value<uint32> m_highlightTextColor;
  checked_value<uint32> m_selectedBackgroundColor;
  checked_value<uint32> m_backgroundColor;
  int m_nRowHeight = 18;
  int m_nInset = 0;
  std::vector<uint8_t> m_editRefusedChars;
  bool m_bScrollOnly = false;
  bool m_bDimAfterSelection = false;
  bool m_bDoubleClickActivates = true;
  bool m_bFocusOnClick = true;
  bool m_bItemWheel = false;
  bool m_bMultipleSelection = false;
  bool m_bReselectNotifies = false;
  bool m_bShiftClickSignal = false;
  bool m_bOptionClickSignal = false;

private:
  // Marks or unmarks a row in the selection and on its window.
  void SetRowMark(unsigned int index, bool marked);
  void MarkRange(unsigned int from, unsigned int to);
  void MarkRowsChanged();
  void OnOffsetChanged(const Point& offset);
  Rect GetRowRect(unsigned int index) const;

  ListBoxSelection m_selection;
  // The windows are a cache of the rows: making one for a const caller changes nothing it can see.
  mutable ListBoxRowCache m_rows;
  SignalConnection m_offsetConnection;
  // A listener may delete the object while one of its signals runs.
  LifeFlag m_life;
};

} // namespace UI
