/*
 * Paints a button from pictures picked again at each draw by whether it is down. Draw asks the
 * virtual GetStateImage and GetStateIcon for the background and the icon, so a derived class can
 * change the choice and keep the painting order: background, icon, then the base window. The
 * setters store shared pointers and invalidate, so a new picture shows with the next draw.
 */
#include "UI/Controls/PixmapButton.h"

#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Drawing/EmbeddedPNG.h"

namespace UI {

PixmapButton::PixmapButton(Frame* frame, Window* parent, const String& name)
  : Button(frame, parent, name, Push)
  , m_normalIconOffset(0, 0)
  , m_pressedIconOffset(0, 0)
{
}

PixmapButton::~PixmapButton() = default;

void PixmapButton::SetImagesFromPrefix(const String& prefix)
{
  SetImages(LoadEmbeddedPNG(prefix + String("Normal.png"), true, 0.0f),
            LoadEmbeddedPNG(prefix + String("Pressed.png"), true, 0.0f));
}

void PixmapButton::SetImages(const boost::shared_ptr<DIBits>& normal, const boost::shared_ptr<DIBits>& pressed)
{
  m_pNormalImage = normal;
  m_pPressedImage = pressed;
  if (m_bAutoSize && m_pNormalImage)
    SetFixedSize(m_pNormalImage->m_nWidth, m_pNormalImage->m_nHeight);
  Invalidate();
}

void PixmapButton::SetIcons(const boost::shared_ptr<DIBits>& normal, const boost::shared_ptr<DIBits>& pressed,
                            const Point& normalOffset, const Point& pressedOffset)
{
  m_pNormalIcon = normal;
  m_pPressedIcon = pressed;
  m_normalIconOffset = normalOffset;
  m_pressedIconOffset = pressedOffset;
  Invalidate();
}

boost::shared_ptr<DIBits> PixmapButton::GetStateImage()
{
  return m_bDown ? m_pPressedImage : m_pNormalImage;
}

boost::shared_ptr<DIBits> PixmapButton::GetStateIcon(Point& position)
{
  const boost::shared_ptr<DIBits>& icon = m_bDown ? m_pPressedIcon : m_pNormalIcon;
  // Position is left untouched here, so a caller tests the icon before using it.
  if (!icon)
    return icon;
  const Point& offset = m_bDown ? m_pressedIconOffset : m_normalIconOffset;
  // Each size is halved on its own, rounding down: a 15 pixel icon in a 40 pixel window with
  // offset 0 starts at 20 - 7 = 13.
  position.x = GetWidth() / 2 + offset.x - icon->m_nWidth / 2;
  position.y = GetHeight() / 2 + offset.y - icon->m_nHeight / 2;
  // This pixel comes on top of the pressed offset.
  if (m_bDown && m_bShiftPressedIcon)
    position.y += 1;
  return icon;
}

uint8_t PixmapButton::GetImageAlpha()
{
  return m_uEffectiveAlpha;
}

uint8_t PixmapButton::GetIconAlpha()
{
  return m_uEffectiveAlpha;
}

uint8_t PixmapButton::GetDisabledOpacity()
{
  return m_disabledOpacity.GetValueOr(135);
}

void PixmapButton::Draw(DrawContext& dc)
{
  const boost::shared_ptr<DIBits> image = GetStateImage();
  if (image)
    dc.DrawDIBits(*image, image->GetRect(), Point(0, 0), GetImageAlpha());
  Point position;
  const boost::shared_ptr<DIBits> icon = GetStateIcon(position);
  if (icon)
    dc.DrawDIBits(*icon, icon->GetRect(), position, GetIconAlpha());
  Window::Draw(dc);
}

} // namespace UI
