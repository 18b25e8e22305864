#pragma once

#include "UI/Controls/FileExplorer.h"
#include "UI/Controls/FileExplorerExpandedFolders.h"
#include "UI/Controls/FileExplorerOperations.h"
#include "UI/Controls/FileExplorerRow.h"
#include "UI/Controls/FileExplorerSelection.h"
#include "UI/LifeFlag.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/FolderPath.h"
#include "Util/Signal.h"
#include "UI/Drawing/Size.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <vector>

namespace Util {
class ConfigFile;
}

namespace UI {

class DIBits;
class ScrollBar;

// The file-browser window: the explorer's root entries and folder tree as rows with expanders, icons
// and names, a vertical "Scroll Bar", selection of files and folders, expanding by mouse and keys,
// renaming in place, moving by dragging, deleting to the Trash and new folders.
class FileExplorerView : public Window
{
public:
  typedef FileExplorerRow Row;
  // Asks the user: an OK/Cancel box when okCancel, else Yes/No (informational, the affirmative answer the
  // default); true for OK or Yes.
  typedef std::function<bool(bool okCancel, const String& caption, const String& message)> QuestionHandler;
  // Tells the user why a command changed nothing (a warning box).
  typedef std::function<void(const String& caption, const String& message)> MessageHandler;

  // The platform layer installs its message boxes here; without a handler every question answers no.
  static void SetQuestionHandler(const QuestionHandler& handler);
  // Without a handler the messages are not shown.
  static void SetMessageHandler(const MessageHandler& handler);

  FileExplorerView(Frame* frame, Window* parent, const String& name, Util::ConfigFile* preferences,
                   const String& preferencesKey, const boost::shared_ptr<DIBits>& collapsedImage,
                   const boost::shared_ptr<DIBits>& extraImage1, const boost::shared_ptr<DIBits>& expandedImage,
                   const boost::shared_ptr<DIBits>& metricsImage, const boost::shared_ptr<DIBits>& extraImage2,
                   const boost::shared_ptr<DIBits>& folderIcon, bool scrollBarOutside);
  ~FileExplorerView() override;

  // --- the model and the rows ---
  void SetRootFolder(const String& path);
  void Refresh();
  FileExplorer& GetExplorer() { return m_explorer; }
  const FileExplorer& GetExplorer() const { return m_explorer; }
  const std::vector<Row>& GetRows() const { return m_rows; }

  // --- settings ---
  void SetImages(const boost::shared_ptr<DIBits>& collapsedImage, const boost::shared_ptr<DIBits>& extraImage1,
                 const boost::shared_ptr<DIBits>& expandedImage, const boost::shared_ptr<DIBits>& metricsImage,
                 const boost::shared_ptr<DIBits>& extraImage2, const boost::shared_ptr<DIBits>& folderIcon);
  void SetFileIcons(const boost::shared_ptr<DIBits>& selectedIcon, const boost::shared_ptr<DIBits>& icon);
  void SetTextOffset(int offset) { m_nTextOffsetY = offset; }
  void SetShowFolderIcons(bool show);
  void SetColors(checked_value<unsigned int> text, checked_value<unsigned int> selectedText,
                 checked_value<unsigned int> highlight, checked_value<unsigned int> selection,
                 checked_value<unsigned int> border);
  void SetBorderWidth(int width);
  void SetFonts(int fileFont, int folderFont, int highlightFont);
  void AddRootEntry(const String& key, const boost::shared_ptr<DIBits>& selectedIcon,
                    const boost::shared_ptr<DIBits>& icon);
  // The file row drawn in the highlight colour and font; absent for none. Callers refresh.
  void SetHighlightedPath(const checked_value<String>& path) { m_highlightedPath = path; }
  const checked_value<String>& GetHighlightedPath() const { return m_highlightedPath; }
  // The row shown with "*" before its name; absent for none. Callers refresh.
  void SetStarredPath(const checked_value<String>& path) { m_starredPath = path; }
  const checked_value<String>& GetStarredPath() const { return m_starredPath; }
  // Whether a move asks before it replaces a folder that is already at the target.
  void SetAskBeforeReplacingFolders(bool ask) { m_bAskBeforeReplacingFolders = ask; }
  // Whether folder rows without sub-folders draw no expander. Callers refresh.
  void SetHideEmptyExpanders(bool hide) { m_bHideEmptyExpanders = hide; }

  // --- queries ---
  int GetVisibleRowCount() const;
  unsigned int GetTopRow() const { return m_nTopRow; }
  int GetRowHeight() const { return m_nRowHeight; }
  checked_value<unsigned int> FindRow(const String& path) const;
  void GetFolderNames(std::vector<String>& list) const { m_explorer.GetFolderNames(list); }
  void GetFilePaths(std::vector<String>& list, bool recursive) const { m_explorer.GetFilePaths(list, recursive); }
  void GetFileDisplayNamesOfFolder(const String& folderName, std::vector<String>& list) const
  {
    m_explorer.GetFileDisplayNamesOfFolder(folderName, list);
  }
  ScrollBar* GetScrollBar() const { return m_pScrollBar; }

  // --- scrolling and geometry ---
  void UpdateScrollBar();
  void EnsureRowVisible(int row);
  void ScrollToPath(const String& path);
  checked_value<unsigned int> RowAtPoint(const Point& point) const;
  checked_value<unsigned int> HitTestExpander(const Point& point) const;
  Rect GetExpanderRect(unsigned int row) const;

  // --- selection ---
  void SelectFile(const checked_value<String>& path);
  void AddFileToSelection(const String& path);
  void SelectFolder(const checked_value<String>& path);
  void AddFolderToSelection(const String& path);
  void DeselectFile(const String& path);
  void ClearFileSelection() { m_selection.ClearFiles(); }
  void ClearFolderSelection() { m_selection.ClearFolders(); }
  bool IsFileSelected(const String& path) const;
  bool IsFolderSelected(const String& path) const;
  bool HasFolderSelection() const { return !m_selection.GetFolders().empty(); }
  bool HasDeletableSelection() const;
  checked_value<String> GetLastSelectedPath() const;
  checked_value<String> GetLastSelectedFolder() const;
  bool IsLastSelectedRootEntry() const;
  bool IsSelectionVisible() const;
  checked_value<unsigned int> GetCurrentRow() const;
  void ExtendFileSelection();
  void ScrollToSelection();
  Util::FolderPath GetTargetFolder() const;
  const std::vector<String>& GetSelectedFiles() const { return m_selection.GetFiles(); }
  const std::vector<String>& GetSelectedFolders() const { return m_selection.GetFolders(); }

  // --- the remembered expanded folders ---
  void RememberExpandedFolder(const String& path);
  void ForgetExpandedFolder(const String& path);
  bool IsRememberedExpanded(const String& path) const;
  void RememberExpandedFolders();
  void RestoreExpandedFolders();
  void SaveExpandedFolders();
  void LoadExpandedFolders();
  const std::vector<String>& GetRememberedExpanded() const { return m_rememberedExpanded.GetPaths(); }

  // --- commands ---
  void Rescan();
  String RenameInPlace(unsigned int row);
  String RenamePath(const String& path);
  void MoveSelectionTo(const String& folder);
  void DeleteSelection();
  void UpdateDropTarget(const Point& point);

  // --- Window ---
  void Draw(DrawContext& dc) override;
  bool HasAccessibleChildren() override { return false; }
  bool FillAutomationInfo(TestAutomation::RPCReply& reply) override;
  bool EnsureAutomationEntryVisible(const String& item, const Point& screenOrigin,
                                    TestAutomation::RPCReply& reply) override;
  void OnRectChanged() override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftUp(const Point& local, unsigned int flags) override;
  bool OnLeftDblClk(const Point& local, unsigned int flags) override;
  bool OnRightDown(const Point& local, unsigned int flags) override;
  bool OnMouseMove(const Point& local, unsigned int flags) override;
  bool OnMouseWheel(const Point& local, int delta, unsigned int flags) override;
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;

  // --- its own slots ---
  virtual String GetRootFolder() { return m_explorer.GetRootFolder(); }
  // Sorts every file list of the model; a subclass may impose another order.
  virtual void SortEntries(std::vector<FileExplorerNode::FileEntry>& entries);
  virtual void CreateNewFolder();
  // Called after the scroll bar moved the view.
  virtual void OnScrolled() {}
  // Called for each folder expanded or collapsed by a click on its expander.
  virtual void OnFolderExpandChanged(const Util::FolderPath& folder, bool expanded) {}

  Signal<const String&, bool> m_fileSelected;
  Signal<const String&, bool> m_folderSelected;
  Signal<> m_selectionChanged;
  Signal<const String&, const String&> m_fileRenamed;
  Signal<const String&, const String&> m_folderRenamed;

  // The press under way that may end in a drop: the pressed row and the row under the mouse.
  bool m_bDragging = false;
  checked_value<int> m_pressedRow;
  checked_value<int> m_dropTargetRow;

protected:
  // The questions the commands ask, through the installed handler. Tests answer them here.
  virtual bool AskQuestion(bool okCancel, const String& caption, const String& message);
  virtual void ShowMessage(const String& caption, const String& message);
  void OnScrollBarMoved();

private:
  void Rebuild();
  int Width() const;
  int Height() const;
  // The scroll bar as a window: null without one.
  Window* GetScrollBarWindow() const;
  // The width the bar takes inside the view: its width when it is a visible child, else 0.
  int GetInsideBarWidth() const;
  // Every row wholly visible: no scrolling is possible.
  bool AllRowsFit() const;
  bool IsRootEntryKey(const String& path) const;
  // The disk side of the commands, on the shown folder.
  FileExplorerOperations GetOperations() const;
  // Whether a command may act on the item at path: not a root entry's key, and its real folder (links
  // and ".." resolved) lies inside the real shown folder. The item itself, a link say, is not resolved.
  bool MayActOn(const String& path) const;
  void SelectRowByKey(unsigned int row);
  bool HandlePress(const Point& local, unsigned int flags);

  FileExplorer m_explorer;
  checked_value<String> m_highlightedPath;
  checked_value<String> m_starredPath;
  bool m_bAskBeforeReplacingFolders = true;
  FileExplorerSelection m_selection;
  std::vector<Row> m_rows;
  Util::ConfigFile* m_pPreferences;
  String m_preferencesKey;
  bool m_bScrollBarOutside;
  int m_nFileFont = 0;
  int m_nFolderFont = 0;
  int m_nHighlightFont = 0;
  checked_value<unsigned int> m_textColor;
  checked_value<unsigned int> m_selectedTextColor;
  checked_value<unsigned int> m_selectionColor;
  checked_value<unsigned int> m_highlightColor;
  checked_value<unsigned int> m_borderColor;
  int m_nRowHeight = 19;
  ScrollBar* m_pScrollBar = nullptr;
  unsigned int m_nTopRow = 0;
  int m_nBorderWidth = 1;
  boost::shared_ptr<DIBits> m_collapsedImage;
  boost::shared_ptr<DIBits> m_extraImage1;
  boost::shared_ptr<DIBits> m_expandedImage;
  boost::shared_ptr<DIBits> m_metricsImage;
  boost::shared_ptr<DIBits> m_extraImage2;
  boost::shared_ptr<DIBits> m_folderIcon;
  boost::shared_ptr<DIBits> m_fileIcon;
  boost::shared_ptr<DIBits> m_selectedFileIcon;
  bool m_bShowFolderIcons = true;
  bool m_bHideEmptyExpanders = false;
  Size m_iconSize = Size(11, 11);
  int m_nTextOffsetY = 0;
  FileExplorerExpandedFolders m_rememberedExpanded;
  bool m_bFitsWithoutBar = true;
  // Commands run nested loops (the inline editor, questions) and signals in which the view may go.
  LifeFlag m_life;
};

} // namespace UI
