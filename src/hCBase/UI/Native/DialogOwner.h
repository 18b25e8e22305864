#pragma once

typedef struct _GtkWindow GtkWindow;

namespace UI::Native {

// The window a modal dialog of the layer is transient for: the toplevel of the given native view when
// there is one, else the active window of the process, else the main host window; null when none.
GtkWindow* FindDialogOwner(void* parentView);

} // namespace UI::Native
