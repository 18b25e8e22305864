#include "CrashReporter/CrashReportUploader.h"

#include "CrashReporter/CrashReport.h"
#include "CrashReporter/HTTPMultipartUpload.h"
#include "CrashReporter/ReportText.h"
#include "CrashReporter/UploadFailureText.h"
#include "CrashReporter/UploadTransfer.h"
#include "Platform/UrlConnection.h"
#include "Util/NamedFile.h"
#include "Util/ShownName.h"
#include "Util/Utf.h"

#include <string>
#include <utility>

namespace Crash {
namespace {

// The form fields taken from the report's parameters, in the order they enter the form.
const struct
{
  const char* m_field;
  const char* m_parameter;
} kReportFields[] = {
  {"CrashTime", "BreakpadProcessCrashTime"},
  {"StartupTime", "BreakpadProcStartTime"},
  {"Version", "BreakpadVersion"},
  {"ProductName", "BreakpadProduct"},
};

// Where the crash server's answer names the identifier: it runs from here to the line's end.
const std::string kIdentifierMarker = "CrashID=";

// Text goes out as UTF-8: bytes of another encoding go out as U+FFFD, so a name written in, say,
// Latin-1 still arrives with everything else it holds.
String PlatformText(const String& text)
{
  if (text.IsNull())
    return String("");
  return ReplaceInvalidUtf8(text);
}

// The address is sent as it is or not at all: a repaired address would name another server.
String PlatformURL(const String& url)
{
  if (url.IsNull() || !Util::Utf::IsValidUtf8(url.c_str(), url.Length()))
    return String("");
  return url;
}

} // namespace

CrashReportUploader::CrashReportUploader()
  : Object("CrashReportUploader")
{
}

CrashReportUploader::~CrashReportUploader()
{
  // Nothing is told once the uploader is gone; the transfer ends on its own thread.
  if (m_pTransfer)
    m_pTransfer->Cancel();
}

bool CrashReportUploader::Start()
{
  if (m_pTransfer)
    return false;
  m_startFailure = StartFailure::None;
  if (m_pReport == nullptr)
  {
    m_startFailure = StartFailure::NoReport;
    return false;
  }

  const String address = m_pReport->GetParameter("BreakpadURL");
  m_bNamesNoServer = address.IsEmpty();
  HTTPMultipartUpload upload(PlatformURL(address));
  upload.SetTimeoutSeconds(m_iTimeoutSeconds);
  // In the order they enter the form; a later field of the same name replaces the earlier value.
  HTTPMultipartUpload::Fields fields;
  for (const auto& row : kReportFields)
  {
    const String value = m_pReport->GetParameter(row.m_parameter);
    if (!value.IsNull())
      fields.emplace_back(row.m_field, PlatformText(value));
  }
  for (const auto& parameter : m_pReport->GetServerParameters())
    fields.emplace_back(PlatformText(parameter.first), PlatformText(parameter.second));
  if (!m_comments.IsEmpty())
    fields.emplace_back("Comments", PlatformText(m_comments));
  if (!m_email.IsEmpty())
    fields.emplace_back("Email", PlatformText(m_email));
  upload.SetParameters(fields);

  HTTPMultipartUpload::Bytes minidump;
  m_startFailure = ReadMinidump(minidump);
  if (m_startFailure != StartFailure::None)
    return false;
  upload.AddFileContents(minidump, "upload_file_minidump");

  Platform::UrlRequest request = upload.Request();
  request.m_iTimeLimitSeconds = m_iTimeLimitSeconds;
  request.m_uMaxAnswerBytes = kMaxAnswerBytes;
  // The uploader cancels the transfer as it goes, after which nothing is told: this stays valid for it.
  m_pTransfer = std::make_shared<UploadTransfer>(
    m_iTimeoutSeconds, m_iTimeLimitSeconds, GetObserver(),
    [this](int code, const String& crashID, const String& message) { Finish(code, crashID, message); });
  // The transfer asks the observer last, once it can be stopped: a Send held before (reading its minidump
  // on a file system that hangs, setting the request up) has sent nothing, and an end that comes meanwhile
  // knows it and keeps it from starting.
  if (!m_pTransfer->Start(std::move(request)))
  {
    m_startFailure =
      m_pTransfer->IsRefusedAsTheRunEnds() ? StartFailure::RunEnding : StartFailure::ConnectionNotStarted;
    m_pTransfer.reset();
    return false;
  }
  return true;
}

CrashReportUploader::StartFailure CrashReportUploader::ReadMinidump(std::vector<unsigned char>& bytes)
{
  // The folder's text and the name joined by one "/", as the system reads them: a backslash in the
  // identifier or at the folder's end is a letter of a name, not a separator.
  const String folder = m_pReport->GetParameter("MinidumpDir");
  const String name = m_pReport->GetParameter("MinidumpID") + ".dmp";
  const String text = folder.IsEmpty() ? name : folder.EndsWith("/") ? folder + name : folder + "/" + name;
  m_minidumpPath = Util::FilePath(text);
  m_uMinidumpSize = 0;
  // Only a file smaller than the server's limit is opened for reading; a larger one is known by its
  // size alone.
  Util::NamedFile file = Util::NamedFile::OpenToRead(text, kMaxMinidumpBytes - 1);
  switch (file.GetState())
  {
  case Util::NamedFile::State::Open:
    break;
  case Util::NamedFile::State::TooLarge:
    m_uMinidumpSize = file.GetSize();
    return StartFailure::MinidumpTooLarge;
  case Util::NamedFile::State::Missing:
    return StartFailure::MinidumpMissing;
  case Util::NamedFile::State::NotAFile:
    return StartFailure::MinidumpNotAFile;
  case Util::NamedFile::State::Closed:
  case Util::NamedFile::State::Refused:
    return StartFailure::MinidumpUnreadable;
  }
  // A report that names itself as its minidump would be sent as one, and then removed with the report
  // when the window closes, though a dump that was not sent is said to stay.
  if (m_pReport->IsReadFrom(file.GetInfo()))
    return StartFailure::MinidumpIsTheReport;
  m_uMinidumpSize = file.GetSize();
  if (m_uMinidumpSize == 0)
    return StartFailure::MinidumpEmpty;
  bytes.resize(size_t(m_uMinidumpSize));
  if (!file.Read(bytes.data(), bytes.size()))
    return StartFailure::MinidumpUnreadable;
  return StartFailure::None;
}

String CrashReportUploader::CrashIDFrom(const std::string& body)
{
  // Looked for in the bytes, not in a text that ends at a zero byte: a zero byte before the identifier
  // would hide it, and one within it would cut it short.
  const size_t marker = body.find(kIdentifierMarker);
  if (marker == std::string::npos)
    return String();
  const size_t start = marker + kIdentifierMarker.size();
  const size_t lineEnd = body.find('\n', start);
  // A last line without its end is a line all the same, unless the answer was cut at its bound, where
  // the line's end, and maybe the identifier's, lay past the cut.
  const bool cut = body.size() >= kMaxAnswerBytes;
  // The identifier is shown and copied as any outside text: a terminal or another program would act
  // on its control characters (the carriage return of a CR LF line end and a zero byte among them),
  // and the bidirectional ones would show it in another order than it is pasted.
  if (lineEnd != std::string::npos)
    return String(Util::ShownText(body.substr(start, lineEnd - start)).c_str());
  if (!cut)
    return String(Util::ShownText(body.substr(start)).c_str());
  return String();
}

void CrashReportUploader::OnUploadFinished(const std::string& body)
{
  const String crashID = CrashIDFrom(body);
  NoteSendEnded(true);
  Finish(0, crashID, String());
}

bool CrashReportUploader::HoldsWholeIdentifier(const std::string& body)
{
  const size_t marker = body.find(kIdentifierMarker);
  return marker != std::string::npos && body.find('\n', marker + kIdentifierMarker.size()) != std::string::npos;
}

void CrashReportUploader::OnUploadTakenWithoutIdentifier(const String& words)
{
  NoteSendEnded(true);
  Finish(0, String(), words);
}

void CrashReportUploader::OnUploadFailed(const String& message)
{
  NoteSendEnded(false);
  Finish(1, String(), message);
}

void CrashReportUploader::Finish(int code, const String& crashID, const String& message)
{
  m_pTransfer.reset();
  m_crashID = crashID;
  m_finished.Emit(code, code != 0 && m_bNamesNoServer ? DescribeNoServerAddress() : message);
}

} // namespace Crash
