#pragma once

#include "Util/Point.h"
#include "Util/String.h"

typedef struct _GtkWidget GtkWidget;

namespace UI::Native {

class DIBSection;

// Drags one file out of a frame view: the file's URI is offered as text/uri-list for copying, with the
// image under the pointer at the given offset from its top left.
class FileDragSource
{
public:
  // screenPoint in root coordinates; a path that is no absolute file name starts nothing.
  static void Start(GtkWidget* view, const String& path, const Point& screenPoint, const DIBSection& image,
                    const Point& offset);
};

} // namespace UI::Native
