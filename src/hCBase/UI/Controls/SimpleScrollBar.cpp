/*
 * Gives a scroll bar its geometry and its looks in an image style and a flat style. The
 * constructor settles the style first, because the thickness, the arrow and track rectangles and
 * the minimum thumb length all depend on it. Drawing then combines the track rectangle with the
 * thumb offset and length held by the base class. Rectangles have inclusive edges, and each
 * calculation has a vertical and a horizontal form.
 */
#include "UI/Controls/SimpleScrollBar.h"

#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Drawing/EmbeddedPNG.h"

namespace UI {

namespace {

const int kFlatThickness = 12;
const int kFlatMinThumb = 12;
const int kFlatRadius = 3;
const uint32 kDefaultTrackColor = 0xffd5d5d5u;
const uint32 kDefaultThumbColor = 0xff7f7f7fu;

// Right and bottom lie one below left and top, which makes an inclusive rectangle empty.
const Rect kEmpty(0, -1, 0, -1);

boost::shared_ptr<DIBits> Load(const char* name)
{
  return LoadEmbeddedPNG(String(name), true, 0.0f);
}

// The image must not be null. The callers run only in the image style, which the constructor keeps
// only after LoadImages succeeds.
int W(const boost::shared_ptr<DIBits>& image)
{
  return image->m_nWidth;
}

int H(const boost::shared_ptr<DIBits>& image)
{
  return image->m_nHeight;
}

void Blit(DrawContext& dc, const boost::shared_ptr<DIBits>& image, int x, int y, uint8 alpha)
{
  dc.DrawDIBits(*image, image->GetRect(), Point(x, y), alpha);
}

} // namespace

SimpleScrollBar::SimpleScrollBar(Frame* frame, Window* parent, const String& name, Orientation orientation,
                                 int style)
  : ScrollBar(frame, parent, name, orientation)
  , m_nStyle(style)
{
  // Without all eight images the geometry of the image style has nothing to follow.
  if (m_nStyle == kStyleImages && !LoadImages())
    m_nStyle = kStyleFlat;
  if (m_nStyle == kStyleImages)
  {
    // The decrement arrow sets the thickness of the whole bar.
    if (IsVertical())
      SetFixedWidth(W(m_pDecrementArrow));
    else
      SetFixedHeight(H(m_pDecrementArrow));
  }
  else if (m_nStyle == kStyleFlat)
  {
    if (IsVertical())
      SetFixedWidth(kFlatThickness);
    else
      SetFixedHeight(kFlatThickness);
  }
  // Comes last because the geometry overrides need the final style and images. During the base
  // constructor, virtual calls would not reach this class.
  UpdateThumb();
}

SimpleScrollBar::~SimpleScrollBar() = default;

// All or nothing: one absent or empty image releases the whole set, so the image style never runs
// with a partial one.
bool SimpleScrollBar::LoadImages()
{
  const bool v = IsVertical();
  m_pDecrementArrow = Load(v ? "UI/png/ScrollBar_ArrowUp.png" : "UI/png/ScrollBar_ArrowLeft.png");
  m_pIncrementArrow = Load(v ? "UI/png/ScrollBar_ArrowDown.png" : "UI/png/ScrollBar_ArrowRight.png");
  m_pTrackStart = Load(v ? "UI/png/ScrollBar_TrackTop.png" : "UI/png/ScrollBar_TrackLeft.png");
  m_pTrackEnd = Load(v ? "UI/png/ScrollBar_TrackBottom.png" : "UI/png/ScrollBar_TrackRight.png");
  m_pTrackFill = Load(v ? "UI/png/ScrollBar_TrackVFill.png" : "UI/png/ScrollBar_TrackHFill.png");
  m_pThumbStart = Load(v ? "UI/png/ScrollBar_ThumbTop.png" : "UI/png/ScrollBar_ThumbLeft.png");
  m_pThumbEnd = Load(v ? "UI/png/ScrollBar_ThumbBottom.png" : "UI/png/ScrollBar_ThumbRight.png");
  m_pThumbFill = Load(v ? "UI/png/ScrollBar_ThumbVFill.png" : "UI/png/ScrollBar_ThumbHFill.png");
  for (const boost::shared_ptr<DIBits>* image : { &m_pDecrementArrow, &m_pIncrementArrow, &m_pTrackStart, &m_pTrackEnd,
                                                  &m_pTrackFill, &m_pThumbStart, &m_pThumbEnd, &m_pThumbFill })
  {
    if (!*image || (*image)->IsEmpty())
    {
      m_pDecrementArrow.reset();
      m_pIncrementArrow.reset();
      m_pTrackStart.reset();
      m_pTrackEnd.reset();
      m_pTrackFill.reset();
      m_pThumbStart.reset();
      m_pThumbEnd.reset();
      m_pThumbFill.reset();
      return false;
    }
  }
  return true;
}

// --- geometry ----------------------------------------------------------------------------------------

Rect SimpleScrollBar::GetDecrementArrowRect()
{
  if (m_nStyle != kStyleImages)
    return kEmpty;
  return Rect(0, W(m_pDecrementArrow) - 1, 0, H(m_pDecrementArrow) - 1);
}

Rect SimpleScrollBar::GetIncrementArrowRect()
{
  if (m_nStyle != kStyleImages)
    return kEmpty;
  // The arrow is placed back from the far end: in a vertical bar 200 high, an arrow 16 high covers
  // 184..199.
  const int w = GetWidth();
  const int h = GetHeight();
  if (IsVertical())
    return Rect(0, W(m_pIncrementArrow) - 1, h - H(m_pIncrementArrow), h - 1);
  return Rect(w - W(m_pIncrementArrow), w - 1, 0, H(m_pIncrementArrow) - 1);
}

Rect SimpleScrollBar::GetTrackRect()
{
  const int w = GetWidth();
  const int h = GetHeight();
  switch (m_nStyle)
  {
  // Leaves 4 pixels between each arrow and the track: with a height of 200 and arrows 16 high, the
  // track runs from 20 to 179.
  case kStyleImages:
    if (IsVertical())
      return Rect(0, w - 1, H(m_pDecrementArrow) + 4, h - 5 - H(m_pIncrementArrow));
    return Rect(W(m_pDecrementArrow) + 4, w - 5 - W(m_pIncrementArrow), 0, h - 1);
  case kStyleFlat:
    // At the flat thickness of 12 the track covers 3..8 across, 6 pixels wide, and stops 2 pixels
    // short of both ends.
    if (IsVertical())
      return Rect(3, w - 4, 2, h - 3);
    return Rect(2, w - 3, 3, h - 4);
  default:
    return kEmpty;
  }
}

int SimpleScrollBar::GetMinThumbLength()
{
  switch (m_nStyle)
  {
  case kStyleImages:
    // Room for both end caps; in a shorter thumb they would overlap.
    return IsVertical() ? H(m_pThumbStart) + H(m_pThumbEnd) : W(m_pThumbStart) + W(m_pThumbEnd);
  case kStyleFlat:
    return kFlatMinThumb;
  default:
    return 0;
  }
}

// --- drawing -----------------------------------------------------------------------------------------

void SimpleScrollBar::Draw(DrawContext& dc)
{
  if (m_nStyle == kStyleImages)
    DrawImages(dc);
  else if (m_nStyle == kStyleFlat)
    DrawFlat(dc);
}

void SimpleScrollBar::DrawImages(DrawContext& dc)
{
  const uint8 a = m_uEffectiveAlpha;
  const int w = GetWidth();
  const int h = GetHeight();
  const bool v = IsVertical();
  Blit(dc, m_pDecrementArrow, 0, 0, a);
  if (v)
    Blit(dc, m_pIncrementArrow, 0, h - H(m_pIncrementArrow), a);
  else
    Blit(dc, m_pIncrementArrow, w - W(m_pIncrementArrow), 0, a);

  // The track images reach 3 pixels past each end of the track rectangle.
  const Rect track = GetTrackRect();
  // For a track of 20..179 the images span 17..182, which leaves one pixel free next to arrows 16
  // high.
  const int t0 = (v ? track.top : track.left) - 3;
  const int t1 = (v ? track.bottom : track.right) + 3;
  if (v)
  {
    // The start cap, the fill and the end cap meet without overlap. With a span of 17..182 and
    // caps 5 high, the fill is placed at 22..177 and the end cap begins at 178. If the caps take
    // up the whole span, the loop does not run.
    Blit(dc, m_pTrackStart, 0, t0, a);
    for (int y = t0 + H(m_pTrackStart); y <= t1 - H(m_pTrackEnd); ++y)
      Blit(dc, m_pTrackFill, 0, y, a);
    Blit(dc, m_pTrackEnd, w - W(m_pTrackEnd), t1 - H(m_pTrackEnd) + 1, a);
  }
  else
  {
    Blit(dc, m_pTrackStart, t0, 0, a);
    for (int x = t0 + W(m_pTrackStart); x <= t1 - W(m_pTrackEnd); ++x)
      Blit(dc, m_pTrackFill, x, 0, a);
    Blit(dc, m_pTrackEnd, t1 - W(m_pTrackEnd) + 1, h - H(m_pTrackEnd), a);
  }

  // With nothing to scroll, or no thumb length, only the arrows and the track are shown.
  if (!HasRange() || m_nThumbLength < 1)
    return;
  // The thumb is a little more opaque than the track. The test avoids a wrap in uint8: 226 + 30
  // would become 0.
  const uint8 thumbAlpha = a > 225 ? 255 : static_cast<uint8>(a + 30);
  // The thumb offset counts from the start of the track, not of the window. With a track start of
  // 20, an offset of 30 and a length of 40, the thumb covers 50..89.
  const int p0 = (v ? track.top : track.left) + m_nThumbOffset;
  const int p1 = p0 + m_nThumbLength - 1;
  if (v)
  {
    Blit(dc, m_pThumbStart, 2, p0, thumbAlpha);
    for (int y = p0 + H(m_pThumbStart); y <= p1 - H(m_pThumbEnd); ++y)
      Blit(dc, m_pThumbFill, 2, y, thumbAlpha);
    // The end cap is aligned from the right edge and the start cap from the left, each 2 pixels
    // in.
    Blit(dc, m_pThumbEnd, w - 2 - W(m_pThumbEnd), p1 - H(m_pThumbEnd) + 1, thumbAlpha);
  }
  else
  {
    Blit(dc, m_pThumbStart, p0, 2, thumbAlpha);
    for (int x = p0 + W(m_pThumbStart); x <= p1 - W(m_pThumbEnd); ++x)
      Blit(dc, m_pThumbFill, x, 2, thumbAlpha);
    Blit(dc, m_pThumbEnd, p1 - W(m_pThumbEnd) + 1, h - 2 - H(m_pThumbEnd), thumbAlpha);
  }
}

void SimpleScrollBar::DrawFlat(DrawContext& dc)
{
  const uint8 a = m_uEffectiveAlpha;
  // The palette is read on each paint, with the default used when it has no such colour.
  const uint32 trackColor = GetPaletteColor(String("SliderColor")).GetValueOr(kDefaultTrackColor);
  dc.DrawRoundRect(GetTrackRect(), kFlatRadius, 1, trackColor, a);
  if (!HasRange() || m_nThumbLength < 1)
    return;
  const uint32 thumbColor = GetPaletteColor(String("SliderHandleColor")).GetValueOr(kDefaultThumbColor);
  const int w = GetWidth();
  const int h = GetHeight();
  // The 2 is the flat track's start from GetTrackRect, and the two must change together. An offset
  // of 10 and a length of 12 give 12..23.
  const int start = 2 + m_nThumbOffset;
  const int end = 1 + m_nThumbOffset + m_nThumbLength;
  const Rect thumb = IsVertical() ? Rect(3, w - 4, start, end) : Rect(start, end, 3, h - 4);
  dc.DrawRoundRect(thumb, kFlatRadius, 1, thumbColor, a);
}

ScrollBar* NewSimpleScrollBar(Frame* frame, Window* parent, const String& name, Orientation orientation)
{
  return new SimpleScrollBar(frame, parent, name, orientation, SimpleScrollBar::kStyleFlat);
}

} // namespace UI
