#pragma once

#include "Platform/UrlConnection.h"
#include "Util/String.h"

#include <vector>

namespace Crash {
class UploadAnswerSink;
}

// Receives the events of the upload's connection on the thread that runs its loop and forwards the
// outcome to its sink: the reply body when the crash server took the report, a failure otherwise. An
// answer whose head ended is told by its status, whatever became of its body.
class UploadDelegate : public Platform::UrlConnectionDelegate
{
public:
  explicit UploadDelegate(Crash::UploadAnswerSink* uploader);

  void OnResponse(int status, bool byProxy, bool afterRequest) override;
  void OnData(const unsigned char* bytes, size_t count) override;
  void OnFinished() override;
  void OnRequestEnded(const Platform::LastWord& word) override;
  bool MayFollowRedirect() override;
  void OnRedirectTaken() override;
  void OnFailed(Platform::UrlFailure failure, const std::string& message) override;

private:
  // The sentence for an answer whose head ended and that did not take the report: its status is no
  // success, or it came before the report had arrived whole.
  String StatusSentence() const;
  // Which server the words are of: the Send's word holds it.
  int GetHop() const;

  Crash::UploadAnswerSink* m_pUploader;
  std::vector<unsigned char> m_data;
  // The exchange's last word: how far the request got; with the server it went to, it chooses the sentence.
  Platform::LastWord m_word;
  // The crash server took the report: decided in one place, as the answer's head ended (OnResponse).
  bool m_bTaken = false;
  int m_iStatus = 0;
  bool m_bProxyAnswered = false;
};
