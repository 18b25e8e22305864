#pragma once

#include "CrashReporter/SendObserver.h"
#include "Util/String.h"

#include <memory>
#include <string>
#include <utility>

namespace Crash {

// Where an upload's delegate hands the outcome of its exchange: the answer's body when the crash server took
// the report (or why none came whole after it did), the sentence that says why otherwise. It also gives the
// bounds the exchange ran with, for that sentence, tells the Send's observer, when there is one, whether the
// report was taken, and writes the Send's word (SendWord), which it hands the observer as the Send begins.
class UploadAnswerSink
{
public:
  virtual ~UploadAnswerSink() = default;
  // The answer's bytes as they came, zero bytes included.
  virtual void OnUploadFinished(const std::string& body) = 0;
  virtual void OnUploadFailed(const String& message) = 0;
  // The crash server took the report (a success, given once the report had arrived whole), and its answer
  // ended from outside (broke off, stalled) before an identifier came: words say so.
  virtual void OnUploadTakenWithoutIdentifier(const String& words) = 0;
  virtual int GetTimeoutSeconds() const = 0;
  virtual int GetTimeLimitSeconds() const = 0;

  void SetObserver(std::shared_ptr<SendObserver> observer) { m_pObserver = std::move(observer); }
  // Asks the observer, when there is one, whether the Send may begin, handing it the Send's word.
  bool BeginSend() { return !m_pObserver || m_pObserver->BeginSend(m_pWord); }
  // Asks the observer, when there is one, whether a redirect may send the request out again.
  bool MaySendOnward() { return !m_pObserver || m_pObserver->MaySendOnward(); }
  // Told once, as soon as the answer shows that the crash server took the report (the head of a success,
  // given once the report had arrived whole), before the rest of the answer, which may never come whole.
  void OnReportTaken()
  {
    m_bToldTaken = true;
    NoteSendEnded(true);
  }
  // A redirect was taken: the words are of the address it names from now on.
  void OnRedirectTaken() { m_pWord->NoteRedirected(); }
  // Which server the words are of, as the Send's word holds it (SendWord::Seen::m_iHop).
  int GetHop() const { return m_pWord->Get().m_iHop; }
  // The exchange's last word, as it ends or is stopped.
  void OnRequestEnded(const Platform::LastWord& word) { m_pWord->NoteLastWord(word); }

protected:
  const std::shared_ptr<SendObserver>& GetObserver() const { return m_pObserver; }
  void NoteSendEnded(bool taken)
  {
    if (m_pObserver)
      m_pObserver->NoteSendEnded(taken);
  }
  // The exchange was stopped or cancelled before its end was told: taken as far as its answer showed.
  void NoteSendStopped() { NoteSendEnded(m_bToldTaken); }

private:
  std::shared_ptr<SendObserver> m_pObserver;
  const std::shared_ptr<SendWord> m_pWord = std::make_shared<SendWord>();
  // On the exchange's thread, which tells every word.
  bool m_bToldTaken = false;
};

} // namespace Crash
