#pragma once

#include "ControlTest.h"
#include "Controller/BoolParam.h"

#include <string>
#include <vector>

namespace hc::test {

// A switch parameter that writes every gesture step and every write into a shared log, so that a test
// reads edit gestures and signals in one order: "Begin", "Set(1)", "End", and whatever the test adds.
class RecordingBoolParam : public Controller::BoolParam
{
public:
  explicit RecordingBoolParam(std::vector<std::string>& log, bool value = false, bool defaultValue = false)
    : m_log(log)
    , m_bValue(value)
    , m_bDefault(defaultValue)
  {
  }

  void Set(const bool& value) override
  {
    m_log.push_back(value ? "Set(1)" : "Set(0)");
    if (value == m_bValue)
      return;
    m_bValue = value;
    m_valueChanged.Emit(m_bValue);
  }
  bool Get() const override { return m_bValue; }
  bool GetDefault() const override { return m_bDefault; }
  void BeginEdit() override { m_log.push_back("Begin"); }
  void EndEdit() override { m_log.push_back("End"); }

  std::vector<std::string>& m_log;
  bool m_bValue;
  bool m_bDefault;
};

std::string Join(const std::vector<std::string>& log);

// The pictures of resources/ (see tools/png-fixtures/make_skinned_pictures.py), packed into this
// executable's container. Loads the container once per process; false when it is missing.
bool LoadTestPictures();

// Pixel formulas of the test pictures (opaque).
inline uint32_t BannerPixel(int x, int y)
{
  return 0xFF000000u | static_cast<uint32_t>(0x20 + 30 * x) << 16 | static_cast<uint32_t>(0x40 + 40 * y) << 8 | 0x90u;
}
inline uint32_t ButtonPixel(int x, int y, bool pressed)
{
  return 0xFF000000u | static_cast<uint32_t>(5 * x) << 16 | static_cast<uint32_t>(10 * y) << 8 | (pressed ? 0xC0u : 0x40u);
}

// src over dst (opaque) at alpha, as the drawing layer blends: (s * a + d * (255 - a) + 128) >> 8 per
// channel (exact at 0 and 255).
uint32_t Blend(uint32_t src, uint32_t dst, int alpha);

} // namespace hc::test
