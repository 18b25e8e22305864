#pragma once

#include "Util/String.h"

namespace TestAutomation {

// Brackets an operation for the automation bridge: reports (name, start detail) when it begins and
// (name, end detail) when the scope ends.
class ScopedEvent
{
public:
  ScopedEvent(const String& name, const String& startDetail, const String& endDetail, unsigned int value);
  ~ScopedEvent();

  void SetEndState(const String& detail) { m_sEndDetail = detail; }

  ScopedEvent(const ScopedEvent&) = delete;
  ScopedEvent& operator=(const ScopedEvent&) = delete;

private:
  String m_sName;
  String m_sStartDetail;
  String m_sEndDetail;
  unsigned int m_uValue;
};

} // namespace TestAutomation
