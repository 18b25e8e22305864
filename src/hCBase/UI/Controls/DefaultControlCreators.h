#pragma once

namespace UI {

// Puts the controls' default creators (the plain focus indicator, the skinned push button and check box,
// the flat scroll bar, the flat splitter, the tooltip, the combo box and its list) into the framework's default widget creator
// table. An application calls it once at start-up, before a canvas copies creators from that table.
void InstallDefaultControlCreators();

} // namespace UI
