// The file explorer view's selection, its remembered expanded folders, and the commands that change the
// disk (through the window-less operations) with the questions they ask.
#include "UI/Controls/FileExplorerView.h"

#include "UI/Frame.h"
#include "UI/PlatformSupport.h"
#include "Util/ConfigFile.h"
#include "Util/FolderPath.h"
#include "Util/ShownName.h"

#include <algorithm>
#include <memory>

namespace UI {

namespace {

// One handler serves all views. The function-local static is built on first use, and the returned
// reference lets SetQuestionHandler assign straight into it.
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

} // namespace

// --- selection -------------------------------------------------------------------------------------

void FileExplorerView::SelectFile(const checked_value<String>& path)
{
  if (path.IsValid())
    m_selection.AddFile(path.GetValue());
}

void FileExplorerView::AddFileToSelection(const String& path)
{
  m_selection.AddFile(path);
}

void FileExplorerView::SelectFolder(const checked_value<String>& path)
{
  if (path.IsValid())
    m_selection.AddFolder(path.GetValue());
}

void FileExplorerView::AddFolderToSelection(const String& path)
{
  m_selection.AddFolder(path);
}

void FileExplorerView::DeselectFile(const String& path)
{
  m_selection.RemoveFile(path);
}

bool FileExplorerView::IsFileSelected(const String& path) const
{
  return m_selection.HasFile(path);
}

bool FileExplorerView::IsFolderSelected(const String& path) const
{
  return m_selection.HasFolder(path);
}

bool FileExplorerView::IsRootEntryKey(const String& path) const
{
  return m_explorer.HasRootEntry(path);
}

// Root entries sit among the selected files but cannot be deleted, so a selection of nothing but
// root entries answers false, while one selected folder is enough for true.
bool FileExplorerView::HasDeletableSelection() const
{
  if (!m_selection.GetFolders().empty())
    return true;
  for (const String& path : m_selection.GetFiles())
    if (!IsRootEntryKey(path))
      return true;
  return false;
}

checked_value<String> FileExplorerView::GetLastSelectedPath() const
{
  return m_selection.GetLastFile();
}

checked_value<String> FileExplorerView::GetLastSelectedFolder() const
{
  return m_selection.GetLastFolder();
}

bool FileExplorerView::IsLastSelectedRootEntry() const
{
  const checked_value<String> last = m_selection.GetLastFile();
  return last.IsValid() && IsRootEntryKey(last.GetValue());
}

// Tests only the last selected file against the rows now on screen; a selected folder does not
// count, and root entry rows are skipped.
bool FileExplorerView::IsSelectionVisible() const
{
  const checked_value<String> last = m_selection.GetLastFile();
  if (!last.IsValid())
    return false;
  // The end is capped at the row count, since the last screenful may be short: with 25 rows, top
  // row 10 and 20 visible rows, the loop covers 10 to 24.
  const size_t end = std::min<size_t>(m_rows.size(), static_cast<size_t>(m_nTopRow) + GetVisibleRowCount());
  for (size_t i = m_nTopRow; i < end; ++i)
    if (!m_rows[i].m_bRootEntry && m_rows[i].m_path == last.GetValue())
      return true;
  return false;
}

// Returns the first row, from the top, that matches the last selected file or the last selected
// folder. When both are listed the upper one wins, whichever was selected later. The result is
// invalid when neither has a row, for example inside a collapsed folder.
checked_value<unsigned int> FileExplorerView::GetCurrentRow() const
{
  const checked_value<String> lastFile = m_selection.GetLastFile();
  const checked_value<String> lastFolder = m_selection.GetLastFolder();
  for (size_t i = 0; i < m_rows.size(); ++i)
    if ((lastFile.IsValid() && m_rows[i].m_path == lastFile.GetValue()) ||
        (lastFolder.IsValid() && m_rows[i].m_path == lastFolder.GetValue()))
      return static_cast<unsigned int>(i);
  return checked_value<unsigned int>();
}

// Fills the gap between the outermost selected file rows. With files selected at rows 3 and 7,
// each file row from 3 to 7 is added and folder rows between them are passed over. Selected paths
// without a row do not widen the span.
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
      m_selection.AddFile(m_rows[i].m_path);
}

void FileExplorerView::ScrollToSelection()
{
  // A selected file takes precedence; the last folder is used only when no file is selected.
  checked_value<String> target = GetLastSelectedPath();
  if (!target.IsValid())
    target = GetLastSelectedFolder();
  if (target.IsValid())
    ScrollToPath(target.GetValue());
}

// Picks the folder in which a new folder is created: the last selected folder if there is one,
// otherwise the parent of the last selected file. With no file selected, or with a root entry as
// the last one, it is the explorer's root folder.
Util::FolderPath FileExplorerView::GetTargetFolder() const
{
  const checked_value<String> lastFolder = m_selection.GetLastFolder();
  if (lastFolder.IsValid())
    return Util::FolderPath(FileExplorerOperations::GetFolderText(lastFolder.GetValue()));
  const checked_value<String> lastFile = m_selection.GetLastFile();
  if (!lastFile.IsValid() || IsLastSelectedRootEntry())
    return Util::FolderPath(FileExplorerOperations::GetFolderText(m_explorer.GetRootFolder()));
  return Util::FolderPath(FileExplorerOperations::GetParentText(lastFile.GetValue()));
}

// --- the remembered expanded folders --------------------------------------------------------------

void FileExplorerView::RememberExpandedFolder(const String& path)
{
  m_rememberedExpanded.Remember(path);
}

void FileExplorerView::ForgetExpandedFolder(const String& path)
{
  m_rememberedExpanded.Forget(path);
}

bool FileExplorerView::IsRememberedExpanded(const String& path) const
{
  return m_rememberedExpanded.Contains(path);
}

// Replaces the whole remembered list with what the explorer has expanded now.
// RestoreExpandedFolders goes the other way.
void FileExplorerView::RememberExpandedFolders()
{
  std::vector<String> paths;
  m_explorer.GetExpandedPaths(paths);
  m_rememberedExpanded.Assign(paths);
}

void FileExplorerView::RestoreExpandedFolders()
{
  // Only the explorer is changed here; the rows follow at the next Rebuild.
  m_explorer.SetExpandedPaths(m_rememberedExpanded.GetPaths());
}

void FileExplorerView::SaveExpandedFolders()
{
  if (!m_pPreferences)
    return;
  m_pPreferences->SetString(m_preferencesKey, m_rememberedExpanded.ToPreferenceText());
}

void FileExplorerView::LoadExpandedFolders()
{
  if (!m_pPreferences)
    return;
  // Reads the key that SaveExpandedFolders writes. The tree itself does not change until
  // RestoreExpandedFolders or Rescan applies the list.
  m_rememberedExpanded.FromPreferenceText(m_pPreferences->GetString(m_preferencesKey, String("")));
}

// --- commands --------------------------------------------------------------------------------------

void FileExplorerView::SetQuestionHandler(const QuestionHandler& handler)
{
  QuestionHandlerSlot() = handler;
}

// Without a handler the answer is false, which callers take as a refusal: nothing is overwritten
// or deleted unless somebody can be asked.
bool FileExplorerView::AskQuestion(bool okCancel, const String& caption, const String& message)
{
  // The handler is copied so that a call to SetQuestionHandler made while the question is up
  // cannot replace the one that is running.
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

// Built anew on each call, so that the checks follow the current root folder even after the view
// has been re-rooted.
FileExplorerOperations FileExplorerView::GetOperations() const
{
  return FileExplorerOperations(m_explorer.GetRootFolder());
}

// The gate before each rename, move or trash. It refuses root entries and refuses everything while
// no root folder is set; the rest is decided by the operations for the current root. Ask again
// after a question or an editor, because the root may have changed meanwhile.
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
  // Expansion comes from the remembered list and not from the tree's state before the scan, so a
  // folder has to be remembered to stay open. Rows are rebuilt last; row indexes found before a
  // rescan must be looked up again.
  m_explorer.GetRoot().SetExpandedPaths(m_rememberedExpanded.GetPaths());
  Rebuild();
}

// Returns the path the item has afterwards: the new path once the move is done, the old one when
// the rename is refused, cancelled or fails, and an empty string for an index past the rows.
String FileExplorerView::RenameInPlace(unsigned int rowIndex)
{
  if (rowIndex >= m_rows.size())
    return String();
  // A copy, because the rows can be rebuilt while the editor or a question is up.
  const Row row = m_rows[rowIndex];
  const String oldPath = row.m_path;
  if (row.m_bRootEntry || !MayActOn(oldPath))
    return oldPath;

  const int bw = GetInsideBarWidth();
  const int width = Width();
  const Point canvas = GetCanvasPosition();
  // The editor is centred on the row, without the scroll bar's strip. With width 200, bar 16, row
  // height 20, top row 10 and row 12, the centre lies 92 right of and 50 below the canvas origin.
  // The casts to int keep a row above the top row negative instead of wrapping.
  const Point centre(canvas.x + width / 2 - bw / 2,
                     canvas.y + (static_cast<int>(rowIndex) - static_cast<int>(m_nTopRow)) * m_nRowHeight +
                       m_nRowHeight / 2);
  String text = row.m_name;
  // The editor runs a nested loop in which anything may destroy the view.
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const bool accepted =
    Native::RunInlineEditor(m_pFrame, centre, text, checked_value<int>(width - bw), std::vector<uint8_t>(), false, 0);
  // The life flag is tested first; from here to the return only locals are read, so leaving is
  // possible even when the view is gone.
  if (!*alive || !accepted || text.IsEmpty() || text == row.m_name)
    return oldPath;
  // The view may have been re-rooted while the editor was up.
  if (!MayActOn(oldPath))
    return oldPath;
  if (!FileExplorerOperations::IsUsableName(text))
  {
    ShowMessage(String("Rename"), String("\"%1\" cannot be used as a name: a name may not contain \"/\" or \"\\\" "
                                         "and may not be \".\" or \"..\". Nothing was renamed.")
                                    .Arg(Util::ShownText(text)));
    return oldPath;
  }

  // The new name goes beside the listed one, in the very folder that holds it.
  String newPath = FileExplorerOperations::GetParentText(oldPath) + text;
  // With a filter active the old extension is added to what was typed, so "notes.txt" renamed to
  // "plan" becomes "plan.txt". Folders, and files without a filter, take the typed text unchanged.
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
      AskQuestion(true, String("Overwrite?"), String("Do you want to overwrite %1 ?").Arg(Util::ShownText(newPath)));
    // The question may also have run a loop, so the view's life and the right to act are both
    // checked again before the disk is touched.
    if (!*alive || !overwrite || !MayActOn(oldPath))
      return oldPath;
  }
  // The replace flag equals taken, which is true at this point only if the user agreed to
  // overwrite.
  if (FileExplorerOperations::Move(oldPath, newPath, taken) != FileExplorerOperations::Outcome::Done)
    return oldPath;

  if (row.m_bFolder)
  {
    // The remembered list has to follow the new path before Rescan, which expands from it;
    // otherwise the renamed folder would come back collapsed.
    m_rememberedExpanded.FollowRename(oldPath, newPath);
    m_folderRenamed.Emit(oldPath, newPath);
    if (!*alive)
      return newPath;
    Rescan();
    return newPath;
  }
  AddFileToSelection(newPath);
  m_explorer.m_nEntryCount = 0;
  // A renamed file leaves the folder structure as it was, so only the files are read again.
  m_explorer.GetRoot().RescanFiles(checked_value<String>());
  Rebuild();
  ScrollToSelection();
  // Emitted last: no member is used afterwards, so a handler that destroys the view needs no check
  // here.
  m_fileRenamed.Emit(oldPath, newPath);
  return newPath;
}

String FileExplorerView::RenamePath(const String& path)
{
  checked_value<unsigned int> row = FindRow(path);
  // A path without a row cannot be edited and is handed back unchanged.
  return row.IsValid() ? RenameInPlace(row.GetValue()) : path;
}

// Creates the folder in the target folder, makes its row appear, and opens the name editor on it.
void FileExplorerView::CreateNewFolder()
{
  const Util::FolderPath target = GetTargetFolder();
  const checked_value<String> created =
    m_explorer.CreateNewFolder(target.GetStoredString(), checked_value<String>());
  // The parent has to be remembered as expanded before Rescan, or the new folder would have no row
  // to rename.
  RememberExpandedFolder(FileExplorer::StripTrailingSlash(target.GetStoredString()));
  Rescan();
  if (!created.IsValid())
    return;
  checked_value<unsigned int> row = FindRow(created.GetValue());
  if (!row.IsValid())
    return;
  // The editor is placed relative to the top row, so the row is scrolled into view first.
  EnsureRowVisible(static_cast<int>(row.GetValue()));
  RenameInPlace(row.GetValue());
}

// Moves the selected files, then the selected folders, into the destination. Items that may not be
// acted on or fail to move are skipped and the rest are still tried. Each question or signal may
// end the view, so the life flag is checked after it.
void FileExplorerView::MoveSelectionTo(const String& destination)
{
  // The destination's text as given, ending in one "/": the folder the user dropped on.
  const String destFolder = FileExplorerOperations::GetFolderText(Util::FolderPath(destination).GetStoredString());
  std::vector<String> newFiles;
  std::vector<String> newFolders;
  int moved = 0;
  const std::shared_ptr<const bool> alive = m_life.Watch();

  // A copy, as handlers and questions inside the loop may change the selection.
  const std::vector<String> files = m_selection.GetFiles();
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
      replace = AskQuestion(false, String("Replace file?"),
                            String("File %1 already exists. Replace?").Arg(Util::ShownText(target)));
      if (!*alive)
        return;
      if (!replace)
      {
        newFiles.push_back(target);
        continue;
      }
      // The view may have been re-rooted while the question was up.
      if (!MayActOn(path))
        continue;
    }
    // Replace is true only after a yes. When nothing was found at the target it stays false, so
    // the move is not permitted to overwrite something that turned up since.
    if (FileExplorerOperations::Move(path, target, replace) != FileExplorerOperations::Outcome::Done)
      continue;
    newFiles.push_back(target);
    m_fileRenamed.Emit(path, target);
    if (!*alive)
      return;
    ++moved;
  }

  const std::vector<String> folders = m_selection.GetFolders();
  for (const String& path : folders)
  {
    if (!MayActOn(path))
      continue;
    const String target = destFolder + FileExplorerOperations::GetName(path);
    if (FileExplorerOperations::IsSameItem(path, target))
    {
      // A folder dropped where it already lies is not moved but stays in the new selection.
      newFolders.push_back(path);
      continue;
    }
    bool replace = false;
    // With asking switched off, the move goes ahead with replace false, so an existing folder is
    // never replaced without a question.
    if (m_bAskBeforeReplacingFolders && FileExplorerOperations::FolderExists(target))
    {
      replace = AskQuestion(false, String("Replace folder?"),
                            String("Folder %1 already exists. Replace?").Arg(Util::ShownText(target)));
      if (!*alive)
        return;
      if (!replace)
      {
        newFolders.push_back(target);
        continue;
      }
      if (!MayActOn(path))
        continue;
    }
    if (FileExplorerOperations::Move(path, target, replace) != FileExplorerOperations::Outcome::Done)
      continue;
    newFolders.push_back(target);
    ++moved;
  }

  // If nothing moved, the old selection and the rows are left as they are.
  if (moved > 0)
  {
    m_selection.Assign(newFiles, newFolders);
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
  // Works on a list of its own, files before folders, so that a selected file is handled before a
  // selected folder that may contain it.
  std::vector<String> items = m_selection.GetFiles();
  items.insert(items.end(), m_selection.GetFolders().begin(), m_selection.GetFolders().end());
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
  // A point outside the rows clears the target, and OnLeftUp then drops nothing.
  m_dropTargetRow = row.IsValid() ? checked_value<int>(static_cast<int>(row.GetValue())) : checked_value<int>();
  Invalidate();
}

} // namespace UI
