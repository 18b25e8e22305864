#pragma once

#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace UI::Native {

class AccessibilityServerRootCocoa;

// The accessible of a frame view: its children are the frame's exposed nodes, then GTK's own children
// that are shown (the comment box and other native views). The frame's accessibility root is made on
// the first question, so a frame nobody asks costs nothing. A host that is not accessible exposes no
// node.
class FrameViewAccessible
{
public:
  // A new frame view widget: a GtkFixed whose accessible is of this kind.
  static GtkWidget* NewViewWidget();
  // The root of the frame the widget shows, made when first asked; null without one.
  static AccessibilityServerRootCocoa* GetRoot(GtkWidget* view);
  // The view's native children that are exposed, in their order: those not hidden.
  static std::vector<GtkWidget*> GetShownNativeChildren(GtkWidget* view);
};

} // namespace UI::Native
