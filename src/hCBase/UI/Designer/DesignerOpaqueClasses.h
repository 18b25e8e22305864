#pragma once

namespace UI {

class Window;

// True for the widgets the designer never reaches inside: a click on any of their parts picks the
// whole widget.
bool IsOpaqueToDesigner(const Window* window);

} // namespace UI
