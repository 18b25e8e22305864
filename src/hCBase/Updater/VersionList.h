#pragma once

#include "Updater/UpdateEntry.h"
#include "Util/String.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace Updater {

// A product the maker's installers recorded, with the version text they wrote.
struct InstalledProduct
{
  String m_name;
  String m_version;
};

// The update server's reply, read in one pass: lines at line feeds (a carriage return before one is
// dropped), fields at '|' (the first five count): product, new version, link, product numbers, edition.
// Only the fields of a line that names an installed product become texts; nothing else is copied.
class VersionList
{
public:
  // Told each malformed line ("Incorrectly formatted version line") and each version that is no
  // number ("Incorrectly formatted version for %1 %2 %3").
  using Complaint = std::function<void(const String& message)>;

  // Appends an entry for every line that names an installed product with a newer version, in the
  // order of the reply and then of installed. The text ends at size or at its first zero byte. Looks
  // at stop before every line: false, with entries as they were, once it is set.
  static bool Parse(const char* text, size_t size, const std::vector<InstalledProduct>& installed,
                    const std::atomic<bool>& stop, std::vector<std::shared_ptr<UpdateEntry>>& entries,
                    const Complaint& complain);
};

} // namespace Updater
