#pragma once

#include "Platform/RequestReach.h"
#include "Platform/UrlFailure.h"
#include "Util/String.h"

#include <string>

namespace Crash {

// The results dialog's sentence for an upload that its connection ended with a failure: what happened,
// in words for the user. The library's own message is shown only where no sentence says more (null when
// there is none, so that the dialog's own text for a network error stands in). timeoutSeconds is the idle
// time-out, timeLimitSeconds the bound of the whole exchange; reach is how far the report got (its
// request's last word), which decides what the sentence may say of its arrival: sent whole, not gone out
// whole when the upload stopped (Unsent: no claim either way), or did not arrive; redirected tells whether
// the failure came at the address a redirect of the crash server led to.
String DescribeUploadFailure(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                             int timeLimitSeconds, Platform::RequestReach reach = Platform::RequestReach::Short,
                             bool redirected = false);

// The words after "posted successfully" for an upload whose crash server took the report (a success given
// once the report had arrived whole) and whose answer then ended from outside before a crash identifier
// came: broken off, stalled, its secure connection failed, or the upload's time limit. Null for a failure
// of the answer's own bytes (not HTTP, too large), which stays a failure.
String DescribeAnswerEndedEarly(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                                int timeLimitSeconds);

} // namespace Crash
