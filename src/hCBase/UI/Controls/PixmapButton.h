#pragma once

#include "UI/Controls/Button.h"
#include "Util/CheckedValue.h"
#include "Util/Point.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace UI {

class DIBits;

// A push button drawn entirely from pictures: a background pair (normal and pressed) filling the
// button from its top-left corner, and an optional icon pair drawn centred over it with an offset per
// state. A missing picture is simply not drawn; there is no fall-back from pressed to normal.
class PixmapButton : public Button
{
public:
  PixmapButton(Frame* frame, Window* parent, const String& name);
  ~PixmapButton() override;

  // Loads prefix + "Normal.png" and prefix + "Pressed.png" from the embedded resources.
  void SetImagesFromPrefix(const String& prefix);
  // With auto-size on and a normal image, the window takes the normal image's size for good.
  void SetImages(const boost::shared_ptr<DIBits>& normal, const boost::shared_ptr<DIBits>& pressed);

  // --- its own operations, in this order ---
  virtual void SetIcons(const boost::shared_ptr<DIBits>& normal, const boost::shared_ptr<DIBits>& pressed,
                        const Point& normalOffset, const Point& pressedOffset);
  // The pressed image while down, else the normal one; either may be null.
  virtual boost::shared_ptr<DIBits> GetStateImage();
  // The icon of the state and its top-left corner in the window; null without one.
  virtual boost::shared_ptr<DIBits> GetStateIcon(Point& position);
  virtual uint8_t GetImageAlpha();
  virtual uint8_t GetIconAlpha();

  // --- Button, Window ---
  uint8_t GetDisabledOpacity() override;
  void Draw(DrawContext& dc) override;

  boost::shared_ptr<DIBits> m_pNormalImage;
  boost::shared_ptr<DIBits> m_pPressedImage;
  boost::shared_ptr<DIBits> m_pNormalIcon;
  boost::shared_ptr<DIBits> m_pPressedIcon;
  Point m_normalIconOffset;
  Point m_pressedIconOffset;
  checked_value<uint8_t> m_disabledOpacity;
  bool m_bAutoSize = true;
  bool m_bShiftPressedIcon = true;
};

} // namespace UI
