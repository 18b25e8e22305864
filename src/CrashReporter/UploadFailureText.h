#pragma once

#include "Platform/RequestReach.h"
#include "Platform/UrlFailure.h"
#include "Util/String.h"

#include <string>

namespace Crash {

// The results dialog's sentence for an upload that its connection ended with a failure: what happened,
// in words for the user. The library's own message is shown only where no sentence says more (null when
// there is none, so that the dialog's own text for a network error stands in). timeoutSeconds is the idle
// time-out, timeLimitSeconds the bound of the whole exchange. word is the exchange's last word: how far the
// report got, which decides what the sentence may say of its arrival (sent whole, not gone out whole when
// the upload stopped (Unsent: no claim either way), or did not arrive); whether the failure came at the
// address a redirect of the crash server led to, which the sentence is then about; and whether any of the
// answer had come.
String DescribeUploadFailure(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                             int timeLimitSeconds, const Platform::LastWord& word = Platform::LastWord());

// The words after "posted successfully" for an upload whose server took the report (a success given once
// the report had arrived whole) and whose answer then ended from outside before a crash identifier came:
// broken off, stalled, its secure connection failed, or the upload's time limit. Null for a failure of the
// answer's own bytes (not HTTP, too large), which stays a failure. redirected: the server is the address a
// redirect of the crash server led to.
String DescribeAnswerEndedEarly(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                                int timeLimitSeconds, bool redirected = false);

// The sentence for an answer whose head ended and that did not take the report: its status is no success,
// or it came before the report had arrived whole. byProxy: the answer is that of a proxy that answers for the
// server; redirected: the server is the address a redirect of the crash server led to.
String DescribeAnswerStatus(int status, bool byProxy, bool redirected);

// The server a text of the upload speaks of, named in it: the crash server, or, redirected, the address the
// crash server sent the upload on to (a redirect's), in every mark of the text: "{server}", "{Server}",
// "{that}" and "{the server}" (a later mention), "{that's}" (its possessive), "{Server's answer}", "{to
// server}" (after "sent whole"), "{The upload}" and "{the upload}", "{crash server}" (the kind of server),
// "{there}" and "{to it}" (tying an end to the address; nothing for the crash server). Any other brace
// stays as it is.
std::string NameTheServer(const std::string& text, bool redirected);

} // namespace Crash
