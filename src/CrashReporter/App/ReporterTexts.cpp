#include "CrashReporter/App/ReporterTexts.h"

#include "CrashReporter/CrashReport.h"
#include "Util/Path.h"
#include "Util/ShownName.h"

#include <string>

namespace UI {
namespace {

// 2000000 as "2,000,000": byte counts are read, not parsed.
String GroupDigits(unsigned long long value)
{
  std::string digits = std::to_string(value);
  for (size_t at = digits.size(); at > 3; at -= 3)
    digits.insert(at - 3, ",");
  return String(digits.c_str());
}

} // namespace

String GetReportProductName(CrashReport* report)
{
  if (report == nullptr)
    return "unknown";
  // A name of nothing but control characters shows as nothing, so it is no name either.
  const String name = Util::ShownText(report->GetProductDisplayName());
  if (name.IsEmpty())
    return "unknown";
  return name;
}

String BuildExplanationText(CrashReport* report)
{
  const String product = GetReportProductName(report);
  String text;
  const String host = report ? Util::ShownText(report->GetHostProgramDisplayName()) : String();
  if (!host.IsEmpty())
    text = String("The plugin %1 running in %2 has detected an error.").Args({ product, host });
  else
    text = String("%1 has detected an error.").Arg(product);
  return text + String("  This could be caused by %1 or other software currently in use.  Please submit this "
                       "report to help Halcyra understand your environment and improve our products.  This is "
                       "extremely important to us.")
                  .Arg(product);
}

String BuildResultsText(const String& crashID, const String& message, bool dumpKept)
{
  if (!message.IsEmpty())
  {
    const char* const next = dumpKept ? "The crash dump file is in your crash reports folder.  You can send it to "
                                        "Halcyra support yourself."
                                      : "No crash dump was sent.  You can tell Halcyra support what happened "
                                        "instead.";
    return String("There was an error posting the crash report.  %1\n\n").Arg(message) + next;
  }
  return String("The crash report was posted successfully.\n\nThe server ID for this crash is %1.")
    .Arg(crashID.IsNull() ? String("") : crashID);
}

String GetUploadResultMessage(int result, const String& message)
{
  if (result == 0 || !message.IsEmpty())
    return message;
  if (result == 1)
    return "A network error occurred while sending the report.";
  if (result == 2)
    return "An unknown error occurred while sending the report.";
  return message;
}

String GetStartFailureMessage(const Crash::CrashReportUploader& uploader)
{
  using Failure = Crash::CrashReportUploader::StartFailure;
  const String name = Util::ShownText(Util::Path::GetListedName(uploader.GetMinidumpPath().GetStoredString()));
  switch (uploader.GetStartFailure())
  {
    case Failure::MinidumpMissing:
      return String("The crash dump file \"%1\" was not found.").Arg(name);
    case Failure::MinidumpNotAFile:
      return String("The crash dump \"%1\" is not a file.").Arg(name);
    case Failure::MinidumpIsTheReport:
      return String("The crash dump file \"%1\" is the crash report itself, not a crash dump.").Arg(name);
    case Failure::MinidumpEmpty:
      return String("The crash dump file \"%1\" is empty.").Arg(name);
    case Failure::MinidumpTooLarge:
      return String("The crash dump file is too large to send: it holds %1 bytes, and the crash server takes "
                    "only files smaller than %2 bytes.")
        .Args({ GroupDigits(uploader.GetMinidumpSize()),
                GroupDigits(Crash::CrashReportUploader::kMaxMinidumpBytes) });
    case Failure::MinidumpUnreadable:
      return String("The crash dump file \"%1\" could not be read.").Arg(name);
    case Failure::NoReport:
    case Failure::ConnectionNotStarted:
    case Failure::None:
      break;
  }
  return "The upload could not be started.";
}

bool IsDumpKept(Crash::CrashReportUploader::StartFailure failure)
{
  using Failure = Crash::CrashReportUploader::StartFailure;
  return failure != Failure::MinidumpMissing && failure != Failure::MinidumpNotAFile &&
         failure != Failure::MinidumpIsTheReport && failure != Failure::MinidumpEmpty;
}

String FindServerParameter(const CrashReport* report, const String& key)
{
  if (report == nullptr)
    return String();
  const CrashReport::ParameterMap& parameters = report->GetServerParameters();
  const auto found = parameters.find(key);
  return found == parameters.end() ? String() : found->second;
}

} // namespace UI
