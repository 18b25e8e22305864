#include "CrashReporter/UploadFailureText.h"

#include "CrashReporter/ReportText.h"
#include "Platform/UrlConnection.h"

namespace Crash {
namespace {

String Duration(int seconds)
{
  if (seconds >= 60 && seconds % 60 == 0)
    return seconds == 60 ? String("1 minute") : String("%1 minutes").Arg(seconds / 60);
  return seconds == 1 ? String("1 second") : String("%1 seconds").Arg(seconds);
}

} // namespace

String DescribeUploadFailure(Platform::UrlFailure failure, const std::string& message, int timeoutSeconds,
                             int timeLimitSeconds)
{
  using Platform::UrlFailure;
  switch (failure)
  {
    case UrlFailure::BadAddress:
      return "The crash report names a crash server address that cannot be used.";
    case UrlFailure::Unreachable:
      return "The crash server could not be reached.";
    case UrlFailure::Insecure:
      return "No secure connection to the crash server could be made.";
    case UrlFailure::ConnectionLost:
      return "The connection to the crash server broke off before the upload was complete.";
    case UrlFailure::Stalled:
      static_assert(Platform::UrlRequest::kMinProgressBytes == 1024, "the sentence names the amount");
      return String("The crash server stopped responding: less than 1 KB moved in %1.").Arg(Duration(timeoutSeconds));
    case UrlFailure::TimeLimit:
      return String("The upload was stopped because it took longer than %1.").Arg(Duration(timeLimitSeconds));
    case UrlFailure::RedirectToHttp:
      return "The crash server sent the upload on to an unencrypted address, so the report was not sent.";
    case UrlFailure::RedirectDropsBody:
      return "The crash server sent the upload on to another page without taking the report, so the report did "
             "not arrive.";
    case UrlFailure::RedirectRefused:
      return "The crash server sent the upload on to an address it cannot go to, or too many times.";
    case UrlFailure::Other:
      break;
  }
  if (message.empty())
    return String();
  // The library's words may quote what the server sent.
  return String("The connection to the crash server failed: %1.")
    .Arg(ReplaceInvalidUtf8(String(message.c_str(), uint32_t(message.size()))));
}

} // namespace Crash
