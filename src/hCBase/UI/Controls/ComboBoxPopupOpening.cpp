#include "UI/Controls/ComboBox.h"

#include "UI/Controls/ComboBoxPopup.h"
#include "UI/Controls/ComboBoxPopupPlacement.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/PlatformSupport.h"
#include "UI/PopupMenu.h"

#include <algorithm>

// The box's side of its list: the list and its window, opening (or the native menu in its place),
// placing on the display, and the watch on the window that shows the box.
namespace UI {

void ComboBox::SetPopup(ComboBoxPopup* popup)
{
  if (!popup || !m_pPopupScrollView)
    return;
  m_pPopup = popup;
  popup->m_pComboBox = this;
  popup->SetParent(m_pPopupScrollView, nullptr);
  m_pPopupScrollView->InsertItem(static_cast<unsigned int>(m_pPopupScrollView->GetItems().size()), popup,
                                 Point(0, 0), true);
  ConnectPopup();
}

void ComboBox::ConnectPopup()
{
  if (!m_pPopup || !m_pPopupHost)
    return;
  if (Frame* frame = m_pPopupHost->GetFrame())
    frame->SetDrawingEnabled(true);
  m_pPopup->m_itemChosen.Connect(this, &ComboBox::OnPopupItemChosen);
  m_pPopupHost->m_sigDeactivated.Connect(m_pPopup, &ComboBoxPopup::Close);
}

void ComboBox::OnPopupItemChosen(int row)
{
  // A row past the items (removed while the list was open, a stale native menu) chooses nothing.
  if (m_bNotifying || row < 0 || static_cast<size_t>(row) >= m_items.GetCount())
    return;
  ChooseAsUser(static_cast<unsigned int>(row));
}

void ComboBox::SetUseNativeMenu(bool on)
{
  m_bUseNativeMenu = on;
  if (on && !m_pNativeMenu)
    m_pNativeMenu.reset(Native::CreatePopupMenu());
}

checked_value<int> ComboBox::GetPopupScrollBarWidth() const
{
  if (!m_pPopupScrollView)
    return checked_value<int>();
  const ScrollBar* bar = m_pPopupScrollView->GetVerticalBar();
  if (!bar || !bar->IsVisible())
    return checked_value<int>();
  return checked_value<int>(bar->GetWidth());
}

bool ComboBox::HasMouseMovedSinceOpen()
{
  // The mouse is asked only while the answer is still open.
  if (!m_gesture.HasOpenPoint() || m_gesture.HasMovedSinceOpen() || !m_pFrame)
    return m_gesture.HasMovedSinceOpen();
  const Point mouse = m_pFrame->GetMousePosition();
  return m_gesture.NoteMouse(Point(mouse.x - m_canvasPosition.x, mouse.y - m_canvasPosition.y));
}

void ComboBox::TrackNativeMenu(const Point& frameOrigin)
{
  // The menu is made anew at every opening, so that it always lists the current items.
  m_pNativeMenu->Clear();
  for (const String& text : m_items.GetTexts())
    m_pNativeMenu->AppendItem(false, text, false, 0, 0, boost::shared_ptr<Native::PopupMenu>(),
                              checked_value<unsigned int>(), checked_value<int>());
  if (m_selection.IsValid() && m_selection.GetValue() < m_items.GetCount())
    m_pNativeMenu->CheckItem(m_selection.GetValue(), true);
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const checked_value<unsigned int> chosen = m_pNativeMenu->TrackPopup(
    m_pFrame->GetNativeView(),
    Point(frameOrigin.x + m_canvasPosition.x, frameOrigin.y + m_canvasPosition.y + GetHeight()));
  // The menu runs a loop of its own, in which anything may have deleted the box.
  if (*alive && chosen.IsValid() && m_pPopup)
    m_pPopup->m_itemChosen.Emit(static_cast<int>(chosen.GetValue()));
}

void ComboBox::ShowPopupHost(const Rect& rect)
{
  // Closing destroys the native window: a later opening makes it anew.
  if (m_pPopupHost->GetNativeView())
  {
    m_pPopupHost->SetWindowRect(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    return;
  }
  Native::HostWindowStyle style;
  style.m_bBorderless = true;
  style.m_bResizable = true;
  style.m_bMinimizeBox = true;
  style.m_bZoomBox = true;
  style.m_bCloseBox = true;
  m_pPopupHost->Create(m_pFrame->GetNativeView(), nullptr, String("%1 Popup").Arg(GetName()), rect, false, true, style,
                       !m_bNoDisplayFitting);
  Native::MakePopupWindow(m_pPopupHost.get());
}

void ComboBox::WatchBoxHost()
{
  Native::HostWindow* host = m_pFrame->GetHostWindow();
  if (host == m_pWatchedHost)
    return;
  m_hostDestroyedConnection.disconnect();
  m_pWatchedHost = host;
  if (host)
    m_hostDestroyedConnection = host->m_sigDestroyed.Connect([this](Native::HostWindow*) {
      m_pWatchedHost = nullptr;
      if (m_pPopup)
        m_pPopup->Close();
    });
}

void ComboBox::OpenPopup(const Point& point, bool byMouse)
{
  if (m_items.IsEmpty() || !m_pFrame)
    return;
  const Point origin = m_pFrame->GetScreenOrigin();
  if (m_bUseNativeMenu && m_pNativeMenu)
  {
    TrackNativeMenu(origin);
    return;
  }
  if (!m_pPopup || !m_pPopupHost || !m_pPopupScrollView)
    return;

  const Size preferred = m_pPopup->GetPreferredSize();
  m_pPopup->SetFixedSize(preferred.width, preferred.height);
  m_pPopupScrollView->SetFixedSize(preferred.width, std::min(preferred.height, GetMaxPopupHeight()));
  const Point offset = m_pPopup->GetPopupOffset();
  const Point topLeft = m_fixedPopupPosition.IsValid()
                          ? m_fixedPopupPosition.GetValue()
                          : Point(origin.x + m_canvasPosition.x + offset.x, origin.y + m_canvasPosition.y + offset.y);
  const Rect rect =
    PlaceComboBoxPopup(topLeft, Size(m_pPopupScrollView->GetWidth(), m_pPopupScrollView->GetHeight()), GetHeight(),
                       !m_bNoDisplayFitting);
  // A window squeezed onto the display shows fewer rows.
  if (rect.bottom - rect.top + 1 != m_pPopupScrollView->GetHeight() ||
      rect.right - rect.left + 1 != m_pPopupScrollView->GetWidth())
    m_pPopupScrollView->SetFixedSize(rect.right - rect.left + 1, rect.bottom - rect.top + 1);

  m_pPopupScrollView->SetContentSize(preferred);
  m_pPopup->m_highlighted = m_selection;
  m_pPopup->m_bOpen = true;
  // Start with the selected row in view.
  if (m_selection.IsValid())
  {
    const Rect row = m_pPopup->GetItemRect(m_selection.GetValue());
    m_pPopupScrollView->EnsureVisible(std::make_pair(0, 0), std::make_pair(row.top - 1, row.bottom));
  }
  else
  {
    m_pPopupScrollView->ScrollTo(Point(0, 0));
  }
  ShowPopupHost(rect);

  const std::shared_ptr<const bool> alive = m_life.Watch();
  if (Frame* popupFrame = m_pPopupHost->GetFrame())
  {
    popupFrame->ActivateHostWindow();
    popupFrame->SetFocusedWindow(m_pPopup);
  }
  OnPopupOpen();
  if (!*alive || !m_pPopup)
    return;
  m_pPopup->OnOpen();
  m_pPopupHost->BringToFront(true, true);
  WatchBoxHost();

  m_gesture.Open(point, byMouse);
  if (byMouse)
    m_pFrame->SetMouseCapture(this);
  Invalidate();
}

} // namespace UI
