/*
 * Sends two events under one name, from the constructor and the destructor.
 */
#include "TestAutomation/ScopedEvent.h"

#include "TestAutomation/TestAutomation.h"

namespace TestAutomation {

ScopedEvent::ScopedEvent(const String& name, const String& startDetail, const String& endDetail, int value)
  : m_sName(name)
  , m_sStartDetail(startDetail)
  , m_sEndDetail(endDetail)
  , m_nValue(value)
{
  RecordEvent(m_sName, m_sStartDetail, m_nValue);
}

ScopedEvent::~ScopedEvent()
{
  // After SetValue(5) on a scope begun with 0, the records carry 0 and 5.
  RecordEvent(m_sName, m_sEndDetail, m_nValue);
}

} // namespace TestAutomation
