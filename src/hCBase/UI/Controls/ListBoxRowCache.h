#pragma once

#include "Util/String.h"
#include "Util/Types.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <vector>

namespace UI {

class ListBox;
class ListBoxItem;
class ListBoxSelection;
class ScrollView;

// The rows of a list box as small records, and the windows made for some of them: the rows in view of
// the scroll view (named, placed and drawn as its items) and the rows someone asked for, which keep
// theirs for as long as they are rows. A window, once made, holds its row's text and opacity; a window
// that leaves the view unasked gives them back to the record and goes. The marks are the selection's:
// a window shows its row's.
class ListBoxRowCache
{
public:
  typedef boost::shared_ptr<ListBoxItem> ItemPtr;

  // The list lends the look of new windows; the selection tells which rows are marked.
  ListBoxRowCache(const ListBox& list, const ListBoxSelection& selection);
  ~ListBoxRowCache();
  ListBoxRowCache(const ListBoxRowCache&) = delete;
  ListBoxRowCache& operator=(const ListBoxRowCache&) = delete;

  void SetScrollView(ScrollView* view) { m_pScrollView = view; }

  size_t GetCount() const { return m_rows.size(); }
  bool IsEmpty() const { return m_rows.empty(); }
  const String& GetText(size_t index) const;
  void SetText(size_t index, const String& text);
  // A row comes in before the row at index (which must not be past the rows) with the list's look.
  void Insert(size_t index, const String& text, int fontIndex, bool enabled);
  void Remove(size_t index);
  // No rows; the windows held elsewhere leave the view.
  void Clear();

  // The row's window, made (and kept for the row's life when asked) if it has none.
  ListBoxItem* MakeWindow(size_t index, bool keep);
  // The row's window or null.
  const ItemPtr& GetWindow(size_t index) const { return m_rows[index].m_pWindow; }
  void SetOpacity(size_t index, uint8 opacity);
  void SetTextIndent(int indent);
  // The rows with windows, ascending: the scroll view's items in the same order.
  const std::vector<unsigned int>& GetWindowRows() const { return m_windowRows; }
  // Every window shows the selection's mark of its row.
  void ShowMarks();

  // The width of a row: the view's, less the vertical bar while it shows.
  int GetRowWidth() const;
  // Notes that the rows or the view changed; true when this is the first note since the last sync.
  bool MarkChanged();
  // After a change: the view's content size and the row windows brought up to date with the rows
  // and the view's offset.
  void Sync();

private:
  // One row: what a window made later starts from.
  struct Row
  {
    String m_text;
    ItemPtr m_pWindow;
    uint32 m_uSerial = 0;
    int m_nFontIndex = 0;
    int m_nTextIndent = 4;
    uint8 m_uOpacity = 255;
    bool m_bEnabled = true;
    // Handed out or changed on its own: the window stays for the row's life.
    bool m_bKept = false;
  };

  // Drops a row's window from the view: hidden and no longer an item, also while someone else still
  // holds it.
  void DetachWindow(size_t index);

  const ListBox& m_list;
  const ListBoxSelection& m_selection;
  ScrollView* m_pScrollView = nullptr;
  std::vector<Row> m_rows;
  std::vector<unsigned int> m_windowRows;
  bool m_bChanged = false;
  bool m_bSyncing = false;
};

} // namespace UI
