#pragma once

#include "UI/Native/WindowTraits.h"
#include "Util/Rect.h"

typedef struct _GdkWindow GdkWindow;

namespace UI::Native {

// How far the window manager's decorations reach beyond the content of a window of each kind, as it
// announces them in _NET_FRAME_EXTENTS. Window and content rectangles differ by exactly these; they
// are 0 until a window manager (or a test standing in for one) sets the property on one of our windows.
class DecorationInsets
{
public:
  struct Insets
  {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    bool operator==(const Insets& other) const
    {
      return left == other.left && right == other.right && top == other.top && bottom == other.bottom;
    }
  };

  static Insets Get(WindowKind kind);
  static void Set(WindowKind kind, const Insets& insets);
  // Back to no decorations for every kind.
  static void Reset();

  static Rect FrameForContent(const Rect& content, WindowKind kind);
  static Rect ContentForFrame(const Rect& frame, WindowKind kind);

  // Reads _NET_FRAME_EXTENTS of a toplevel; false (insets untouched) when it is absent or malformed.
  static bool Read(GdkWindow* toplevel, Insets& insets);
};

} // namespace UI::Native
