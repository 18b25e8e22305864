#pragma once

#include "Util/String.h"

#include <cstdint>

namespace Util {
class ResourceManager;
}

namespace UI {

// The client area of the reporter's window.
const int kMainWindowClientWidth = 446;
const int kMainWindowClientHeight = 535;

// The main window's layout in the resources, and the controls a user cannot do without, by the names
// the window gives them: the explanation, the comment box, the e-mail field, Send and Ignore.
extern const char* const kMainWindowLayoutResource;
extern const char* const kMainWindowControls[5];

// Whether the resources give the main window a layout that places each of its controls inside the
// client area. Without one the controls would all sit in the top-left corner, Send and Ignore out of
// reach, so a resources file that reads but gives none is refused as a missing one is. Answers why
// not, as the end of a sentence that starts with the resources file's name; empty when the layout
// serves. The layout is read as the window reads it: top-level children by name, the last rectangle
// given for a name counting.
String CheckMainWindowLayout(const Util::ResourceManager& resources);
// The same for the layout's bytes.
String CheckMainWindowLayout(const char* layout, uint32_t size);

} // namespace UI
