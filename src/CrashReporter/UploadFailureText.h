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
// the upload stopped (Unsent: no claim either way), or did not arrive), and whether any of the answer had
// come ("before its answer came whole"). hop is which server the failure came at, which the sentence is
// about (NameTheServer).
String DescribeUploadFailure(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                             int timeLimitSeconds, const Platform::LastWord& word = Platform::LastWord(),
                             int hop = 0);

// The sentence for a report that names no crash server address (its "BreakpadURL" is missing or empty):
// its upload can only fail, as one to an address that cannot be used does, but the user is to look for
// the address itself, not for a fault in it.
String DescribeNoServerAddress();

// The words after "posted successfully" for an upload whose server took the report (a success given once
// the report had arrived whole) and whose answer then ended from outside before a crash identifier came:
// broken off, stalled, its secure connection failed, or the upload's time limit. Null for a failure of the
// answer's own bytes (not HTTP, too large), which stays a failure. hop: the server that took it
// (NameTheServer).
String DescribeAnswerEndedEarly(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                                int timeLimitSeconds, int hop = 0);

// The sentence for an answer whose head ended and that did not take the report: its status is no success,
// or it came before the report had arrived whole. byProxy: the answer is that of a proxy that answers for the
// server; hop: the server that answered (NameTheServer).
String DescribeAnswerStatus(int status, bool byProxy, int hop);

// The server a text of the upload speaks of, named in it. hop is which: 0 the crash server; 1 the address
// the crash server sent the upload on to (with its first redirect); n the address the nth redirect sent it
// on to (each redirect after the first is the answer of the address the one before named). The marks:
// "{server}", "{Server}", "{that}" and "{the server}" (a later mention), "{that's}" (its possessive),
// "{Server's answer}", "{to server}" (after "sent whole"), "{The upload}" and "{the upload}", "{it}" (the
// upload, where "it" would be read as the server), "{crash server}" (the kind of server), "{there}" and "{to
// it}" (tying an end to the address; nothing for the crash server), and "{report}" with "{whole}", which
// keep "whole" off the long name ("{report} had not reached {server}{whole}"). Any other brace stays as it
// is; the failure's sentences fill "{came}" themselves, from the exchange's word.
std::string NameTheServer(const std::string& text, int hop);

} // namespace Crash
