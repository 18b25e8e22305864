#pragma once

#include "UI/Controls/PushButton.h"
#include "Util/CheckedValue.h"

#include <boost/shared_ptr.hpp>

#include <memory>

namespace UI {

class Borders;
class DIBits;
class Font;

// The skinned push button the windows of the system create: a rounded face in its fill colours, a
// shadowed border while up, a plain rounded border while pressed, and the caption in its text colour.
class SimplePushButton : public PushButton
{
public:
  SimplePushButton(Frame* frame, Window* parent, const String& name, const String& caption, const String& label);
  ~SimplePushButton() override;

  void SetTextColor(uint32_t argb);
  void SetOnFillColor(uint32_t argb);
  void SetOffFillColor(uint32_t argb);
  void SetOutlineColor(uint32_t argb);
  // Down, or holding the mouse capture from a press that has moved outside.
  bool IsPressedLook() const;

  void Draw(DrawContext& dc) override;
  // The caption's pixels as kept between paints: null until the first paint, and while the caption is
  // drawn afresh each time.
  boost::shared_ptr<DIBits> GetCaptionImage() const;

  std::unique_ptr<Borders> m_pBorders;
  checked_value<uint32_t> m_onFillColor;
  checked_value<uint32_t> m_offFillColor;
  checked_value<uint32_t> m_outlineColor;
  checked_value<uint32_t> m_textColor;

private:
  struct Face
  {
    bool pressed = false;
    uint32_t color = 0;
    int alpha = 0;
  };
  struct Caption;

  Face GetFace() const;
  void DrawFace(DrawContext& dc, const Face& face);
  std::unique_ptr<Caption> MakeCaption(const Face& face, const String& text, Font* font);

  std::unique_ptr<Caption> m_pCaption;
};

// The default push-button creator.
PushButton* NewSimplePushButton(Frame* frame, Window* parent, const String& name, const String& caption,
                                const String& label);

} // namespace UI
