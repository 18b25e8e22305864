#pragma once

#include "Util/Point.h"
#include "Util/String.h"

#include <cstdint>
#include <memory>

namespace UI {

// A native cursor object made from the program's own images; the native layer derives from it and
// releases its native resource when the last cursor value that shares it goes.
class CustomCursorResource
{
public:
  virtual ~CustomCursorResource() = default;
};

class Cursor;

// What the cursor values ask of the window system. The native layer installs one; without it cursors
// are remembered but nothing is shown, and the mouse is at (0, 0).
class CursorPlatform
{
public:
  virtual ~CursorPlatform() = default;
  // Makes the cursor current; called only when it differs from the current one.
  virtual void SetCurrentCursor(const Cursor& cursor) = 0;
  // The mouse position in screen coordinates, origin at the top left of the first screen.
  virtual Point GetMousePosition() = 0;
  // The native cursor of a built-in custom image (kinds 8, 10, 12 to 17, 19, 20; variants 0 to 2 where
  // the kind takes them), or null when it cannot be made (the cursor then falls back to the arrow).
  // Asked at most once per image and process. A platform that shows no images answers a bare resource.
  virtual std::shared_ptr<CustomCursorResource> CreateCustomCursor(int kind, int variant)
  {
    return std::make_shared<CustomCursorResource>();
  }
  // The native cursor of a caller's pair of 1-bit planes (width / 8 bytes a row, rows from the top; in
  // the first plane a set bit is transparent, in the second a set bit is white), or null.
  virtual std::shared_ptr<CustomCursorResource> CreateCursorFromBits(int width, int height, const Point& hotSpot,
                                                                     const uint8_t* firstPlane,
                                                                     const uint8_t* secondPlane)
  {
    return std::make_shared<CustomCursorResource>();
  }
};

// A mouse-cursor value: one of the standard kinds, or a custom cursor made from the program's images.
class Cursor
{
public:
  enum Type
  {
    kArrow = 0,
    kBusy = 1,
    kPointingHand = 2,
    kOpenHand = 3,
    kClosedHand = 4,
    kResizeUpDown = 5,
    kDragHand = 6,
    kResizeLeftRight = 7,
    kInvisible = 8,
    kIBeam = 9,
    kInvisibleOffset = 10,
    kCrosshair = 11,
    kZoomIn = 12,
    kZoomOut = 13,
    kTextInsert = 14,
    kHorizontalBar = 15,
    kThinCross = 16,
    kHand = 17,
    kGrab = 18,
    kCurvedArrow = 19,
    kPen = 20,
    kNamedCustom = 21
  };

  Cursor() = default;
  // A kind outside the table, a variant that kinds 19 and 20 lack, or a custom image the platform
  // cannot make gives the plain arrow (kind 0). Kinds 14 to 16 with a variant other than 0 to 2 show
  // the hand of kind 17 but keep their kind and variant.
  explicit Cursor(int type, int variant = 0);
  Cursor(const String& name, std::shared_ptr<CustomCursorResource> resource);
  // A named cursor from the caller's planes, made once per name and process (the first planes given
  // for a name win); the variant is kept but draws no badge. Without a native cursor in the end it is
  // the arrow.
  Cursor(const String& name, int width, int height, const Point& hotSpot, const uint8_t* firstPlane,
         const uint8_t* secondPlane, int variant);

  bool operator==(const Cursor& other) const;
  bool operator!=(const Cursor& other) const { return !(*this == other); }

  // Makes this cursor current unless the current one already equals it.
  void Set() const;
  static void SetArrow();
  static Point GetPosition();

  int GetType() const { return m_cursorType; }
  int GetVariant() const { return m_variant; }
  const String& GetName() const { return m_name; }
  const std::shared_ptr<CustomCursorResource>& GetCustomCursor() const { return m_pCustomCursor; }

  // The window system's side; null removes it. The caller keeps ownership.
  static void SetPlatform(CursorPlatform* platform);
  static CursorPlatform* GetPlatform();
  // The cursor last made current through Set or SetArrow.
  static const Cursor& GetCurrent();
  // Which of the 20 custom-image slots a kind and variant use: -1 for standard and unknown kinds. The
  // variant must already be one the kind takes.
  static int GetCustomSlot(int type, int variant);

  int m_cursorType = kArrow;
  String m_name;
  std::shared_ptr<CustomCursorResource> m_pCustomCursor;
  int m_variant = 0;
};

} // namespace UI
