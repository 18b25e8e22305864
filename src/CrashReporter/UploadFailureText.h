#pragma once

#include "Platform/UrlFailure.h"
#include "Util/String.h"

#include <string>

namespace Crash {

// The results dialog's sentence for an upload that its connection ended with a failure: what happened,
// in words for the user. The library's own message is shown only where no sentence says more (null when
// there is none, so that the dialog's own text for a network error stands in). timeoutSeconds is the idle
// time-out, timeLimitSeconds the bound of the whole exchange.
String DescribeUploadFailure(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                             int timeLimitSeconds);

} // namespace Crash
