/*
 * Makes GDK cursors for the framework's Cursor values and sets them on windows. GetNativeCursor
 * prefers the custom resource a cursor carries and otherwise takes a standard cursor, made once
 * per kind and kept in m_standard. Built-in images and caller's bits both end in MakeCursor, which
 * wraps the result in a shared resource. The raw pointers handed out stay owned by that resource
 * or by the cache, so a caller must not unref them.
 */
#include "UI/Native/NativeCursors.h"

#include "UI/Native/CursorBitmap.h"
#include "UI/Native/FrameView.h"

#include <gtk/gtk.h>

namespace UI::Native {

namespace {

// Counts successful makes across the process; it does not go down when a cursor is released.
int g_customCursorsMade = 0;

// Holds one GDK cursor made from the program's images; released with the last value that shares it.
class GdkCursorResource : public CustomCursorResource
{
public:
  // Takes over the caller's reference without adding one; the destructor gives it back.
  explicit GdkCursorResource(GdkCursor* cursor)
    : m_pCursor(cursor)
  {
  }
  ~GdkCursorResource() override { g_object_unref(m_pCursor); }
  GdkCursor* Get() const { return m_pCursor; }

private:
  GdkCursor* m_pCursor;
};

// A cursor name to ask the theme for, and the built-in GDK shape to use when the theme lacks it.
struct StandardCursor
{
  const char* name;
  GdkCursorType fallback;
};

StandardCursor StandardFor(int kind)
{
  switch (kind)
  {
  case Cursor::kPointingHand:
    return {"pointer", GDK_HAND2};
  case Cursor::kOpenHand:
    return {"grab", GDK_HAND1};
  case Cursor::kClosedHand:
  case Cursor::kDragHand:
  case Cursor::kGrab:
    return {"grabbing", GDK_FLEUR};
  case Cursor::kResizeUpDown:
    return {"ns-resize", GDK_SB_V_DOUBLE_ARROW};
  case Cursor::kResizeLeftRight:
    return {"ew-resize", GDK_SB_H_DOUBLE_ARROW};
  case Cursor::kIBeam:
    return {"text", GDK_XTERM};
  case Cursor::kCrosshair:
    return {"crosshair", GDK_CROSSHAIR};
  default: // the arrow, and busy, which shows the arrow too
    return {"default", GDK_LEFT_PTR};
  }
}

} // namespace

NativeCursors::NativeCursors() = default;

NativeCursors::~NativeCursors()
{
  for (auto& entry : m_standard)
    if (entry.second)
      g_object_unref(entry.second);
}

int NativeCursors::GetCustomCursorsMade()
{
  return g_customCursorsMade;
}

GdkCursor* NativeCursors::GetStandardCursor(int kind)
{
  auto found = m_standard.find(kind);
  if (found != m_standard.end())
    return found->second;
  GdkDisplay* pDisplay = gdk_display_get_default();
  if (!pDisplay)
    return nullptr;
  const StandardCursor standard = StandardFor(kind);
  GdkCursor* pCursor = gdk_cursor_new_from_name(pDisplay, standard.name);
  if (!pCursor)
    pCursor = gdk_cursor_new_for_display(pDisplay, standard.fallback);
  // A null result is kept as well, so that kind is not tried again, and the destructor has to
  // check for it. A missing display returns earlier and leaves nothing in the cache.
  m_standard[kind] = pCursor;
  return pCursor;
}

std::shared_ptr<CustomCursorResource> NativeCursors::CreateCustomCursor(int kind, int variant)
{
  Point hotSpot;
  const CursorBitmap bitmap = CursorBitmap::BuiltIn(kind, variant, &hotSpot);
  return MakeCursor(bitmap, hotSpot);
}

std::shared_ptr<CustomCursorResource> NativeCursors::CreateCursorFromBits(int width, int height, const Point& hotSpot,
                                                                          const uint8_t* firstPlane,
                                                                          const uint8_t* secondPlane)
{
  return MakeCursor(CursorBitmap(width, height, firstPlane, secondPlane), hotSpot);
}

std::shared_ptr<CustomCursorResource> NativeCursors::MakeCursor(const CursorBitmap& bitmap, const Point& hotSpot)
{
  GdkDisplay* pDisplay = gdk_display_get_default();
  if (!pDisplay || bitmap.IsEmpty())
    return nullptr;
  // Cairo reads this vector in place, so it must outlive the surface. A pixel is one 32-bit value,
  // so a row 16 pixels wide takes 64 bytes, which suits cairo's alignment without padding.
  std::vector<uint32_t> pixels = bitmap.ToARGB();
  // Every pixel is opaque or fully transparent, so the values are already premultiplied.
  cairo_surface_t* pSurface = cairo_image_surface_create_for_data(
    reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, bitmap.GetWidth(), bitmap.GetHeight(),
    bitmap.GetWidth() * 4);
  GdkCursor* pCursor = gdk_cursor_new_from_surface(pDisplay, pSurface, hotSpot.x, hotSpot.y);
  cairo_surface_destroy(pSurface);
  if (!pCursor)
    return nullptr;
  ++g_customCursorsMade;
  return std::make_shared<GdkCursorResource>(pCursor);
}

GdkCursor* NativeCursors::GetNativeCursor(const Cursor& cursor)
{
  // The cast gives null both when the cursor has no custom resource and when the resource is of
  // another class; either way the standard cursor for its type is used.
  if (auto* pResource = dynamic_cast<GdkCursorResource*>(cursor.GetCustomCursor().get()))
    return pResource->Get();
  return GetStandardCursor(cursor.GetType());
}

void NativeCursors::SetCurrentCursor(const Cursor& cursor)
{
  // Only the view under the pointer is changed here; ShowCurrentOn brings a given view up to date.
  FrameView* pView = FrameView::GetViewUnderPointer();
  // A widget has no GdkWindow until it is realized, so a view can be found and still have nothing
  // to set the cursor on.
  GdkWindow* pWindow = pView ? gtk_widget_get_window(pView->GetWidget()) : nullptr;
  if (!pWindow)
    return;
  gdk_window_set_cursor(pWindow, GetNativeCursor(cursor));
}

void NativeCursors::ShowCurrentOn(GtkWidget* view)
{
  // The cast also covers a platform object that is absent or of another class; the view then keeps
  // its cursor.
  auto* pCursors = dynamic_cast<NativeCursors*>(Cursor::GetPlatform());
  GdkWindow* pWindow = view ? gtk_widget_get_window(view) : nullptr;
  if (pCursors && pWindow)
    gdk_window_set_cursor(pWindow, pCursors->GetNativeCursor(Cursor::GetCurrent()));
}

Point NativeCursors::GetMousePosition()
{
  // Goes from display to seat to pointer device, and a null at one step carries through to the
  // default Point. The position found is relative to the root window, not to a view.
  GdkDisplay* pDisplay = gdk_display_get_default();
  GdkSeat* pSeat = pDisplay ? gdk_display_get_default_seat(pDisplay) : nullptr;
  GdkDevice* pPointer = pSeat ? gdk_seat_get_pointer(pSeat) : nullptr;
  if (!pPointer)
    return Point();
  int x = 0;
  int y = 0;
  gdk_device_get_position(pPointer, nullptr, &x, &y);
  return Point(x, y);
}

} // namespace UI::Native
