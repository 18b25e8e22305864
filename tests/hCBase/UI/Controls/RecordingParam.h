#pragma once

#include "Controller/FloatParam.h"

#include <string>
#include <vector>

namespace hc::test {

// A float parameter that keeps what it was told: "Begin", "Set" and "End" in order, and the values set.
class RecordingParam : public Controller::FloatParam
{
public:
  RecordingParam(float low, float high, float defaultValue, float value)
    : m_low(low)
    , m_high(high)
    , m_default(defaultValue)
    , m_value(value)
  {
  }

  void Set(const float& value) override
  {
    m_log.push_back("Set");
    m_sets.push_back(value);
    // NaN differs from everything, itself included.
    if (value == m_value)
      return;
    m_value = value;
    NotifyValueChanged();
  }
  float Get() const override { return m_value; }
  void BeginEdit() override { m_log.push_back("Begin"); }
  void EndEdit() override { m_log.push_back("End"); }
  std::pair<float, float> GetRange() const override { return { m_low, m_high }; }
  float GetDefault() const override { return m_default; }

  std::string Joined() const
  {
    std::string out;
    for (const std::string& e : m_log)
      out += (out.empty() ? "" : ",") + e;
    return out;
  }

  float m_low;
  float m_high;
  float m_default;
  float m_value;
  std::vector<std::string> m_log;
  std::vector<float> m_sets;
};

} // namespace hc::test
