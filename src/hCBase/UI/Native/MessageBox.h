#pragma once

#include "Util/String.h"

#include <string>

namespace UI {
namespace Native {

// The framework's native messages and questions. Each runs one modal message box, transient for the
// active window of the process (else the main host window), in a nested loop; without a display
// nothing is shown and the questions answer false. The title goes to the test-automation scope only;
// the parent view and the reserved integer are not used here.

void ShowMessage(void* parent, const String& title, const String& message, int reserved, unsigned int iconKind);
bool AskOkCancel(void* parent, const String& title, const String& message, bool negativeDefault, int reserved,
                 unsigned int iconKind);
bool AskYesNo(void* parent, const String& title, const String& message, bool negativeDefault, int reserved,
              unsigned int iconKind);
// negativeDefault has no effect: the box always shows Yes, Cancel, No.
bool AskYesNoCancel(bool* cancelled, void* parent, const String& title, const String& message, bool negativeDefault,
                    int reserved, unsigned int iconKind);
bool AskRetryCancel(void* parent, const String& title, const String& message, bool negativeDefault, int reserved,
                    unsigned int iconKind);
// The message alone, with one OK button and the default style, when both texts hold something; no
// automation scope.
void ShowAlert(void* reserved1, void* reserved2, const std::u16string& message, const std::u16string& caption);

// The common routine: icon kinds 0, 3 and 4 are informational, 1 an error, 2 a warning, others the
// plain style. Button order, default and answer as AlertButtons describes.
bool RunAlert(const String& message, unsigned int iconKind, bool twoButtons, bool yesNo, bool affirmativeFirst,
              bool* cancelled, bool retry);

// Lets the debug timer show its alert in a message box with one OK button.
void InstallTimingAlertHandler();

} // namespace Native
} // namespace UI
