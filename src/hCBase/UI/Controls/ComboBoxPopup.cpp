/*
 * Draws and drives the open list of a combo box: a mouse position or an arrow key becomes a row
 * index, that row is highlighted, and a click or Enter emits a valid row through m_itemChosen
 * before the list closes. Items, row height and scroll view come from the box, which may be null.
 * Closing runs the box's hook, then the list's own, then asks the host window to close and may
 * give the box the focus back. A listener may delete the list, so methods that go on after
 * m_itemChosen first check a life flag taken before it.
 */
#include "UI/Controls/ComboBoxPopup.h"

#include "UI/Canvas.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Keyboard.h"
#include "UI/Text/Font.h"

#include <algorithm>

namespace UI {
namespace {

const unsigned int kActivateKey = Keyboard::kKeyEnter; // also keypad Enter

ScrollView* PopupScrollView(const ComboBox* box)
{
  return box ? box->GetPopupScrollView() : nullptr;
}

} // namespace

// Without a host window the list has no frame; without a box it has no items until
// ComboBox::SetPopup attaches one.
ComboBoxPopup::ComboBoxPopup(Native::HostWindow* hostWindow, ComboBox* comboBox)
  : Window(hostWindow ? hostWindow->GetFrame() : nullptr, nullptr,
           String("%1 Popup").Arg(comboBox ? comboBox->GetName() : String("")))
  , m_pHostWindow(hostWindow)
  , m_pComboBox(comboBox)
{
  m_bTracksHover = true;
}

ComboBoxPopup::~ComboBoxPopup() = default;


// Asks for the bar's state as it is now, whereas GetPreferredSize predicts it for the coming
// opening.
bool ComboBoxPopup::IsScrollBarShown() const
{
  const ScrollView* view = PopupScrollView(m_pComboBox);
  const ScrollBar* bar = view ? view->GetVerticalBar() : nullptr;
  return bar && bar->IsVisible();
}

// With 10 items in rows of 20 the height is 200. A widest text of 90 and an offset of 5 make the
// width 100; if the box allows only 150 in height, a bar of 12 adds 12 + 5, giving 117. A box 130
// wide raises that to 130. Without items the size is -1 by -1.
Size ComboBoxPopup::GetPreferredSize()
{
  if (!m_pComboBox || m_pComboBox->GetItemCount() == 0)
    return Size(-1, -1);
  const int rowHeight = GetRowHeight();
  // Multiplied in 64 bits and capped, so that a huge item count cannot overflow the int height.
  const int height = static_cast<int>(std::min<int64_t>(
    static_cast<int64_t>(m_pComboBox->GetItemCount()) * rowHeight, INT32_MAX));
  const int offset = m_pComboBox->GetTextXOffset();
  int width = m_pComboBox->GetWidestItemWidth() + 2 * offset;
  // Whether the bar shows follows from the height this opening asks for, not from the last opening.
  const ScrollView* view = PopupScrollView(m_pComboBox);
  const ScrollBar* bar = view ? view->GetVerticalBar() : nullptr;
  const bool barShown = bar && view->m_vBarPolicy != ScrollView::kBarNever &&
                        (view->m_vBarPolicy == ScrollView::kBarAlways || height > m_pComboBox->GetMaxPopupHeight());
  if (barShown)
    width += bar->GetWidth() + offset;
  width = std::max(width, m_pComboBox->GetWidth());
  return Size(width, height);
}

Point ComboBoxPopup::GetPopupOffset()
{
  // One pixel less than the box's height, so the list's top edge covers the box's bottom pixel
  // row.
  return Point(0, m_pComboBox ? m_pComboBox->GetHeight() - 1 : 0);
}

checked_value<unsigned int> ComboBoxPopup::GetHighlightedItem()
{
  return m_highlighted;
}

// Neither scrolls nor emits, and does not check the row against the item count; OnKeyPress scrolls
// and emits itself after calling this.
void ComboBoxPopup::SetHighlightedItem(const checked_value<unsigned int>& row)
{
  m_highlighted = row;
  Invalidate();
}

Rect ComboBoxPopup::GetItemRect(unsigned int row)
{
  const int h = GetRowHeight();
  const ScrollView* view = PopupScrollView(m_pComboBox);
  // The view is dereferenced only when IsScrollBarShown() has found that same view and its bar, so
  // it is not null here.
  const int right = IsScrollBarShown() ? GetWidth() - 1 - view->GetVerticalBar()->GetWidth() : GetWidth() - 2;
  // The cap leaves room for adding h below. Row 3 at a height of 20 spans 61 to 80.
  const int top = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(h) * row + 1, INT32_MAX - h));
  return Rect(1, right, top, top + h - 1);
}

void ComboBoxPopup::ChooseItem(unsigned int row)
{
  // Only emits: unlike ChooseItemAtPoint, it leaves the list open.
  m_itemChosen.Emit(static_cast<int>(row));
}

int ComboBoxPopup::GetRowHeight()
{
  return m_pComboBox ? m_pComboBox->GetHeight() : 0;
}

checked_value<unsigned int> ComboBoxPopup::ItemAtPoint(const Point& point)
{
  const int h = GetRowHeight();
  // The height is tested before it divides. With rows of 20 and 5 items, y = 45 gives row 2, while
  // y = 100 gives row 5, which is past the end and so no row.
  if (h <= 0 || point.y <= 0 || !m_pComboBox)
    return checked_value<unsigned int>();
  const unsigned int row = static_cast<unsigned int>(point.y / h);
  if (row >= m_pComboBox->GetItemCount())
    return checked_value<unsigned int>();
  return checked_value<unsigned int>(row);
}

void ComboBoxPopup::CloseAndReturnFocus(bool evenWhileNotifying)
{
  // Makes closing a list that is already closed do nothing, hooks included.
  if (!m_bOpen)
    return;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  ComboBox* box = m_pComboBox;
  if (box)
    box->OnPopupClose();
  if (!*alive)
    return;
  OnClose();
  m_bOpen = false;
  if (m_pHostWindow)
    m_pHostWindow->CloseLater();
  // Read again, since the hooks that just ran may have changed the pointer.
  box = m_pComboBox;
  if (!box || !box->IsFocusOnClick() || (!evenWhileNotifying && box->IsNotifying()) || !box->m_pFrame)
    return;
  box->m_pFrame->SetFocusedWindow(box);
  if (*alive && m_pComboBox && m_pComboBox->m_pFrame)
    m_pComboBox->m_pFrame->ActivateHostWindow();
}

void ComboBoxPopup::Close()
{
  // Connected to the host window's deactivation, so a box that is notifying does not take the
  // focus back here.
  CloseAndReturnFocus(false);
}

void ComboBoxPopup::ChooseItemAtPoint(const Point& point)
{
  const checked_value<unsigned int> row = ItemAtPoint(point);
  const std::shared_ptr<const bool> alive = m_life.Watch();
  if (row.IsValid())
  {
    m_itemChosen.Emit(static_cast<int>(row.GetValue()));
    if (!*alive)
      return;
  }
  // Reached without a row too: a click below the last item chooses nothing but still closes the
  // list.
  CloseAndReturnFocus(true);
}

void ComboBoxPopup::Draw(DrawContext& dc)
{
  const int w = GetWidth();
  const int h = GetHeight();
  const uint8_t alpha = m_uEffectiveAlpha;
  dc.DrawRect(Rect(0, w - 1, 0, h - 1), 0, 0xFF888888u, alpha);
  dc.DrawRect(Rect(1, w - 2, 1, h - 2), 1, 0xFF222222u, alpha);
  const int rowHeight = GetRowHeight();
  if (m_highlighted.IsValid() && rowHeight > 0)
  {
    // The alpha below is capped because 200 + 100 would otherwise wrap to 44 in a byte and fade
    // the highlight.
    const int top = static_cast<int>(m_highlighted.GetValue()) * rowHeight;
    dc.DrawRect(Rect(0, w - 1, top, top + rowHeight - 1), 1, 0xFF888888u,
                static_cast<uint8_t>(std::min(alpha + 100, 255)));
  }
  Canvas* canvas = GetCanvas();
  Font* font = canvas ? canvas->GetFont() : nullptr;
  if (font && m_pComboBox && rowHeight > 0)
  {
    // Only the rows that meet the visible part of the list are drawn.
    const ScrollView* view = PopupScrollView(m_pComboBox);
    const int64_t firstVisible = view ? view->GetOffset().y : 0;
    const int64_t lastVisible = firstVisible + (view ? view->GetHeight() : h);
    const size_t count = m_pComboBox->GetItemCount();
    // At a scroll offset of 50, a view 100 high and rows of 20, first is 2 and last is 150 / 20 +
    // 1 = 8, so rows 2 to 7 are drawn, the partly visible ones included.
    const size_t first = static_cast<size_t>(std::max<int64_t>(firstVisible / rowHeight, 0));
    const size_t last = std::min(count, static_cast<size_t>(lastVisible / rowHeight + 1));
    const std::vector<String>& texts = m_pComboBox->GetItemTexts();
    for (size_t i = first; i < last; ++i)
      dc.DrawText(*font,
                  Point(m_pComboBox->GetTextXOffset(),
                        static_cast<int>(i) * rowHeight + (rowHeight - font->m_nLineHeight) / 2),
                  texts[i], 0xFFFFFFFFu, alpha);
  }
  Window::Draw(dc);
}

bool ComboBoxPopup::HasAccessibleChildren()
{
  return false;
}

bool ComboBoxPopup::OnLeftDown(const Point& local, unsigned int flags)
{
  (void)flags;
  ChooseItemAtPoint(local);
  return true;
}

bool ComboBoxPopup::OnMouseMove(const Point& local, unsigned int flags)
{
  (void)flags;
  if (!m_pComboBox || !m_pComboBox->GetGesture().HasOpenPoint())
    return true;
  // Until the mouse has really moved, the row selected at opening keeps the highlight, even if the
  // pointer already rests on another row.
  if (!m_pComboBox->HasMouseMovedSinceOpen())
    return true;
  const checked_value<unsigned int> row = ItemAtPoint(local);
  // Validity is compared as well, because GetValueOr(0) alone would take no row for row 0. Leaving
  // the rows clears the highlight.
  if (row.IsValid() != m_highlighted.IsValid() || row.GetValueOr(0) != m_highlighted.GetValueOr(0))
  {
    m_highlighted = row;
    Invalidate();
  }
  return true;
}

bool ComboBoxPopup::OnKeyPress(unsigned int key, unsigned int flags, bool repeat)
{
  (void)flags;
  (void)repeat;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  if (key == Keyboard::kKeyReturn || key == kActivateKey)
  {
    if (m_highlighted.IsValid())
    {
      m_itemChosen.Emit(static_cast<int>(m_highlighted.GetValue()));
      if (!*alive)
        return true;
    }
    CloseAndReturnFocus(true);
    return true;
  }
  if (key == Keyboard::kKeyEscape)
  {
    CloseAndReturnFocus(true);
    return true;
  }
  const bool back = key == Keyboard::kKeyLeft || key == Keyboard::kKeyUp;
  const bool forward = key == Keyboard::kKeyRight || key == Keyboard::kKeyDown;
  if (!back && !forward)
    return false;
  const size_t count = m_pComboBox ? m_pComboBox->GetItemCount() : 0;
  // Step must not be given a count of 0; the arrow key still counts as handled.
  if (count == 0)
    return true;
  const unsigned int next = ComboBoxItems::Step(m_highlighted, count, forward);
  // In a list of one item the step wraps back to the same row, so nothing is repainted or emitted.
  if (m_highlighted.IsValid() && next == m_highlighted.GetValue())
    return true;
  SetHighlightedItem(checked_value<unsigned int>(next));
  // Keys may move the highlight out of view: bring it back.
  if (ScrollView* view = PopupScrollView(m_pComboBox))
  {
    // GetItemRect starts one pixel into the row; top - 1 takes that back, so row 3 at a height of
    // 20 asks for 60 to 80.
    const Rect row = GetItemRect(next);
    view->EnsureVisible(std::make_pair(0, 0), std::make_pair(row.top - 1, row.bottom));
  }
  OnKeyHighlight(next);
  if (!*alive)
    return true;
  m_keyHighlightMoved.Emit();
  return true;
}

ComboBoxPopup* NewComboBoxPopup(Native::HostWindow* hostWindow, ComboBox* comboBox)
{
  return new ComboBoxPopup(hostWindow, comboBox);
}

} // namespace UI
