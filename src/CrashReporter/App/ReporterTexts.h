#pragma once

#include "CrashReporter/CrashReportUploader.h"
#include "Util/String.h"

#include <functional>

class CrashReport;

namespace UI {

// The reporter's user-facing texts, kept apart from the windows so that each rule can be checked on
// its own.

// The product's name for the texts: the report's display name, "unknown" without a report or when the
// report names no product (a sentence must never start with a blank). The name is shown by the rule for
// outside text (Util::ShownText), and so is the host program's name in the explanation.
String GetReportProductName(CrashReport* report);

// The main window's explanation: which product crashed (in which host program), and why to send.
String BuildExplanationText(CrashReport* report);
// The same explanation for a box that shows only what fits(text) accepts: when it takes the sentence
// with whole names, that is the text; else the product's and the host program's names are each cut
// after the same number of characters, as many as let the text fit (a letter kept with its marks),
// and ended with "…", so that the whole sentence shows and a short name stays whole beside a long one.
String BuildExplanationText(CrashReport* report, const std::function<bool(const String&)>& fits);

// The results dialog's text: the error when message is neither null nor empty, else the crash ID.
// After an error it says where the crash dump is when one was kept to send by other means (dumpKept),
// else that there was none to send, and what the user can do either way. posted: the upload succeeded,
// and message, when there is one, says why no crash ID came.
String BuildResultsText(const String& crashID, const String& message, bool dumpKept = true, bool posted = false);

// Why an upload could not start, for the results dialog: what is wrong with the crash dump (the crash
// server's size limit included; its name shown as all outside text is) or that the upload could not begin.
String GetStartFailureMessage(const Crash::CrashReportUploader& uploader);
// Whether a crash dump worth sending by other means is left after the upload could not start.
bool IsDumpKept(Crash::CrashReportUploader::StartFailure failure);

// The message the results dialog shows for an upload that ended with result: the connection's own
// message, or a fixed text for results 1 and 2 when it gave none.
String GetUploadResultMessage(int result, const String& message);

// A server parameter of the report as it stands, null when absent; unlike the report's own getters it
// never adds an empty entry (which would then be uploaded as a field of its own).
String FindServerParameter(const CrashReport* report, const String& key);

} // namespace UI
