/*
 * Reports a dialog through RecordDialog on construction and its dismissal through RecordEvent on
 * destruction.
 */
#include "TestAutomation/DialogScope.h"

#include "TestAutomation/TestAutomation.h"

namespace TestAutomation {

DialogScope::DialogScope(const String& title, const String& message)
  : m_sTitle(title)
  , m_sMessage(message)
{
  RecordDialog(m_sTitle, m_sMessage);
}

DialogScope::~DialogScope()
{
  // A dialog without a message is dismissed under its title.
  RecordEvent("DLOG Dismissed", m_sMessage.IsEmpty() ? m_sTitle : m_sMessage, 0);
}

} // namespace TestAutomation
