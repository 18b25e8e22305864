#pragma once

#include "Updater/UpdateEntry.h"
#include "Util/CheckedValue.h"
#include "Util/String.h"

#include <memory>
#include <vector>

namespace UI {

// Parses a product number as a base-10 integer; absent for a null, empty or malformed text.
checked_value<int> ParseProductNumber(const String& text);

// The update entry that belongs to the crashed product, null when none does. An entry qualifies when
// one of its product numbers equals refconID; among the qualifying entries those of the report's edition
// win, the one with the fewest product numbers first (the earliest on a tie); without one of the report's
// edition the last qualifying entry is chosen. A null edition equals an empty one.
std::shared_ptr<Updater::UpdateEntry> ChooseUpdateEntry(const std::vector<std::shared_ptr<Updater::UpdateEntry>>& entries,
                                                        int refconID, const String& licenseType);

} // namespace UI
