#pragma once

#include "Util/String.h"

namespace TestAutomation {

// Brackets an operation for the automation bridge: records (name, start detail, value) when it begins
// and (name, end detail, value) when the scope ends, with the end detail and value current then.
class ScopedEvent
{
public:
  ScopedEvent(const String& name, const String& startDetail, const String& endDetail, int value);
  ~ScopedEvent();

  void SetEndState(const String& detail) { m_sEndDetail = detail; }
  void SetValue(int value) { m_nValue = value; }

  ScopedEvent(const ScopedEvent&) = delete;
  ScopedEvent& operator=(const ScopedEvent&) = delete;

private:
  String m_sName;
  String m_sStartDetail;
  String m_sEndDetail;
  int m_nValue;
};

} // namespace TestAutomation
