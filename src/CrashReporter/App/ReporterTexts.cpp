#include "CrashReporter/App/ReporterTexts.h"

#include "CrashReporter/CrashReport.h"
#include "Platform/TextBoundaries.h"
#include "Util/Path.h"
#include "Util/ShownName.h"

#include <algorithm>
#include <string>
#include <vector>

namespace UI {
namespace {

const char* const kEllipsis = "\xE2\x80\xA6";

// 2000000 as "2,000,000": byte counts are read, not parsed.
String GroupDigits(unsigned long long value)
{
  std::string digits = std::to_string(value);
  for (size_t at = digits.size(); at > 3; at -= 3)
    digits.insert(at - 3, ",");
  return String(digits.c_str());
}

// The explanation's sentence around the names as they are to be shown.
String ExplanationOf(const String& product, const String& host)
{
  String text;
  if (!host.IsEmpty())
    text = String("The plugin %1 running in %2 has detected an error.").Args({ product, host });
  else
    text = String("%1 has detected an error.").Arg(product);
  return text + String("  This could be caused by %1 or other software currently in use.  Please submit this "
                       "report to help Halcyra understand your environment and improve our products.  This is "
                       "extremely important to us.")
                  .Arg(product);
}

// A shown name that can be cut after any of its characters.
class CutName
{
public:
  explicit CutName(const String& name)
    : m_name(name)
    , m_text(name.IsNull() ? "" : name.c_str())
    , m_starts(Platform::CharacterStarts(m_text))
  {
  }

  size_t Characters() const { return m_starts.size(); }

  // The first characters of the name, without the blanks before the cut, ended with "…"; the whole
  // name when it has no more characters.
  String Keeping(size_t characters) const
  {
    if (characters >= m_starts.size())
      return m_name;
    std::string kept = m_text.substr(0, m_starts[characters]);
    while (!kept.empty() && kept.back() == ' ')
      kept.pop_back();
    return String((kept + kEllipsis).c_str());
  }

private:
  String m_name;
  std::string m_text;
  std::vector<size_t> m_starts;
};

String HostProgramName(CrashReport* report)
{
  return report ? Util::ShownText(report->GetHostProgramDisplayName()) : String();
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
  return ExplanationOf(GetReportProductName(report), HostProgramName(report));
}

String BuildExplanationText(CrashReport* report, const std::function<bool(const String&)>& fits)
{
  const String product = GetReportProductName(report);
  const String host = HostProgramName(report);
  const String whole = ExplanationOf(product, host);
  if (fits(whole))
    return whole;
  const CutName productCut(product);
  const CutName hostCut(host);
  auto cutTo = [&](size_t characters) {
    return ExplanationOf(productCut.Keeping(characters), hostCut.Keeping(characters));
  };
  // With every character kept the text does not fit, so the longer name loses at least its last one.
  // Fewer characters kept make the text shorter, so the most that fit are found by halving. When not
  // even an ellipsis for each name fits, that is still the closest to the sentence the box can come.
  size_t low = 0;
  size_t high = std::max(productCut.Characters(), hostCut.Characters());
  while (high - low > 1)
  {
    const size_t middle = low + (high - low) / 2;
    if (fits(cutTo(middle)))
      low = middle;
    else
      high = middle;
  }
  return cutTo(low);
}

String BuildResultsText(const String& crashID, const String& message, bool dumpKept, bool posted)
{
  if (!posted && !message.IsEmpty())
  {
    const char* const next = dumpKept ? "The crash dump file is in your crash reports folder.  You can send it to "
                                        "Halcyra support yourself."
                                      : "No crash dump was sent.  You can tell Halcyra support what happened "
                                        "instead.";
    return String("There was an error posting the crash report.  %1\n\n").Arg(message) + next;
  }
  // A success whose answer named no identifier says no more than the success, and why none came when it
  // is known: there is nothing to quote.
  if (crashID.IsEmpty())
    return message.IsEmpty() ? String("The crash report was posted successfully.")
                             : String("The crash report was posted successfully.  %1").Arg(message);
  return String("The crash report was posted successfully.\n\nThe server ID for this crash is %1.").Arg(crashID);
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
    case Failure::RunEnding:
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
