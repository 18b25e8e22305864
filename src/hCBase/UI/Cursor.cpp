#include "UI/Cursor.h"

namespace UI {

namespace {

CursorPlatform* g_pPlatform = nullptr;

Cursor& CurrentCursor()
{
  static Cursor current;
  return current;
}

} // namespace

Cursor::Cursor(int type, int variant)
  : m_cursorType(type)
  , m_variant(variant)
{
}

Cursor::Cursor(const String& name, std::shared_ptr<CustomCursorResource> resource)
  : m_cursorType(kNamedCustom)
  , m_name(name)
  , m_pCustomCursor(std::move(resource))
{
}

bool Cursor::operator==(const Cursor& other) const
{
  if (m_cursorType != other.m_cursorType || m_variant != other.m_variant)
    return false;
  return m_cursorType != kNamedCustom || m_name == other.m_name;
}

void Cursor::Set() const
{
  if (CurrentCursor() == *this)
    return;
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
  g_pPlatform = platform;
  // A new window system knows nothing of what the old one showed.
  CurrentCursor() = Cursor();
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
