#pragma once

namespace UI::Native {

// Called when the connection to the X server breaks: the server ended, the connection was closed under
// the program, or an end of the process let go of it. It gets the display's name, says why the program
// ends and ends it (Platform::EndTheProcess), or leaves that to the end under way.
using DisplayLostHandler = void (*)(const char* displayName);

// Makes a lost connection to any display call handler; the process then ends at once with status 1, unless
// another end ends it. Nothing can be drawn or asked of the display any more, and exit handlers would
// try, so none runs.
// Call it before the toolkit opens its display: the handler stays in place through that opening and
// any later one, whatever handler the toolkit puts in place. Main thread.
void WhenDisplayIsLost(DisplayLostHandler handler);

} // namespace UI::Native
