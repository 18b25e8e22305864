#include "CrashReporter/UploadDelegate.h"

#include "CrashReporter/CrashReportUploader.h"
#include "CrashReporter/UploadFailureText.h"

#include <algorithm>

UploadDelegate::UploadDelegate(Crash::CrashReportUploader* uploader)
  : m_pUploader(uploader)
{
}

void UploadDelegate::OnResponse(int status)
{
  m_iStatus = status;
}

void UploadDelegate::OnData(const unsigned char* bytes, size_t count)
{
  // The identifier is in the first line; the rest of an answer is never read, and a text's length
  // must fit its 32 bits.
  const size_t taken = std::min(count, Crash::CrashReportUploader::kMaxAnswerBytes - m_data.size());
  m_data.insert(m_data.end(), bytes, bytes + taken);
  m_bHasData = true;
}

void UploadDelegate::OnFinished()
{
  if (m_pUploader == nullptr)
    return;
  // An error page is no answer to the upload, whatever it says.
  if (m_iStatus < 200 || m_iStatus > 299)
  {
    m_pUploader->OnUploadFailed(String("The crash server answered with HTTP status %1.").Arg(m_iStatus));
    return;
  }
  const String body =
    m_bHasData ? String(reinterpret_cast<const char*>(m_data.data()), uint32_t(m_data.size())) : String();
  m_pUploader->OnUploadFinished(body);
}

void UploadDelegate::OnFailed(Platform::UrlFailure failure, const std::string& message)
{
  if (m_pUploader != nullptr)
    m_pUploader->OnUploadFailed(Crash::DescribeUploadFailure(failure, message, m_pUploader->GetTimeoutSeconds(),
                                                             m_pUploader->GetTimeLimitSeconds()));
}
