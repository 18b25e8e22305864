#pragma once

#include "UI/Drawing/AGGRenderHelper.h"
#include "UI/Drawing/Size.h"

namespace UI {

// The render helper over an 8-bit mask that it owns; shapes are painted with the solid renderer.
class AGGRenderHelperGrey8 : public AGGRenderHelper<agg::pixfmt_gray8>
{
public:
  // Allocates width x height bytes (none when either is negative or zero), stride = width; the clip
  // rectangle is the whole mask.
  explicit AGGRenderHelperGrey8(const Size& size);

  uint8_t* GetBytes() const { return m_pOwnedBytes.get(); }
};

} // namespace UI
