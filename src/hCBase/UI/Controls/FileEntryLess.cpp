/*
 * Compares file entries by a key computed from their paths. Whole lists are sorted through a table
 * of keys paired with original positions, so the path is not parsed again at each comparison.
 */
#include "UI/Controls/FileEntryLess.h"

#include "UI/Controls/NaturalStringLess.h"
#include "Util/FilePath.h"

#include <algorithm>
#include <utility>

namespace UI {

String FileEntryLess::GetKey(const FileExplorerNode::FileEntry& entry)
{
  return Util::FilePath(entry.m_path).GetFileName().ToLower();
}

bool FileEntryLess::operator()(const FileExplorerNode::FileEntry& a, const FileExplorerNode::FileEntry& b) const
{
  return NaturalStringLess()(GetKey(a), GetKey(b));
}

void FileEntryLess::Sort(std::vector<FileExplorerNode::FileEntry>& entries)
{
  std::vector<std::pair<String, size_t>> keys;
  keys.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    keys.emplace_back(GetKey(entries[i]), i);
  std::sort(keys.begin(), keys.end(),
            [](const std::pair<String, size_t>& a, const std::pair<String, size_t>& b) {
              return NaturalStringLess()(a.first, b.first);
            });
  std::vector<FileExplorerNode::FileEntry> sorted;
  sorted.reserve(entries.size());
  // Each position occurs once in keys, so no entry is moved from twice; entries holds only
  // moved-from values until the swap.
  for (const auto& key : keys)
    sorted.push_back(std::move(entries[key.second]));
  entries.swap(sorted);
}

} // namespace UI
