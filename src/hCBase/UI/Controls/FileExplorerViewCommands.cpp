// The file explorer view's selection, mouse and keys, and the commands that change the disk.
#include "UI/Controls/FileExplorerView.h"

#include "UI/Frame.h"
#include "UI/Keyboard.h"
#include "UI/MouseEventType.h"
#include "UI/PlatformSupport.h"
#include "Util/ConfigFile.h"
#include "Util/FolderPath.h"

#include <algorithm>
#include <memory>

namespace UI {

namespace {

const unsigned int kFlagShift = 0x10;
const unsigned int kFlagControl = 0x08;
// Ctrl+click arrives as Command on this platform; it means what Control means here.
const unsigned int kFlagCommand = 0x20;

FileExplorerView::QuestionHandler& QuestionHandlerSlot()
{
  static FileExplorerView::QuestionHandler handler;
  return handler;
}

FileExplorerView::MessageHandler& MessageHandlerSlot()
{
  static FileExplorerView::MessageHandler handler;
  return handler;
}

bool AddsToSelection(unsigned int flags)
{
  return (flags & (kFlagShift | kFlagControl | kFlagCommand)) != 0;
}

bool Contains(const std::vector<String>& list, const String& path)
{
  return std::find(list.begin(), list.end(), path) != list.end();
}

void AddUnique(std::vector<String>& list, const String& path)
{
  if (!Contains(list, path))
    list.push_back(path);
}

} // namespace

// --- selection -------------------------------------------------------------------------------------

void FileExplorerView::SelectFile(const checked_value<String>& path)
{
  if (path.IsValid())
    AddUnique(m_selectedFiles, path.GetValue());
}

void FileExplorerView::AddFileToSelection(const String& path)
{
  AddUnique(m_selectedFiles, path);
}

void FileExplorerView::SelectFolder(const checked_value<String>& path)
{
  if (path.IsValid())
    AddUnique(m_selectedFolders, path.GetValue());
}

void FileExplorerView::AddFolderToSelection(const String& path)
{
  AddUnique(m_selectedFolders, path);
}

void FileExplorerView::DeselectFile(const String& path)
{
  m_selectedFiles.erase(std::remove(m_selectedFiles.begin(), m_selectedFiles.end(), path), m_selectedFiles.end());
}

bool FileExplorerView::IsFileSelected(const String& path) const
{
  return Contains(m_selectedFiles, path);
}

bool FileExplorerView::IsFolderSelected(const String& path) const
{
  return Contains(m_selectedFolders, path);
}

bool FileExplorerView::IsRootEntryKey(const String& path) const
{
  return m_explorer.HasRootEntry(path);
}

bool FileExplorerView::HasDeletableSelection() const
{
  if (!m_selectedFolders.empty())
    return true;
  for (const String& path : m_selectedFiles)
    if (!IsRootEntryKey(path))
      return true;
  return false;
}

checked_value<String> FileExplorerView::GetLastSelectedPath() const
{
  return m_selectedFiles.empty() ? checked_value<String>() : checked_value<String>(m_selectedFiles.back());
}

checked_value<String> FileExplorerView::GetLastSelectedFolder() const
{
  return m_selectedFolders.empty() ? checked_value<String>() : checked_value<String>(m_selectedFolders.back());
}

bool FileExplorerView::IsLastSelectedRootEntry() const
{
  return !m_selectedFiles.empty() && IsRootEntryKey(m_selectedFiles.back());
}

bool FileExplorerView::IsSelectionVisible() const
{
  if (m_selectedFiles.empty())
    return false;
  const size_t end = std::min<size_t>(m_rows.size(), static_cast<size_t>(m_nTopRow) + GetVisibleRowCount());
  for (size_t i = m_nTopRow; i < end; ++i)
    if (!m_rows[i].m_bRootEntry && m_rows[i].m_path == m_selectedFiles.back())
      return true;
  return false;
}

checked_value<unsigned int> FileExplorerView::GetCurrentRow() const
{
  for (size_t i = 0; i < m_rows.size(); ++i)
    if ((!m_selectedFiles.empty() && m_rows[i].m_path == m_selectedFiles.back()) ||
        (!m_selectedFolders.empty() && m_rows[i].m_path == m_selectedFolders.back()))
      return static_cast<unsigned int>(i);
  return checked_value<unsigned int>();
}

void FileExplorerView::ExtendFileSelection()
{
  checked_value<size_t> lo;
  size_t hi = 0;
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (IsFileSelected(m_rows[i].m_path))
    {
      if (!lo.IsValid())
        lo = i;
      hi = i;
    }
  if (!lo.IsValid())
    return;
  for (size_t i = lo.GetValue(); i <= hi; ++i)
    if (!m_rows[i].m_bFolder)
      AddUnique(m_selectedFiles, m_rows[i].m_path);
}

void FileExplorerView::ScrollToSelection()
{
  checked_value<String> target = GetLastSelectedPath();
  if (!target.IsValid())
    target = GetLastSelectedFolder();
  if (target.IsValid())
    ScrollToPath(target.GetValue());
}

Util::FolderPath FileExplorerView::GetTargetFolder() const
{
  if (!m_selectedFolders.empty())
    return Util::FolderPath(FileExplorerOperations::GetFolderText(m_selectedFolders.back()));
  if (m_selectedFiles.empty() || IsLastSelectedRootEntry())
    return Util::FolderPath(FileExplorerOperations::GetFolderText(m_explorer.GetRootFolder()));
  return Util::FolderPath(FileExplorerOperations::GetParentText(m_selectedFiles.back()));
}

// --- the remembered expanded folders --------------------------------------------------------------

void FileExplorerView::RememberExpandedFolder(const String& path)
{
  m_rememberedExpanded.push_back(path);
}

void FileExplorerView::ForgetExpandedFolder(const String& path)
{
  m_rememberedExpanded.erase(std::remove(m_rememberedExpanded.begin(), m_rememberedExpanded.end(), path),
                             m_rememberedExpanded.end());
}

bool FileExplorerView::IsRememberedExpanded(const String& path) const
{
  return Contains(m_rememberedExpanded, path);
}

void FileExplorerView::RememberExpandedFolders()
{
  m_explorer.GetExpandedPaths(m_rememberedExpanded);
}

void FileExplorerView::RestoreExpandedFolders()
{
  m_explorer.SetExpandedPaths(m_rememberedExpanded);
}

void FileExplorerView::SaveExpandedFolders()
{
  if (!m_pPreferences)
    return;
  m_pPreferences->SetString(m_preferencesKey, String::Join(String("|"), m_rememberedExpanded));
}

void FileExplorerView::LoadExpandedFolders()
{
  if (!m_pPreferences)
    return;
  m_pPreferences->GetString(m_preferencesKey, String("")).Split('|', m_rememberedExpanded);
}

// --- commands --------------------------------------------------------------------------------------

void FileExplorerView::SetQuestionHandler(const QuestionHandler& handler)
{
  QuestionHandlerSlot() = handler;
}

bool FileExplorerView::AskQuestion(bool okCancel, const String& caption, const String& message)
{
  const QuestionHandler handler = QuestionHandlerSlot();
  return handler && handler(okCancel, caption, message);
}

void FileExplorerView::SetMessageHandler(const MessageHandler& handler)
{
  MessageHandlerSlot() = handler;
}

void FileExplorerView::ShowMessage(const String& caption, const String& message)
{
  const MessageHandler handler = MessageHandlerSlot();
  if (handler)
    handler(caption, message);
}

FileExplorerOperations FileExplorerView::GetOperations() const
{
  return FileExplorerOperations(m_explorer.GetRootFolder());
}

bool FileExplorerView::MayActOn(const String& path) const
{
  if (IsRootEntryKey(path) || !m_explorer.m_rootFolder.IsValid())
    return false;
  return GetOperations().MayActOn(path);
}

void FileExplorerView::Rescan()
{
  // The busy cursor is the arrow on this platform, so the scan shows no cursor of its own.
  m_explorer.m_nEntryCount = 0;
  m_explorer.GetRoot().Scan(m_explorer.m_bFoldersOnly, m_explorer.m_bKeepFolders);
  m_explorer.GetRoot().SetExpandedPaths(m_rememberedExpanded);
  Rebuild();
}

String FileExplorerView::RenameInPlace(unsigned int rowIndex)
{
  if (rowIndex >= m_rows.size())
    return String();
  const Row row = m_rows[rowIndex];
  const String oldPath = row.m_path;
  if (row.m_bRootEntry || !MayActOn(oldPath))
    return oldPath;

  const int bw = GetInsideBarWidth();
  const int width = Width();
  const Point canvas = GetCanvasPosition();
  const Point centre(canvas.x + width / 2 - bw / 2,
                     canvas.y + (static_cast<int>(rowIndex) - static_cast<int>(m_nTopRow)) * m_nRowHeight +
                       m_nRowHeight / 2);
  String text = row.m_name;
  // The editor runs a nested loop in which anything may destroy the view.
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const bool accepted =
    Native::RunInlineEditor(m_pFrame, centre, text, checked_value<int>(width - bw), std::vector<uint8_t>(), false, 0);
  if (!*alive || !accepted || text.IsEmpty() || text == row.m_name)
    return oldPath;
  if (!FileExplorerOperations::IsUsableName(text))
  {
    ShowMessage(String("Rename"), String("\"%1\" cannot be used as a name: a name may not contain \"/\" or \"\\\" "
                                         "and may not be \".\" or \"..\". Nothing was renamed.")
                                    .Arg(text));
    return oldPath;
  }

  // The new name goes beside the listed one, in the very folder that holds it.
  String newPath = FileExplorerOperations::GetParentText(oldPath) + text;
  if (!row.m_bFolder && !m_explorer.m_filters.empty())
  {
    // The file keeps the extension it passed the filter with.
    newPath += FileExplorerOperations::GetExtensionWithDot(FileExplorerOperations::GetName(oldPath));
  }

  // Anything at the new path (not only a listed row) would be replaced by the rename.
  const bool taken = FileExplorerOperations::Exists(newPath) || FindRow(newPath).IsValid();
  if (taken)
  {
    const bool overwrite =
      AskQuestion(true, String("Overwrite?"), String("Do you want to overwrite %1 ?").Arg(newPath));
    if (!*alive || !overwrite)
      return oldPath;
  }
  if (FileExplorerOperations::Move(oldPath, newPath, taken) != FileExplorerOperations::Outcome::Done)
    return oldPath;

  if (row.m_bFolder)
  {
    for (String& remembered : m_rememberedExpanded)
      if (remembered.StartsWith(oldPath))
        remembered = remembered.Replace(oldPath, newPath);
    m_folderRenamed.Emit(oldPath, newPath);
    if (!*alive)
      return newPath;
    Rescan();
    return newPath;
  }
  AddFileToSelection(newPath);
  m_explorer.m_nEntryCount = 0;
  m_explorer.GetRoot().RescanFiles(checked_value<String>());
  Rebuild();
  ScrollToSelection();
  m_fileRenamed.Emit(oldPath, newPath);
  return newPath;
}

String FileExplorerView::RenamePath(const String& path)
{
  checked_value<unsigned int> row = FindRow(path);
  return row.IsValid() ? RenameInPlace(row.GetValue()) : path;
}

void FileExplorerView::CreateNewFolder()
{
  const Util::FolderPath target = GetTargetFolder();
  const checked_value<String> created =
    m_explorer.CreateNewFolder(target.GetStoredString(), checked_value<String>());
  RememberExpandedFolder(FileExplorer::StripTrailingSlash(target.GetStoredString()));
  Rescan();
  if (!created.IsValid())
    return;
  checked_value<unsigned int> row = FindRow(created.GetValue());
  if (!row.IsValid())
    return;
  EnsureRowVisible(static_cast<int>(row.GetValue()));
  RenameInPlace(row.GetValue());
}

void FileExplorerView::MoveSelectionTo(const String& destination)
{
  // The destination's text as given, ending in one "/": the folder the user dropped on.
  const String destFolder = FileExplorerOperations::GetFolderText(Util::FolderPath(destination).GetStoredString());
  std::vector<String> newFiles;
  std::vector<String> newFolders;
  int moved = 0;
  const std::shared_ptr<const bool> alive = m_life.Watch();

  const std::vector<String> files = m_selectedFiles;
  for (const String& path : files)
  {
    if (!MayActOn(path))
      continue;
    const String target = destFolder + FileExplorerOperations::GetName(path);
    if (FileExplorerOperations::IsSameItem(path, target))
      continue;
    bool replace = false;
    if (FileExplorerOperations::Exists(target))
    {
      replace = AskQuestion(false, String("Replace file?"), String("File %1 already exists. Replace?").Arg(target));
      if (!*alive)
        return;
      if (!replace)
      {
        newFiles.push_back(target);
        continue;
      }
    }
    if (FileExplorerOperations::Move(path, target, replace) != FileExplorerOperations::Outcome::Done)
      continue;
    newFiles.push_back(target);
    m_fileRenamed.Emit(path, target);
    if (!*alive)
      return;
    ++moved;
  }

  const std::vector<String> folders = m_selectedFolders;
  for (const String& path : folders)
  {
    if (!MayActOn(path))
      continue;
    const String target = destFolder + FileExplorerOperations::GetName(path);
    if (FileExplorerOperations::IsSameItem(path, target))
    {
      newFolders.push_back(path);
      continue;
    }
    bool replace = false;
    if (m_bAskBeforeReplacingFolders && FileExplorerOperations::FolderExists(target))
    {
      replace = AskQuestion(false, String("Replace folder?"), String("Folder %1 already exists. Replace?").Arg(target));
      if (!*alive)
        return;
      if (!replace)
      {
        newFolders.push_back(target);
        continue;
      }
    }
    if (FileExplorerOperations::Move(path, target, replace) != FileExplorerOperations::Outcome::Done)
      continue;
    newFolders.push_back(target);
    ++moved;
  }

  if (moved > 0)
  {
    m_selectedFiles = newFiles;
    m_selectedFolders = newFolders;
    Rescan();
  }
}

void FileExplorerView::DeleteSelection()
{
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const bool yes = AskQuestion(false, String("Delete selection?"),
                               String("Are you sure you want to delete the selection?"));
  if (!*alive || !yes)
    return;
  std::vector<String> items = m_selectedFiles;
  items.insert(items.end(), m_selectedFolders.begin(), m_selectedFolders.end());
  for (const String& path : items)
  {
    // Only ever the Trash: an item that cannot go there stays, and the next one is still tried.
    if (MayActOn(path))
      FileExplorerOperations::MoveToTrash(path);
  }
  Rescan();
}

void FileExplorerView::UpdateDropTarget(const Point& point)
{
  if (!m_bDragging)
    return;
  checked_value<unsigned int> row = RowAtPoint(point);
  m_dropTargetRow = row.IsValid() ? checked_value<int>(static_cast<int>(row.GetValue())) : checked_value<int>();
  Invalidate();
}

// --- mouse and keys --------------------------------------------------------------------------------

bool FileExplorerView::OnLeftDown(const Point& local, unsigned int flags)
{
  if (m_pFrame)
    m_pFrame->SetMouseCapture(this);
  return HandlePress(local, flags);
}

bool FileExplorerView::HandlePress(const Point& local, unsigned int flags)
{
  const std::shared_ptr<const bool> alive = m_life.Watch();
  checked_value<unsigned int> expander = HitTestExpander(local);
  if (expander.IsValid())
  {
    const bool wasExpanded = m_rows[expander.GetValue()].m_bExpanded;
    const String path = m_rows[expander.GetValue()].m_path;
    std::vector<String> changed;
    if (Keyboard::IsAltDown())
    {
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
    const Row row = m_rows[r];
    if (m_explorer.m_bAllowEditing)
    {
      m_bDragging = true;
      m_pressedRow = static_cast<int>(r);
      UpdateDropTarget(local);
    }
    if (row.m_bFolder)
    {
      if (!IsFolderSelected(row.m_path) && !AddsToSelection(flags))
      {
        m_selectedFiles.clear();
        m_selectedFolders.clear();
      }
      AddUnique(m_selectedFolders, row.m_path);
      Invalidate();
      m_selectionChanged.Emit();
    }
    else if (row.m_bRootEntry)
    {
      m_selectedFiles.clear();
      m_selectedFolders.clear();
      AddUnique(m_selectedFiles, row.m_path);
      m_fileSelected.Emit(row.m_path, true);
      if (!*alive)
        return true;
      Invalidate();
    }
    else
    {
      if (IsFileSelected(row.m_path))
      {
        if (flags & kFlagShift)
          ExtendFileSelection();
      }
      else
      {
        if (!AddsToSelection(flags))
        {
          m_selectedFiles.clear();
          m_selectedFolders.clear();
        }
        AddUnique(m_selectedFiles, row.m_path);
        if (flags & kFlagShift)
          ExtendFileSelection();
      }
      m_fileSelected.Emit(row.m_path, false);
      if (!*alive)
        return true;
      Invalidate();
    }
  }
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
  if (!m_pFrame || m_pFrame->GetMouseCapture() != this)
    return false;
  m_pFrame->ReleaseMouseCapture();
  const std::shared_ptr<const bool> alive = m_life.Watch();

  if (m_explorer.m_bAllowEditing && !HitTestExpander(local).IsValid())
  {
    checked_value<unsigned int> hit = RowAtPoint(local);
    const bool click = !AddsToSelection(flags) && m_dropTargetRow.IsValid() && m_pressedRow.IsValid() &&
                       m_dropTargetRow.GetValue() == m_pressedRow.GetValue();
    if (click)
    {
      if (hit.IsValid() && !m_rows[hit.GetValue()].m_bFolder)
      {
        m_selectedFiles.clear();
        m_selectedFiles.push_back(m_rows[hit.GetValue()].m_path);
      }
    }
    else if (m_bDragging && m_dropTargetRow.IsValid() &&
             (!m_pressedRow.IsValid() || m_pressedRow.GetValue() != m_dropTargetRow.GetValue()) && hit.IsValid())
    {
      const Row& row = m_rows[hit.GetValue()];
      const String destination = row.m_bRootEntry ? FileExplorer::StripTrailingSlash(m_explorer.GetRootFolder())
                                 : row.m_bFolder  ? row.m_path
                                                  : FileExplorerOperations::GetParentText(row.m_path);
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
  if (HitTestExpander(local).IsValid())
    return OnLeftDown(local, flags);
  checked_value<unsigned int> hit = RowAtPoint(local);
  if (!hit.IsValid())
    return true;
  const Row& row = m_rows[hit.GetValue()];
  if (row.m_bFolder)
  {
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
  const Point point(local.x + GetCanvasPosition().x - bar->GetCanvasPosition().x,
                    local.y + GetCanvasPosition().y - bar->GetCanvasPosition().y);
  return m_pFrame->SendMouseEvent(kMouseWheel, bar, point, flags, delta);
}

void FileExplorerView::SelectRowByKey(unsigned int target)
{
  const Row row = m_rows[target];
  m_selectedFiles.clear();
  m_selectedFolders.clear();
  if (row.m_bFolder)
    m_selectedFolders.push_back(row.m_path);
  else
    m_selectedFiles.push_back(row.m_path);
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
  const long long target = cur.IsValid() ? std::clamp(current + d, 0LL, last) : 0;
  if (!cur.IsValid() || target != current)
    SelectRowByKey(static_cast<unsigned int>(target));
  return true;
}

} // namespace UI
