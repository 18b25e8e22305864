#pragma once

#include "UI/Window.h"

namespace UI {

// The file-browser window. The framework only tests whether a window is one; the controls layer gives it its behaviour.
class FileExplorerView : public Window
{
public:
  FileExplorerView(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name)
  {
  }
};

} // namespace UI
