#pragma once

#include "Util/Point.h"

namespace UI {

class DrawContext;
class Frame;

// The frame's runtime layout designer. This build has no designer: it never becomes active, so the frame
// dispatches every event itself and draws no overlay.
class Design
{
public:
  explicit Design(Frame* frame);
  virtual ~Design();

  // Decides at each tick whether the designer is active.
  virtual void Update();
  // True while the designer is active; the frame then stops dispatching the event.
  virtual bool OnMouseEvent(int type, const Point& point, unsigned int flags, int delta);
  virtual bool OnKeyEvent(int type, unsigned int key, char character, unsigned int flags, bool repeat);
  // Draws the selection overlay while active.
  virtual void Draw(DrawContext& dc);

  bool IsActive() const { return m_bActive; }
  bool IsSuppressed() const { return m_bSuppressed; }
  void SetSuppressed(bool suppressed) { m_bSuppressed = suppressed; }

protected:
  Frame* m_pFrame;
  bool m_bActive = false;
  bool m_bSuppressed = false;
};

} // namespace UI
