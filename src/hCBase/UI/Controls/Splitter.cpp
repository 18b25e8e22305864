#include "UI/Controls/Splitter.h"

#include "UI/Cursor.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"

namespace UI {

namespace {

const int kThickness = 3;

} // namespace

Splitter::Splitter(Frame* frame, Window* parent, const String& name, Orientation orientation, bool live)
  : Window(frame, parent, name)
  , m_orientation(orientation)
  , m_bLive(live)
{
  const bool vertical = orientation == 1;
  SetCursor(Cursor(vertical ? Cursor::kResizeUpDown : Cursor::kResizeLeftRight));
  if (vertical)
    SetFixedHeight(kThickness);
  else
    SetFixedWidth(kThickness);
}

Splitter::~Splitter()
{
  if (HoldsCapture())
    m_pFrame->ReleaseMouseCapture();
}

bool Splitter::HoldsCapture() const
{
  return m_pFrame && m_pFrame->GetMouseCapture() == this;
}

void Splitter::Draw(DrawContext& dc)
{
  dc.DrawRect(Rect(0, GetWidth() - 1, 0, GetHeight() - 1), 1, 0xFFFFFFFFu, m_uEffectiveAlpha);
}

bool Splitter::OnLeftDown(const Point& local, unsigned int)
{
  if (m_pFrame)
    m_pFrame->SetMouseCapture(this);
  m_grabOffset = Along(local);
  m_bDragging = true;
  return true;
}

void Splitter::Announce(const Point& local)
{
  const int edge = m_orientation != 0 ? m_rect.top : m_rect.left;
  const int position = Along(local) - m_grabOffset + edge;
  // The owner's handler may delete this splitter.
  const auto alive = m_life.Watch();
  m_moveRequested.Emit(this, position);
  if (*alive)
    m_moved.Emit();
}

bool Splitter::OnMouseMove(const Point& local, unsigned int)
{
  if (!HoldsCapture() || !m_bDragging)
    return false;
  if (m_bLive)
    Announce(local);
  return true;
}

bool Splitter::OnLeftUp(const Point& local, unsigned int)
{
  // The frame's release to a window losing its capture to another finds the capture already gone:
  // that release carries no pointer position, so the drag just ends without an announcement.
  if (HoldsCapture())
  {
    m_pFrame->ReleaseMouseCapture();
    if (!m_bLive)
    {
      const auto alive = m_life.Watch();
      Announce(local);
      if (!*alive)
        return true;
    }
  }
  m_grabOffset = 0;
  m_bDragging = false;
  return true;
}

} // namespace UI
