#include "UI/Drawing/StretchableBits.h"

namespace UI {
StretchableBits::StretchableBits(const String& resourceName, int left, int right, int top, int bottom)
  : m_sResourceName(resourceName), m_nLeft(left), m_nRight(right), m_nTop(top), m_nBottom(bottom) {}
StretchableBits::~StretchableBits() = default;
void StretchableBits::SetSize(int, int) {}
void StretchableBits::SetWidth(int) {}
void StretchableBits::Reload(float) {}
void StretchableBits::Rebuild(int, int) {}
void StretchableBits::SetRGB(uint32) {}
} // namespace UI
