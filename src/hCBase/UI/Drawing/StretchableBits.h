#pragma once

#include "UI/Drawing/DIBits.h"
#include "Util/String.h"

#include <boost/shared_ptr.hpp>

namespace UI {

// A nine-patch image made from an embedded PNG: the corners keep their size, the edges stretch along
// one axis and the centre both ways. The result image is rebuilt whenever the size changes; an earlier
// result stays as it was for whoever still holds it.
class StretchableBits
{
public:
  StretchableBits(const String& resourceName, int left, int right, int top, int bottom);
  virtual ~StretchableBits();

  // Ignored when smaller than the borders or equal to the size already built.
  void SetSize(int width, int height);
  void SetWidth(int width);
  // Decodes the source again at that brightness and rebuilds at the current size.
  void Reload(float brightness);
  void Rebuild(int width, int height);
  // Gives the pixels the colour's RGB; the shared cached source is never changed.
  void SetRGB(uint32 color);

  boost::shared_ptr<DIBits> GetDIBits() const { return m_pResultImage; }
  // The result image: null, empty rectangle and size (-1, -1) before the first build.
  DIBits* GetBits() const { return m_pResultImage.get(); }
  Rect GetRect() const { return m_pResultImage ? m_pResultImage->GetRect() : Rect(); }
  Size GetSize() const { return m_pResultImage ? m_pResultImage->GetSize() : Size(-1, -1); }
  int GetWidth() const { return m_pResultImage ? m_pResultImage->m_nWidth : -1; }
  int GetHeight() const { return m_pResultImage ? m_pResultImage->m_nHeight : -1; }
  Size GetSourceSize() const { return m_pSourceImage ? m_pSourceImage->GetSize() : Size(-1, -1); }

private:
  boost::shared_ptr<DIBits> m_pSourceImage;
  boost::shared_ptr<DIBits> m_pResultImage;
  String m_sResourceName;
  int m_nLeft;
  int m_nRight;
  int m_nTop;
  int m_nBottom;
  bool m_bHollow = false;
  int m_nWidth = -1;
  int m_nHeight = -1;
  bool m_bSized = false;
};

} // namespace UI
