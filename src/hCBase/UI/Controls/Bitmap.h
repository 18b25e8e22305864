#pragma once

#include "UI/Window.h"
#include "Util/Signal.h"

#include <boost/shared_ptr.hpp>

namespace UI {

class DIBits;

// A window that shows one image centred in its rectangle and reports clicks on it. It starts disabled:
// clicks arrive once its owner enables it.
class Bitmap : public Window
{
public:
  Bitmap(Frame* frame, Window* parent, const String& name);
  Bitmap(Frame* frame, Window* parent, const String& name, const String& resourceName, const Point& position,
         int layoutMode);
  Bitmap(Frame* frame, Window* parent, const String& name, const boost::shared_ptr<DIBits>& image,
         const Point& position, int layoutMode);
  ~Bitmap() override;

  // A missing resource gives no image.
  void SetImage(const String& resourceName);
  void SetImage(const boost::shared_ptr<DIBits>& image);
  const boost::shared_ptr<DIBits>& GetImage() const { return m_pImage; }
  void SetAutoSize(bool on);
  // Gives every pixel of the image the colour, keeping its alpha. The bitmap tints a copy of its own,
  // so the image cache and other holders of the image keep their colours.
  void SetImageRGB(uint32_t rgb);

  void Draw(DrawContext& dc) override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftDblClk(const Point& local, unsigned int flags) override;
  bool OnRightDown(const Point& local, unsigned int flags) override;

  Signal<> m_clicked;
  Signal<> m_doubleClicked;
  Signal<> m_rightClicked;
  boost::shared_ptr<DIBits> m_pImage;
  bool m_bConsumesClicks = true;
  bool m_bAutoSize = true;

private:
  void Init(const Point& position, int layoutMode);
  void FitToImage();
};

} // namespace UI
