#include "CrashReporter/UploadDelegate.h"

#include "CrashReporter/CrashReportUploader.h"
#include "CrashReporter/UploadAnswerSink.h"
#include "CrashReporter/UploadFailureText.h"

#include <string>

UploadDelegate::UploadDelegate(Crash::UploadAnswerSink* uploader)
  : m_pUploader(uploader)
{
}

namespace {

bool IsSuccess(int status)
{
  return status >= 200 && status <= 299;
}

} // namespace

void UploadDelegate::OnResponse(int status, bool byProxy, bool afterRequest)
{
  m_iStatus = status;
  m_bProxyAnswered = byProxy;
  // The one place that decides whether the crash server took the report: a success given once the report
  // had arrived whole (where no count of it could be read, nothing shows otherwise, and the status decides).
  // From then on it is taken whatever ends the answer from outside, and whoever decides what becomes of the
  // report hears so now, not once the rest of the answer came or was given up on. A success shown to come
  // before (a front end that answers first) says nothing of the report, whatever it holds.
  m_bTaken = IsSuccess(status) && afterRequest;
  if (m_bTaken && m_pUploader != nullptr)
    m_pUploader->OnReportTaken();
}

void UploadDelegate::OnData(const unsigned char* bytes, size_t count)
{
  // The connection hands on no more than the uploader's bound (kMaxAnswerBytes).
  m_data.insert(m_data.end(), bytes, bytes + count);
}

void UploadDelegate::OnRequestEnded(const Platform::LastWord& word)
{
  m_word = word;
  // The sentence and whoever keeps the report's fate take the same word.
  if (m_pUploader != nullptr)
    m_pUploader->OnRequestEnded(word);
}

bool UploadDelegate::MayFollowRedirect()
{
  return m_pUploader == nullptr || m_pUploader->MaySendOnward();
}

void UploadDelegate::OnRedirectTaken()
{
  if (m_pUploader != nullptr)
    m_pUploader->OnRedirectTaken();
}

int UploadDelegate::GetHop() const
{
  return m_pUploader != nullptr ? m_pUploader->GetHop() : 0;
}

void UploadDelegate::OnFinished()
{
  if (m_pUploader == nullptr)
    return;
  // An error page, or an answer before the report arrived, is no answer to the upload, whatever it says.
  if (!m_bTaken)
  {
    m_pUploader->OnUploadFailed(StatusSentence());
    return;
  }
  m_pUploader->OnUploadFinished(std::string(m_data.begin(), m_data.end()));
}

String UploadDelegate::StatusSentence() const
{
  return Crash::DescribeAnswerStatus(m_iStatus, m_bProxyAnswered, GetHop());
}

void UploadDelegate::OnFailed(Platform::UrlFailure failure, const std::string& message)
{
  if (m_pUploader == nullptr)
    return;
  if (m_bTaken)
  {
    // The crash server took the report. An identifier line that came whole is kept, whatever becomes of the
    // rest of its answer (it stalls, trickles, breaks off or is malformed); without one, an answer ended
    // from outside leaves the report taken, without an identifier. One whose own bytes are no HTTP stays a
    // failure.
    const std::string body(m_data.begin(), m_data.end());
    if (Crash::CrashReportUploader::HoldsWholeIdentifier(body))
    {
      m_pUploader->OnUploadFinished(body);
      return;
    }
    const String words = Crash::DescribeAnswerEndedEarly(failure, message, m_pUploader->GetTimeoutSeconds(),
                                                         m_pUploader->GetTimeLimitSeconds(), GetHop());
    if (!words.IsNull())
    {
      m_pUploader->OnUploadTakenWithoutIdentifier(words);
      return;
    }
  }
  // A head that ended is the answer, told by its status, whatever became of its body.
  else if (failure == Platform::UrlFailure::AnswerBrokenOff)
  {
    m_pUploader->OnUploadFailed(StatusSentence());
    return;
  }
  m_pUploader->OnUploadFailed(Crash::DescribeUploadFailure(failure, message, m_pUploader->GetTimeoutSeconds(),
                                                             m_pUploader->GetTimeLimitSeconds(), m_word, GetHop()));
}
