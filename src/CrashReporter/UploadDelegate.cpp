#include "CrashReporter/UploadDelegate.h"

#include "CrashReporter/CrashReportUploader.h"
#include "CrashReporter/UploadAnswerSink.h"
#include "CrashReporter/UploadFailureText.h"

#include <algorithm>
#include <string>

UploadDelegate::UploadDelegate(Crash::UploadAnswerSink* uploader)
  : m_pUploader(uploader)
{
}

void UploadDelegate::OnResponse(int status, bool byProxy)
{
  m_iStatus = status;
  m_bProxyAnswered = byProxy;
}

void UploadDelegate::OnData(const unsigned char* bytes, size_t count)
{
  // The connection hands on no more than the uploader's bound (kMaxAnswerBytes).
  const size_t before = m_data.size();
  m_data.insert(m_data.end(), bytes, bytes + count);
  // Whatever becomes of the rest of the answer, the crash server has the report: whoever decides what
  // becomes of it hears so now, not once the rest came or was given up on. Only what came now is looked
  // at (with the marker's length before it), so that an answer that trickles costs no more than one that
  // comes at once.
  if (m_pUploader == nullptr || m_bToldTaken || m_iStatus < 200 || m_iStatus > 299)
    return;
  static const std::string kMarker = "CrashID=";
  if (m_uMarkerEnd == 0)
  {
    const auto from = m_data.begin() + static_cast<long>(before > kMarker.size() ? before - kMarker.size() : 0);
    const auto found = std::search(from, m_data.end(), kMarker.begin(), kMarker.end());
    if (found == m_data.end())
      return;
    m_uMarkerEnd = static_cast<size_t>(found - m_data.begin()) + kMarker.size();
  }
  const auto lineFrom = m_data.begin() + static_cast<long>(std::max(before, m_uMarkerEnd));
  if (std::find(lineFrom, m_data.end(), '\n') == m_data.end())
    return;
  m_bToldTaken = true;
  m_pUploader->OnReportTaken();
}

void UploadDelegate::OnRequestSent(bool whole, bool redirected)
{
  m_bReportSent = whole;
  m_bRedirected = redirected;
  // Gone whole, and then refused before the server read it: the sentence and whoever keeps the report's
  // fate take the same word.
  if (!whole && m_bToldGoneWhole && m_pUploader != nullptr)
    m_pUploader->OnRequestRefused();
}

void UploadDelegate::OnRequestGoneWhole()
{
  m_bToldGoneWhole = true;
  if (m_pUploader != nullptr)
    m_pUploader->OnRequestGoneWhole();
}

void UploadDelegate::OnRedirectFollowed()
{
  m_bToldGoneWhole = false;
  if (m_pUploader != nullptr)
    m_pUploader->OnRequestSentAgain();
}

void UploadDelegate::OnFinished()
{
  if (m_pUploader == nullptr)
    return;
  // An error page is no answer to the upload, whatever it says.
  if (m_iStatus < 200 || m_iStatus > 299)
  {
    m_pUploader->OnUploadFailed(StatusSentence());
    return;
  }
  m_pUploader->OnUploadFinished(std::string(m_data.begin(), m_data.end()));
}

String UploadDelegate::StatusSentence() const
{
  // A proxy that answers for the crash server may refuse the upload itself (its own rules, say): the
  // crash server may never have seen it.
  return String(m_bProxyAnswered ? "The proxy that the environment names for the crash server answered with HTTP "
                                   "status %1, which may be its own or the crash server's."
                                 : "The crash server answered with HTTP status %1.")
    .Arg(m_iStatus);
}

void UploadDelegate::OnFailed(Platform::UrlFailure failure, const std::string& message)
{
  if (m_pUploader == nullptr)
    return;
  // The crash server that gave a success and a whole identifier line has taken the report, whatever
  // becomes of the rest of its answer (it stalls, trickles, breaks off or is malformed): the identifier
  // is kept, and the report is not sent again.
  const std::string body(m_data.begin(), m_data.end());
  if (m_iStatus >= 200 && m_iStatus <= 299 && Crash::CrashReportUploader::HoldsWholeIdentifier(body))
  {
    m_pUploader->OnUploadFinished(body);
    return;
  }
  // A head that ended is the answer: its status is no success, or the crash server took the report and
  // the rest of its answer, the identifier with it, never came.
  if (failure == Platform::UrlFailure::AnswerBrokenOff)
  {
    if (m_iStatus < 200 || m_iStatus > 299)
      m_pUploader->OnUploadFailed(StatusSentence());
    else
      m_pUploader->OnUploadTakenWithoutIdentifier("The crash server's answer broke off before a crash identifier came.");
    return;
  }
  m_pUploader->OnUploadFailed(Crash::DescribeUploadFailure(failure, message, m_pUploader->GetTimeoutSeconds(),
                                                             m_pUploader->GetTimeLimitSeconds(), m_bReportSent,
                                                             m_bRedirected));
}
