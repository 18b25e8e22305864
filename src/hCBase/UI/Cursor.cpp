/*
 * Describes a mouse cursor as a small value, a kind with a variant or name, and shares the native
 * cursor behind it. Constructors take native cursors from process-wide caches and ask the
 * installed platform to create those still lacking; when creation fails they fall back to the
 * default cursor. Set remembers the current cursor and calls the platform only on a change.
 * Installing a platform resets this shared state, so it belongs before the cursors that need
 * native images are built.
 */
#include "UI/Cursor.h"

#include <map>

namespace UI {

namespace {

CursorPlatform* g_pPlatform = nullptr;

Cursor& CurrentCursor()
{
  static Cursor current;
  return current;
}

constexpr int kCustomSlots = 20;

// One native cursor per custom image, made on first use and kept until exit.
std::shared_ptr<CustomCursorResource>& CustomSlot(int slot)
{
  static std::shared_ptr<CustomCursorResource> slots[kCustomSlots];
  return slots[slot];
}

// Named cursors made from callers' planes, by name, kept until exit.
std::map<String, std::shared_ptr<CustomCursorResource>>& NamedCursors()
{
  static std::map<String, std::shared_ptr<CustomCursorResource>> named;
  return named;
}

bool IsStandard(int type)
{
  return (type >= Cursor::kArrow && type <= Cursor::kResizeLeftRight) || type == Cursor::kIBeam ||
         type == Cursor::kCrosshair || type == Cursor::kGrab;
}

bool TakesVariants(int type)
{
  return (type >= Cursor::kTextInsert && type <= Cursor::kThinCross) || type == Cursor::kCurvedArrow ||
         type == Cursor::kPen;
}

} // namespace

int Cursor::GetCustomSlot(int type, int variant)
{
  switch (type)
  {
  case kInvisible:
    return 0;
  case kInvisibleOffset:
    return 1;
  case kZoomIn:
    return 2;
  case kZoomOut:
    return 3;
  case kHand:
    return 4;
  default:
    break;
  }
  if (!TakesVariants(type) || variant < 0 || variant > 2)
    return -1;
  // Kinds with variants take three slots each after the five fixed ones: kTextInsert with variant
  // 2 gets 5 + 0 + 2 = 7, kPen with variant 2 gets 14 + 3 + 2 = 19, the last of kCustomSlots. A
  // new kind needs room there. The test relies on kCurvedArrow and kPen being numbered above
  // kThinCross.
  const int base = type <= kThinCross ? 5 + (type - kTextInsert) * 3 : 14 + (type == kPen ? 3 : 0);
  return base + variant;
}

Cursor::Cursor(int type, int variant)
  : m_cursorType(type)
  , m_variant(variant)
{
  if (IsStandard(type))
    return;
  // Which image shows: variants the kind lacks are resolved here, before any slot is looked up.
  int shownType = type;
  int shownVariant = TakesVariants(type) ? variant : 0;
  if (TakesVariants(type) && (variant < 0 || variant > 2))
  {
    // An unknown variant of these two kinds ends as the default cursor, while the other kinds
    // borrow the hand's image. Those keep the requested type and variant in their members, so they
    // do not compare equal to a kHand cursor although they share its slot.
    if (type == kCurvedArrow || type == kPen)
      shownType = -1;
    else
    {
      shownType = kHand;
      shownVariant = 0;
    }
  }
  const int slot = shownType < 0 ? -1 : GetCustomSlot(shownType, shownVariant);
  if (slot < 0)
  {
    *this = Cursor();
    return;
  }
  // Without a window system the kind is remembered and nothing is shown.
  if (!g_pPlatform)
    return;
  // A reference, so that the assignment below fills the cache itself. A failed creation leaves the
  // slot empty and the next construction tries again.
  std::shared_ptr<CustomCursorResource>& resource = CustomSlot(slot);
  if (!resource)
    resource = g_pPlatform->CreateCustomCursor(shownType, shownVariant);
  if (!resource)
  {
    *this = Cursor();
    return;
  }
  m_pCustomCursor = resource;
}

Cursor::Cursor(const String& name, std::shared_ptr<CustomCursorResource> resource)
  : m_cursorType(kNamedCustom)
  , m_name(name)
  , m_pCustomCursor(std::move(resource))
{
}

Cursor::Cursor(const String& name, int width, int height, const Point& hotSpot, const uint8_t* firstPlane,
               const uint8_t* secondPlane, int variant)
  : m_cursorType(kNamedCustom)
  , m_name(name)
  , m_variant(variant)
{
  if (!g_pPlatform)
    return;
  // The name alone is the key: once it has a cursor, the size, hot spot and planes of later calls
  // are ignored.
  std::shared_ptr<CustomCursorResource>& resource = NamedCursors()[name];
  if (!resource)
    resource = g_pPlatform->CreateCursorFromBits(width, height, hotSpot, firstPlane, secondPlane);
  if (!resource)
  {
    // Removes the empty entry that the lookup created; resource refers into it and must not be
    // used afterwards.
    NamedCursors().erase(name);
    *this = Cursor();
    return;
  }
  m_pCustomCursor = resource;
}

bool Cursor::operator==(const Cursor& other) const
{
  // The native cursor is not compared; named cursors match by name and variant.
  if (m_cursorType != other.m_cursorType || m_variant != other.m_variant)
    return false;
  return m_cursorType != kNamedCustom || m_name == other.m_name;
}

void Cursor::Set() const
{
  if (CurrentCursor() == *this)
    return;
  // Recorded before the platform is called, so GetCurrent already answers with this cursor during
  // that call.
  CurrentCursor() = *this;
  if (g_pPlatform)
    g_pPlatform->SetCurrentCursor(*this);
}

void Cursor::SetArrow()
{
  Cursor().Set();
}

Point Cursor::GetPosition()
{
  return g_pPlatform ? g_pPlatform->GetMousePosition() : Point();
}

void Cursor::SetPlatform(CursorPlatform* platform)
{
  // The pointer is not owned, so the platform must outlive its use here or be replaced first.
  // Cursor objects built earlier keep their share of the old native cursors; only the caches let
  // go below.
  g_pPlatform = platform;
  // A new window system knows nothing of what the old one showed, nor of its cursors.
  CurrentCursor() = Cursor();
  for (int slot = 0; slot < kCustomSlots; ++slot)
    CustomSlot(slot).reset();
  NamedCursors().clear();
}

CursorPlatform* Cursor::GetPlatform()
{
  return g_pPlatform;
}

const Cursor& Cursor::GetCurrent()
{
  return CurrentCursor();
}

} // namespace UI
