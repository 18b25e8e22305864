#include "Updater/VersionList.h"

#include <cstdint>
#include <cstdlib>

// The update server's answer is whatever it chose to send: every entry must name an installed product,
// carry a link without line breaks, and come from a line of its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::vector<Updater::InstalledProduct> installed = {{"Alpha", "1.5"}, {"Beta", "x"}, {"", "0"}};
  const std::atomic<bool> stop{false};
  std::vector<std::shared_ptr<Updater::UpdateEntry>> entries;
  size_t lines = 1;
  for (size_t i = 0; i < size && data[i] != 0; ++i)
    lines += data[i] == '\n';
  if (!Updater::VersionList::Parse(reinterpret_cast<const char*>(data), size, installed, stop, entries,
                                   [](const String&) {}) || entries.size() > lines * installed.size())
    std::abort();
  for (const auto& entry : entries)
  {
    if ((entry->m_product != "Alpha" && entry->m_product != "") || entry->m_link.Find("\r").IsValid() ||
        entry->m_link.Find("\n").IsValid())
      std::abort();
  }
  return 0;
}
