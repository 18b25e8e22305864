#pragma once

#include "UI/Cursor.h"

#include <map>

typedef struct _GdkCursor GdkCursor;
typedef struct _GtkWidget GtkWidget;

namespace UI::Native {

class CursorBitmap;

// The cursors on GDK: standard kinds by their theme names (else the core cursor font), custom kinds as
// 32 x 32 ARGB images drawn from their planes and badge. A cursor is shown on the frame view under the
// pointer; the mouse position is the pointer's in root coordinates.
class NativeCursors : public CursorPlatform
{
public:
  NativeCursors();
  ~NativeCursors() override;

  void SetCurrentCursor(const Cursor& cursor) override;
  Point GetMousePosition() override;
  std::shared_ptr<CustomCursorResource> CreateCustomCursor(int kind, int variant) override;
  std::shared_ptr<CustomCursorResource> CreateCursorFromBits(int width, int height, const Point& hotSpot,
                                                             const uint8_t* firstPlane,
                                                             const uint8_t* secondPlane) override;

  // The GdkCursor a cursor value shows (owned by this object or by the value's resource); null without
  // a display.
  GdkCursor* GetNativeCursor(const Cursor& cursor);

  // Shows the current cursor on a view the pointer just entered: the current cursor is process-wide,
  // but GDK keeps one per window, and Set does nothing when the cursor has not changed.
  static void ShowCurrentOn(GtkWidget* view);

  // How many custom images were turned into GDK cursors (each at most once per process).
  static int GetCustomCursorsMade();

private:
  GdkCursor* GetStandardCursor(int kind);
  static std::shared_ptr<CustomCursorResource> MakeCursor(const CursorBitmap& bitmap, const Point& hotSpot);

  std::map<int, GdkCursor*> m_standard;
};

} // namespace UI::Native
