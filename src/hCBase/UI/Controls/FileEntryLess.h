#pragma once

#include "UI/Controls/FileExplorerNode.h"

namespace UI {

// Orders file entries by their file names, ASCII-lower-cased, in natural order; the display name is
// not used.
class FileEntryLess
{
public:
  bool operator()(const FileExplorerNode::FileEntry& a, const FileExplorerNode::FileEntry& b) const;
  // The key the order compares: the lower-cased file name of the entry's path.
  static String GetKey(const FileExplorerNode::FileEntry& entry);
  // Sorts a list in this order, making each entry's key once.
  static void Sort(std::vector<FileExplorerNode::FileEntry>& entries);
};

} // namespace UI
