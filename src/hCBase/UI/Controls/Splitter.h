#pragma once

#include "UI/LifeFlag.h"
#include "UI/Orientation.h"
#include "UI/Window.h"
#include "Util/Signal.h"

namespace UI {

// A 3-pixel divider the user drags to resize the windows on either side. It never moves itself: it
// announces where its leading edge (top or left, in its parent) should go, during the drag when live or
// once at the release otherwise, and its owner lays out again, which moves it.
class Splitter : public Window
{
public:
  Splitter(Frame* frame, Window* parent, const String& name, Orientation orientation, bool live);
  ~Splitter() override;

  Orientation GetOrientation() const { return m_orientation; }
  bool IsLive() const { return m_bLive; }
  bool IsDragging() const { return m_bDragging; }

  // --- Window ---
  void Draw(DrawContext& dc) override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftUp(const Point& local, unsigned int flags) override;
  bool OnMouseMove(const Point& local, unsigned int flags) override;

  Signal<Splitter*, int> m_moveRequested;
  Signal<> m_moved;

  Orientation m_orientation;
  bool m_bLive;
  int m_grabOffset = 0;
  bool m_bDragging = false;

private:
  int Along(const Point& point) const { return m_orientation != 0 ? point.y : point.x; }
  bool HoldsCapture() const;
  void Announce(const Point& local);

  LifeFlag m_life;
};

} // namespace UI
