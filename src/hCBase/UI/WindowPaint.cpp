// The window's invalidation and the painting of its subtree.
#include "UI/Window.h"

#include "UI/Canvas.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"

namespace UI {

// Marks an area of the frame for painting, in canvas coordinates. With no rectangle it is the
// whole window.
void Window::Invalidate(checked_value<Rect> rect, bool rectInCanvasCoordinates, bool evenIfHidden)
{
  if (!m_pFrame)
    return;
  if (!evenIfHidden && !IsShownUpToTop())
    return;
  Rect area;
  if (!rect.IsValid())
  {
    area = GetCanvasRect();
  }
  else if (rectInCanvasCoordinates)
  {
    // Taken as it is, without clipping, so it may reach beyond the window.
    area = rect.GetValue();
  }
  else
  {
    area = rect.GetValue();
    // From window to canvas coordinates, then cut to the window: at canvas x 100 and width 50, a
    // local span of 40 to 59 becomes 140 to 159 and is cut to 140 to 149.
    area.Offset(m_canvasPosition.x, m_canvasPosition.y);
    area = Rect::Intersect(area, GetCanvasRect());
  }
  m_pFrame->Invalidate(area, true);
}

// Unlike Invalidate, this has the frame paint within the call, doesn't test visibility and doesn't
// cut a given rectangle to the window.
void Window::Repaint(checked_value<Rect> rect)
{
  if (!m_pFrame)
    return;
  Rect area = GetCanvasRect();
  if (rect.IsValid())
  {
    area = rect.GetValue();
    area.Offset(m_canvasPosition.x, m_canvasPosition.y);
  }
  m_pFrame->Invalidate(area, false);
  m_pFrame->Paint(true);
}

namespace {

// Pushes a window on the canvas's drawing stack for the length of its painting, also when it throws.
class DrawingStackEntry
{
public:
  DrawingStackEntry(Canvas* canvas, Window* window)
    : m_pCanvas(canvas)
    , m_pWindow(window)
  {
    // A window painted without a canvas is not recorded; the destructor makes the same test, so
    // push and pop stay paired.
    if (m_pCanvas)
      m_pCanvas->PushDrawingWindow(m_pWindow);
  }
  ~DrawingStackEntry()
  {
    if (m_pCanvas)
      m_pCanvas->PopDrawingWindow(m_pWindow);
  }
  DrawingStackEntry(const DrawingStackEntry&) = delete;
  DrawingStackEntry& operator=(const DrawingStackEntry&) = delete;

private:
  Canvas* m_pCanvas;
  Window* m_pWindow;
};

// Restores the clip and then the origin of a draw context, also when painting throws.
class DrawStateRestorer
{
public:
  explicit DrawStateRestorer(DrawContext& dc)
    : m_dc(dc)
    , m_clip(dc.GetClipRect())
    , m_origin(dc.GetOrigin())
  {
  }
  ~DrawStateRestorer()
  {
    m_dc.SetClipRect(m_clip);
    m_dc.SetOrigin(m_origin);
  }
  DrawStateRestorer(const DrawStateRestorer&) = delete;
  DrawStateRestorer& operator=(const DrawStateRestorer&) = delete;

  const Rect& GetSavedClip() const { return m_clip; }

private:
  DrawContext& m_dc;
  Rect m_clip;
  Point m_origin;
};

Rect Moved(Rect rect, const Point& offset)
{
  rect.Offset(offset.x, offset.y);
  return rect;
}

} // namespace

// Sets up the clip and origin for one window, calls its Draw, and leaves the context as it was.
void Window::DrawWindow(DrawContext& dc, Window* window)
{
  if (!window)
    return;
  Frame* frame = window->m_pFrame ? window->m_pFrame : m_pFrame;
  const Point drawOffset = frame ? frame->GetDrawOffset() : Point();
  // Declared before the restorer, so it is destroyed after it: the clip and origin are back before
  // the window leaves the stack.
  DrawingStackEntry stackEntry(frame ? frame->GetCanvas() : nullptr, window);
  DrawStateRestorer restorer(dc);

  // Starts from the caller's clip, so limits set further up the tree still hold for nested
  // children.
  Rect clip = restorer.GetSavedClip();
  if (window->m_pParent)
    clip = Rect::Intersect(clip, Moved(window->m_pParent->GetCanvasRect(), drawOffset));
  // Draw can then use window coordinates, while the clip stays in canvas coordinates shifted by
  // the draw offset.
  dc.SetOrigin(Point(window->m_canvasPosition.x + drawOffset.x, window->m_canvasPosition.y + drawOffset.y));
  dc.SetClipRect(Rect::Intersect(clip, Moved(window->GetCanvasRect(), drawOffset)));
  window->Draw(dc);
}

Rect Window::GetClippedDrawRect(DrawContext& dc) const
{
  const Point drawOffset = m_pFrame ? m_pFrame->GetDrawOffset() : Point();
  return Rect::Intersect(dc.GetClipRect(), Moved(GetCanvasRect(), drawOffset));
}

bool Window::IsChildDrawable(const Window* child, const Rect& area) const
{
  // A child skipped here takes its whole subtree with it, as its Draw is never called.
  if (!child || !child->m_bVisible || child->m_uEffectiveAlpha == 0)
    return false;
  const Point drawOffset = m_pFrame ? m_pFrame->GetDrawOffset() : Point();
  Rect common = Rect::Intersect(Moved(child->GetCanvasRect(), drawOffset), area);
  return !common.IsEmpty();
}

void Window::Draw(DrawContext& dc)
{
  // Computed once, as DrawWindow restores the clip after each child. Later children paint over
  // earlier ones, and an override that doesn't call this method must draw the children itself.
  const Rect area = GetClippedDrawRect(dc);
  // A child's drawing may change the list (a window that lays itself out while painting), so it is
  // read afresh at every step.
  for (size_t i = 0; i < m_children.size(); ++i)
  {
    Window* child = m_children[i];
    if (child && IsChildDrawable(child, area))
      DrawWindow(dc, child);
  }
}

} // namespace UI
