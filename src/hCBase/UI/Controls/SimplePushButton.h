#pragma once

#include "UI/Controls/PushButton.h"
#include "Util/CheckedValue.h"

#include <memory>

namespace UI {

class Borders;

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

  std::unique_ptr<Borders> m_pBorders;
  checked_value<uint32_t> m_onFillColor;
  checked_value<uint32_t> m_offFillColor;
  checked_value<uint32_t> m_outlineColor;
  checked_value<uint32_t> m_textColor;
};

// The default push-button creator.
PushButton* NewSimplePushButton(Frame* frame, Window* parent, const String& name, const String& caption,
                                const String& label);

} // namespace UI
