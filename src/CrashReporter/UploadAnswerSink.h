#pragma once

#include "Util/String.h"

#include <string>

namespace Crash {

// Where an upload's delegate hands the outcome of its exchange: the answer's body when the crash server
// answered with a 2xx status, the sentence that says why otherwise. It also gives the bounds the
// exchange ran with, for that sentence.
class UploadAnswerSink
{
public:
  virtual ~UploadAnswerSink() = default;
  // The answer's bytes as they came, zero bytes included.
  virtual void OnUploadFinished(const std::string& body) = 0;
  virtual void OnUploadFailed(const String& message) = 0;
  // Told once, as soon as the answer shows that the crash server took the report (a 2xx status and a
  // whole identifier line), before the rest of the answer, which may never come whole.
  virtual void OnReportTaken() {}
  // Told as soon as the request has gone out whole (whole): from then on the crash server may have the
  // report, whatever becomes of its answer. Told not whole when a redirect sends the request out again,
  // to a server that has none of it yet.
  virtual void OnRequestGone(bool whole) { (void)whole; }
  virtual int GetTimeoutSeconds() const = 0;
  virtual int GetTimeLimitSeconds() const = 0;
};

} // namespace Crash
