#include "CrashReporter/App/ReporterTexts.h"

#include "CrashReporter/CrashReport.h"

namespace UI {

String GetReportProductName(CrashReport* report)
{
  if (report == nullptr)
    return "unknown";
  const String name = report->GetProductDisplayName();
  if (name.IsEmpty())
    return "unknown";
  return name;
}

String BuildExplanationText(CrashReport* report)
{
  const String product = GetReportProductName(report);
  String text;
  const String host = report ? report->GetHostProgramDisplayName() : String();
  if (!host.IsEmpty())
    text = String("The plugin %1 running in %2 has detected an error.").Args({ product, host });
  else
    text = String("%1 has detected an error.").Arg(product);
  return text + String("  This could be caused by %1 or other software currently in use.  Please submit this "
                       "report to help Halcyra understand your environment and improve our products.  This is "
                       "extremely important to us.")
                  .Arg(product);
}

String BuildResultsText(const String& crashID, const String& message)
{
  if (!message.IsEmpty())
    return String("There was an error posting the crash report.  %1\n\nThe crash dump file is in your crash "
                  "reports folder.")
      .Arg(message);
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

String FindServerParameter(const CrashReport* report, const String& key)
{
  if (report == nullptr)
    return String();
  const CrashReport::ParameterMap& parameters = report->GetServerParameters();
  const auto found = parameters.find(key);
  return found == parameters.end() ? String() : found->second;
}

} // namespace UI
