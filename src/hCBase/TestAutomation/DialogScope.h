#pragma once

#include "Util/String.h"

namespace TestAutomation {

// Brackets a native dialog: reports it to the automation bridge while it is open and its dismissal
// when the scope ends.
class DialogScope
{
public:
  DialogScope(const String& title, const String& message);
  ~DialogScope();

  DialogScope(const DialogScope&) = delete;
  DialogScope& operator=(const DialogScope&) = delete;

private:
  String m_sTitle;
  String m_sMessage;
};

} // namespace TestAutomation
