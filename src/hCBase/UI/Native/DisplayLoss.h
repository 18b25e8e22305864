#pragma once

namespace UI::Native {

// Called when the connection to the X server breaks: the server ended, or the connection was closed
// under the program. It says why the program ends; it gets the display's name.
using DisplayLostHandler = void (*)(const char* displayName);

// Makes a lost connection to any display call handler and then end the process at once with status 1.
// Nothing can be drawn or asked of the display any more, and exit handlers would try, so none runs.
// Call it before the toolkit opens its display: the handler stays in place through that opening and
// any later one, whatever handler the toolkit puts in place. Main thread.
void WhenDisplayIsLost(DisplayLostHandler handler);

} // namespace UI::Native
