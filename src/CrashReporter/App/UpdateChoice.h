#pragma once

#include "UI/Controls/TextFitting.h"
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

// The update notice's texts that carry the update server's versions: its second line ("version %1, you
// may") and its link ("download version %2 here.").
struct UpdateNoticeTexts
{
  String m_secondLine;
  String m_link;
};

// The notice's texts for entry. Its versions are shown by the rule for outside text (Util::ShownText).
// When the second line and the link, measured by lineWidth and linkWidth, would together be wider than
// room, the versions are shortened with an ellipsis until they fit: the link stays whole beside the line
// however long a version the server sent. Each version may then take half of the width left for the
// two, or what the other one leaves of it.
UpdateNoticeTexts BuildUpdateNoticeTexts(const Updater::UpdateEntry& entry, const TextFitting::WidthFunction& lineWidth,
                                         const TextFitting::WidthFunction& linkWidth, int room);

} // namespace UI
