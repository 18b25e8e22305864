/*
 * Paints a backdrop in three layers: the colour fill, the picture over it, then whatever the base
 * window draws on top.
 */
#include "UI/Controls/SimpleBannerBG.h"

#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Drawing/EmbeddedPNG.h"

namespace UI {

SimpleBannerBG::SimpleBannerBG(Frame* frame, Window* parent, const String& name, checked_value<unsigned int> color,
                               checked_value<String> pictureName)
  : Window(frame, parent, name)
{
  m_layoutMode = 4;
  if (color.IsValid())
    SetColor(color.GetValue());
  if (pictureName.IsValid())
    m_pImage = LoadEmbeddedPNG(pictureName.GetValue(), true, 0.0f);
}

SimpleBannerBG::~SimpleBannerBG() = default;

void SimpleBannerBG::Draw(DrawContext& dc)
{
  // Rect takes left, right, top, bottom with inclusive edges: a 100 by 20 window fills 0..99 and
  // 0..19.
  dc.DrawRect(Rect(0, GetWidth() - 1, 0, GetHeight() - 1), 1, m_uColor, m_uEffectiveAlpha);
  if (m_pImage)
    dc.DrawDIBits(*m_pImage, m_pImage->GetRect(), Point(0, 0), m_uEffectiveAlpha);
  Window::Draw(dc);
}

} // namespace UI
