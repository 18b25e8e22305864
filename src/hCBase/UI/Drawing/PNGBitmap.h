#pragma once

#include <vector>

namespace UI {
namespace PNG {

// A planar image for PNG files: one float plane per channel, values 0 to 255, with row pointers into
// each plane. It has alpha exactly when the alpha rows are not empty.
class Bitmap
{
public:
  // A width x height image without alpha, all values 0.
  Bitmap(int width, int height);
  virtual ~Bitmap();

  // Keeps every value when the size and the presence of alpha do not change; a 0 width or height empties
  // every plane.
  void Resize(unsigned int width, unsigned int height, bool withAlpha);

  bool HasAlpha() const { return !m_alphaRows.empty(); }
  unsigned int GetWidth() const { return m_uWidth; }
  unsigned int GetHeight() const { return m_uHeight; }

  std::vector<float*> m_redRows;
  std::vector<float*> m_greenRows;
  std::vector<float*> m_blueRows;
  std::vector<float*> m_alphaRows;
  std::vector<float> m_red;
  std::vector<float> m_green;
  std::vector<float> m_blue;
  std::vector<float> m_alpha;
  unsigned int m_uWidth = 0;
  unsigned int m_uHeight = 0;

private:
  void PointRows();
};

} // namespace PNG
} // namespace UI
