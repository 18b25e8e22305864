#include "TestAutomation/ScopedEvent.h"

#include "TestAutomation/TestAutomation.h"

namespace TestAutomation {

ScopedEvent::ScopedEvent(const String& name, const String& startDetail, const String& endDetail,
                         unsigned int value)
  : m_sName(name)
  , m_sStartDetail(startDetail)
  , m_sEndDetail(endDetail)
  , m_uValue(value)
{
  RecordEvent(m_sName, m_sStartDetail);
}

ScopedEvent::~ScopedEvent()
{
  RecordEvent(m_sName, m_sEndDetail);
}

} // namespace TestAutomation
