/*
 * Holds one set of insets per window kind for the whole process and converts between content and
 * frame rectangles with them. Read fetches a window's values from the X server but does not store
 * them; that takes a call to Set.
 */
#include "UI/Native/DecorationInsets.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xatom.h>

namespace UI::Native {

namespace {

// Indexed by the numeric value of WindowKind, which must therefore stay within 0 to 2.
DecorationInsets::Insets g_insets[3];

int Index(WindowKind kind)
{
  return static_cast<int>(kind);
}

} // namespace

DecorationInsets::Insets DecorationInsets::Get(WindowKind kind)
{
  return g_insets[Index(kind)];
}

void DecorationInsets::Set(WindowKind kind, const Insets& insets)
{
  g_insets[Index(kind)] = insets;
}

void DecorationInsets::Reset()
{
  for (Insets& insets : g_insets)
    insets = Insets();
}

Rect DecorationInsets::FrameForContent(const Rect& content, WindowKind kind)
{
  const Insets insets = Get(kind);
  // Rect takes left, right, top, bottom. Content 100, 300, 50, 200 with insets 1, 1, 20, 1 gives
  // 99, 301, 30, 201.
  return Rect(content.left - insets.left, content.right + insets.right, content.top - insets.top,
              content.bottom + insets.bottom);
}

Rect DecorationInsets::ContentForFrame(const Rect& frame, WindowKind kind)
{
  const Insets insets = Get(kind);
  return Rect(frame.left + insets.left, frame.right - insets.right, frame.top + insets.top,
              frame.bottom - insets.bottom);
}

bool DecorationInsets::Read(GdkWindow* toplevel, Insets& insets)
{
  if (!toplevel || !GDK_IS_X11_WINDOW(toplevel))
    return false;
  Display* pDisplay = GDK_WINDOW_XDISPLAY(toplevel);
  const Atom extentsAtom = gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(toplevel), "_NET_FRAME_EXTENTS");
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* pData = nullptr;
  // The window may already be gone on the server; without the trap, the resulting X error would
  // end the process.
  gdk_x11_display_error_trap_push(gdk_window_get_display(toplevel));
  const int status = XGetWindowProperty(pDisplay, GDK_WINDOW_XID(toplevel), extentsAtom, 0, 4, False, XA_CARDINAL,
                                        &type, &format, &count, &after, &pData);
  gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(toplevel));
  bool bRead = false;
  // An absent property comes back with type None, so insets is written only after the whole check
  // has passed.
  if (status == Success && type == XA_CARDINAL && format == 32 && count == 4 && pData)
  {
    // Format 32 properties come back as longs.
    const long* pValues = reinterpret_cast<const long*>(pData);
    insets.left = static_cast<int>(pValues[0]);
    insets.right = static_cast<int>(pValues[1]);
    insets.top = static_cast<int>(pValues[2]);
    insets.bottom = static_cast<int>(pValues[3]);
    bRead = true;
  }
  // Xlib may hand over a buffer even when the check fails, so it is freed in either case.
  if (pData)
    XFree(pData);
  return bRead;
}

} // namespace UI::Native
