#pragma once

namespace UI {

class Canvas;

// Fills the canvas's font slots 0 to 9 with the reporter's fonts (all "Arial"): 0 and 4 regular 12 pt,
// 1 to 3 small unsmoothed, 5 underlined, 6 large, 7 italic, 8 bold, 9 underlined without smoothing.
void RegisterCanvasFonts(Canvas* canvas);

} // namespace UI
