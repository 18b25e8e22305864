#pragma once

#include "UI/Controls/Edit.h"
#include "Util/CheckedValue.h"

#include <cstdint>
#include <memory>

namespace UI {

class Borders;

// The skinned single-line edit field: a background colour, a border drawn by a Borders painter, and the
// text in its own colour. A deep border (style 2) keeps the text 2 pixels inside every edge. While the
// platform's inline editor covers the field, the field draws nothing of its own.
class SimpleEdit : public Edit
{
public:
  SimpleEdit(Frame* frame, Window* parent, const String& name, const String& text);
  ~SimpleEdit() override;

  void SetTextColor(uint32_t argb);
  // None removes the border.
  void SetBorderColor(checked_value<uint32_t> argb);
  void SetBackgroundColor(uint32_t argb);
  void SetBorderType(int style);

  int GetTextInset() const { return m_nTextInset; }
  const Borders& GetBorders() const { return *m_pBorders; }

  void Draw(DrawContext& dc) override;

  checked_value<uint32_t> m_borderColor;
  checked_value<uint32_t> m_backgroundColor;
  std::unique_ptr<Borders> m_pBorders;
  int32_t m_nTextInset = 0;

private:
  void UpdateTextInset();
  bool DrawsBorder() const;
};

} // namespace UI
