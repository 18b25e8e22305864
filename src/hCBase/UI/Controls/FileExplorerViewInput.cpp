// The file explorer view's mouse and keys: selecting, expanding, dragging to move, renaming by a double
// click, and stepping through the rows.
#include "UI/Controls/FileExplorerView.h"

#include "UI/Frame.h"
#include "UI/Keyboard.h"
#include "UI/MouseEventType.h"

#include <algorithm>
#include <memory>

namespace UI {

namespace {

// Ctrl+click arrives as Command on this platform; it means what Control means here.
bool AddsToSelection(unsigned int flags)
{
  return (flags & (kInputShift | kInputControl | kInputCommand)) != 0;
}

} // namespace

bool FileExplorerView::OnLeftDown(const Point& local, unsigned int flags)
{
  // Capture is taken first so that the release reaches this view even outside its bounds; OnLeftUp
  // ignores a release without it.
  if (m_pFrame)
    m_pFrame->SetMouseCapture(this);
  return HandlePress(local, flags);
}

// An expander is tested before the row it belongs to, so a press on it changes expansion but
// neither the selection nor the drag state.
bool FileExplorerView::HandlePress(const Point& local, unsigned int flags)
{
  const std::shared_ptr<const bool> alive = m_life.Watch();
  checked_value<unsigned int> expander = HitTestExpander(local);
  if (expander.IsValid())
  {
    // State and path are read before the toggle, because Rebuild makes the row index stale.
    const bool wasExpanded = m_rows[expander.GetValue()].m_bExpanded;
    const String path = m_rows[expander.GetValue()].m_path;
    std::vector<String> changed;
    if (Keyboard::IsAltDown())
    {
      // With Alt the folders below change too, and the call lists in changed each folder to report
      // and remember.
      m_explorer.SetExpandedRecursive(path, !wasExpanded, changed);
      Rebuild();
    }
    else
    {
      m_explorer.ToggleExpanded(path);
      Rebuild();
      changed.push_back(path);
    }
    for (const String& folder : changed)
    {
      // The loop uses local copies only, and the life flag is checked before the remembered list
      // is touched, since the callback may destroy the view.
      OnFolderExpandChanged(Util::FolderPath(folder), !wasExpanded);
      if (!*alive)
        return true;
      if (wasExpanded)
        ForgetExpandedFolder(folder);
      else
        RememberExpandedFolder(folder);
    }
  }
  else if (checked_value<unsigned int> hit = RowAtPoint(local); hit.IsValid())
  {
    const unsigned int r = hit.GetValue();
    // Copied because the signal handlers below may rebuild the rows.
    const Row row = m_rows[r];
    if (m_explorer.m_bAllowEditing)
    {
      m_bDragging = true;
      m_pressedRow = static_cast<int>(r);
      // The drop target starts on the pressed row. If it is still there at the release, OnLeftUp
      // takes the gesture for a click and not a drag.
      UpdateDropTarget(local);
    }
    if (row.m_bFolder)
    {
      // Pressing a folder that is already selected keeps the whole selection, so that several
      // items can be dragged together.
      if (!IsFolderSelected(row.m_path) && !AddsToSelection(flags))
      {
        m_selection.Clear();
      }
      m_selection.AddFolder(row.m_path);
      Invalidate();
      m_selectionChanged.Emit();
    }
    else if (row.m_bRootEntry)
    {
      // A root entry is selected alone, whatever modifier keys are held.
      m_selection.Clear();
      m_selection.AddFile(row.m_path);
      m_fileSelected.Emit(row.m_path, true);
      if (!*alive)
        return true;
      Invalidate();
    }
    else
    {
      // A selected file keeps the selection on press for the sake of a group drag; a plain click
      // is narrowed to the one file later, in OnLeftUp.
      if (IsFileSelected(row.m_path))
      {
        if (flags & kInputShift)
          ExtendFileSelection();
      }
      else
      {
        if (!AddsToSelection(flags))
        {
          m_selection.Clear();
        }
        m_selection.AddFile(row.m_path);
        // The file is added first so that it bounds the span: with row 2 selected, Shift and a
        // press on row 6 select the files from 2 to 6.
        if (flags & kInputShift)
          ExtendFileSelection();
      }
      m_fileSelected.Emit(row.m_path, false);
      if (!*alive)
        return true;
      Invalidate();
    }
  }
  // The folder branch ends with a signal and no check of its own, so the life flag has to be read
  // before any member.
  if (*alive && m_pFrame)
    m_pFrame->SetFocusedWindow(this);
  return true;
}

bool FileExplorerView::OnLeftUp(const Point& local, unsigned int flags)
{
  // A release sent because another window takes the capture ends the drag: no click, no drop.
  if (m_pFrame && m_pFrame->GetWindowLosingCapture() == this)
  {
    m_bDragging = false;
    m_dropTargetRow.Reset();
    Invalidate();
    return true;
  }
  // Without the capture this release does not end a press that began here, and it is left
  // unhandled.
  if (!m_pFrame || m_pFrame->GetMouseCapture() != this)
    return false;
  m_pFrame->ReleaseMouseCapture();
  const std::shared_ptr<const bool> alive = m_life.Watch();

  if (m_explorer.m_bAllowEditing && !HitTestExpander(local).IsValid())
  {
    checked_value<unsigned int> hit = RowAtPoint(local);
    // A click means no modifier and a drop target equal to the pressed row. Pressing row 4 and
    // releasing on row 9 is a drop; with a modifier on the same row neither branch runs and the
    // selection from the press stands.
    const bool click = !AddsToSelection(flags) && m_dropTargetRow.IsValid() && m_pressedRow.IsValid() &&
                       m_dropTargetRow.GetValue() == m_pressedRow.GetValue();
    if (click)
    {
      if (hit.IsValid() && !m_rows[hit.GetValue()].m_bFolder)
      {
        m_selection.ClearFiles();
        m_selection.AddFile(m_rows[hit.GetValue()].m_path);
      }
    }
    else if (m_bDragging && m_dropTargetRow.IsValid() &&
             (!m_pressedRow.IsValid() || m_pressedRow.GetValue() != m_dropTargetRow.GetValue()) && hit.IsValid())
    {
      const Row& row = m_rows[hit.GetValue()];
      // A root entry stands for the root folder, a folder for itself and a file for its parent.
      // The text is copied out, since the move rebuilds the rows.
      const String destination = row.m_bRootEntry ? FileExplorer::StripTrailingSlash(m_explorer.GetRootFolder())
                                 : row.m_bFolder  ? row.m_path
                                                  : FileExplorerOperations::GetParentText(row.m_path);
      // Dragging ends before the move, so mouse moves that arrive during its questions no longer
      // shift the drop target.
      m_bDragging = false;
      MoveSelectionTo(destination);
      if (!*alive)
        return true;
    }
  }
  m_bDragging = false;
  m_dropTargetRow.Reset();
  Invalidate();
  return true;
}

bool FileExplorerView::OnLeftDblClk(const Point& local, unsigned int flags)
{
  // The second press of a fast pair on an expander counts as a press of its own, so each one
  // toggles.
  if (HitTestExpander(local).IsValid())
    return OnLeftDown(local, flags);
  checked_value<unsigned int> hit = RowAtPoint(local);
  if (!hit.IsValid())
    return true;
  const Row& row = m_rows[hit.GetValue()];
  if (row.m_bFolder)
  {
    // The row is a reference into m_rows and must not be read after Rebuild.
    m_explorer.ToggleExpanded(row.m_path);
    Rebuild();
  }
  else if (!row.m_bRootEntry && m_explorer.m_bAllowEditing)
    RenameInPlace(hit.GetValue());
  return true;
}

bool FileExplorerView::OnRightDown(const Point&, unsigned int)
{
  return true;
}

bool FileExplorerView::OnMouseMove(const Point& local, unsigned int)
{
  if (m_bDragging)
    UpdateDropTarget(local);
  return true;
}

bool FileExplorerView::OnMouseWheel(const Point& local, int delta, unsigned int flags)
{
  Window* bar = GetScrollBarWindow();
  if (!bar || !m_pFrame)
    return false;
  // Converts the point from this view to the scroll bar by way of the canvas: with the view at x
  // 100, the bar at 290 and a local x of 30, the bar receives -160.
  const Point point(local.x + GetCanvasPosition().x - bar->GetCanvasPosition().x,
                    local.y + GetCanvasPosition().y - bar->GetCanvasPosition().y);
  return m_pFrame->SendMouseEvent(kMouseWheel, bar, point, flags, delta);
}

// Makes the given row the sole selection, scrolls to it, and then reports it. The index must be
// below the row count. Signals come after the selection is complete, and each is followed by a
// life check.
void FileExplorerView::SelectRowByKey(unsigned int target)
{
  const Row row = m_rows[target];
  m_selection.Clear();
  if (row.m_bFolder)
    m_selection.AddFolder(row.m_path);
  else
    m_selection.AddFile(row.m_path);
  ScrollToSelection();
  const std::shared_ptr<const bool> alive = m_life.Watch();
  if (row.m_bFolder)
    m_folderSelected.Emit(row.m_path, row.m_bRootEntry);
  else
    m_fileSelected.Emit(row.m_path, row.m_bRootEntry);
  if (!*alive)
    return;
  m_selectionChanged.Emit();
  if (!*alive)
    return;
  Invalidate();
  if (m_pFrame)
    m_pFrame->SetFocusedWindow(this);
}

bool FileExplorerView::OnKeyPress(unsigned int key, unsigned int, bool)
{
  enum
  {
    kPageUp = 33,
    kPageDown = 34,
    kEnd = 35,
    kHome = 36,
    kLeft = 37,
    kUp = 38,
    kRight = 39,
    kDown = 40
  };
  // Unhandled when there are no rows, which also keeps the last index computed below from being
  // negative.
  if (m_rows.empty())
    return false;
  const checked_value<unsigned int> cur = GetCurrentRow();
  if (cur.IsValid() && cur.GetValue() >= m_rows.size())
    return true;
  // Signed: a step above the first row or past the last is clamped, not wrapped.
  const long long page = Height() / m_nRowHeight;
  const long long last = static_cast<long long>(m_rows.size()) - 1;
  const long long current = cur.IsValid() ? cur.GetValue() : 0;
  long long d = 0;
  if (cur.IsValid() && m_rows[cur.GetValue()].m_bFolder)
  {
    const Row& row = m_rows[cur.GetValue()];
    switch (key)
    {
      case kPageUp: d = -page; break;
      case kPageDown: d = page; break;
      case kEnd: d = last - current; break;
      case kHome: d = -current; break;
      case kUp: d = -1; break;
      case kDown: d = 1; break;
      case kLeft:
      case kRight:
        // Left acts only on an expanded folder and Right only on a collapsed one. In the other two
        // cases the key is consumed with no effect.
        if (row.m_bExpanded == (key == kLeft))
        {
          m_explorer.ToggleExpanded(row.m_path);
          Rebuild();
        }
        return true;
      default: return false;
    }
  }
  else
  {
    // On a file, or with no current row, Left and Right step up and down because there is nothing
    // to expand.
    switch (key)
    {
      case kPageUp: d = -page; break;
      case kPageDown: d = page; break;
      case kEnd: d = last - current; break;
      case kHome: d = -current; break;
      case kLeft:
      case kUp: d = -1; break;
      case kRight:
      case kDown: d = 1; break;
      default: return false;
    }
  }
  // With 10 rows, row 7 current and a page of 5, Page Down gives 12, clamped to 9. Without a
  // current row each handled key goes to row 0.
  const long long target = cur.IsValid() ? std::clamp(current + d, 0LL, last) : 0;
  // A step that ends on the same row sends no signals.
  if (!cur.IsValid() || target != current)
    SelectRowByKey(static_cast<unsigned int>(target));
  return true;
}

} // namespace UI
