#pragma once

#include "Util/String.h"

namespace UI {

// One row of the file explorer's view: a root entry, a folder or a file. The model fills it; the view
// knows it as FileExplorerView::Row.
struct FileExplorerRow
{
  bool m_bRootEntry = false;
  // 1 for the root's sub-folders, files and the root entries, one more per level.
  unsigned int m_nDepth = 0;
  bool m_bFolder = false;
  bool m_bExpanded = false;
  String m_name;
  // The key used for selection, renaming, moving and dropping.
  String m_path;
  // For a folder: it had at least one sub-folder on the disk when the row was built.
  bool m_bHasChildren = true;
};

} // namespace UI
