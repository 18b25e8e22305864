#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"

#include <boost/shared_ptr.hpp>

namespace UI {

class DIBits;

// A background window: filled with its colour, with an optional picture from the embedded resources
// at its top-left corner (neither scaled nor clipped other than by the window). Layouts never write it.
class SimpleBannerBG : public Window
{
public:
  SimpleBannerBG(Frame* frame, Window* parent, const String& name,
                 checked_value<unsigned int> color = checked_value<unsigned int>(),
                 checked_value<String> pictureName = checked_value<String>());
  ~SimpleBannerBG() override;

  void Draw(DrawContext& dc) override;

  // Null when there is no picture, or its resource is missing or cannot be decoded.
  boost::shared_ptr<DIBits> m_pImage;
};

} // namespace UI
