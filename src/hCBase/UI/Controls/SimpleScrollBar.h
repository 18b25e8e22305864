#pragma once

#include "UI/Controls/ScrollBar.h"

#include <boost/shared_ptr.hpp>

namespace UI {

class DIBits;

// The scroll bar skin: style 0 draws eight images of its orientation, style 1 flat rounded rectangles
// in the palette's slider colours, 12 pixels thick; any other style draws nothing and has no geometry.
// An image style with an image missing falls back to the flat style.
class SimpleScrollBar : public ScrollBar
{
public:
  enum Style
  {
    kStyleImages = 0,
    kStyleFlat = 1
  };

  SimpleScrollBar(Frame* frame, Window* parent, const String& name, Orientation orientation, int style);
  ~SimpleScrollBar() override;

  int GetStyle() const { return m_nStyle; }

  // --- ScrollBar ---
  Rect GetDecrementArrowRect() override;
  Rect GetIncrementArrowRect() override;
  Rect GetTrackRect() override;
  int GetMinThumbLength() override;

  // --- Window ---
  void Draw(DrawContext& dc) override;

  boost::shared_ptr<DIBits> m_pDecrementArrow;
  boost::shared_ptr<DIBits> m_pIncrementArrow;
  boost::shared_ptr<DIBits> m_pTrackStart;
  boost::shared_ptr<DIBits> m_pTrackEnd;
  boost::shared_ptr<DIBits> m_pTrackFill;
  boost::shared_ptr<DIBits> m_pThumbStart;
  boost::shared_ptr<DIBits> m_pThumbEnd;
  boost::shared_ptr<DIBits> m_pThumbFill;
  int m_nStyle;

private:
  bool LoadImages();
  void DrawImages(DrawContext& dc);
  void DrawFlat(DrawContext& dc);
};

// The default scroll-bar creator: a flat bar.
ScrollBar* NewSimpleScrollBar(Frame* frame, Window* parent, const String& name, Orientation orientation);

} // namespace UI
