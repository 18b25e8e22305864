#pragma once

#include "CrashReporter/UploadAnswerSink.h"
#include "Util/FilePath.h"
#include "Util/Object.h"
#include "Util/Signal.h"
#include "Util/String.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CrashReport;

namespace Crash {

class UploadTransfer;

// Sends one crash report to the crash server named in the report ("BreakpadURL"): a multipart
// POST of the report's values, the user's description and address, and the minidump. The transfer
// runs on a thread of its own (UploadTransfer), whose Send observer (SetObserver, before Start) hears
// the outcome there first; the finished signal comes exactly once, on the main thread:
//   (0, null)           the server took the report: it answered with a 2xx status once the report had
//                       arrived whole; m_crashID holds the identifier from the reply as it can be shown
//                       (null when the reply carried none); an answer that fails after its whole
//                       identifier line came counts as such an answer
//   (0, words)          the server took the report, and its answer ended from outside (broke off,
//                       stalled) before an identifier came; words say that no identifier came
//   (1, message)        the transfer failed, the server answered with another status, or answered before
//                       the report had arrived whole
// Destroying the uploader while it runs cancels the transfer, and no signal follows.
class CrashReportUploader : public Object, public UploadAnswerSink
{
public:
  // Minidumps of this size or more are not sent: the crash server takes no larger ones.
  static constexpr unsigned long long kMaxMinidumpBytes = 2000000;
  static constexpr int kDefaultTimeoutSeconds = 10;
  // No upload lasts longer, however steadily it moves: the largest minidump still fits over a line of
  // 8 KB a second.
  static constexpr int kDefaultTimeLimitSeconds = 300;
  // The answer is read up to this many bytes (the identifier is in its first line); the transfer ends
  // there.
  static constexpr size_t kMaxAnswerBytes = 64 * 1024;

  CrashReportUploader();
  virtual ~CrashReportUploader();

  void SetComments(const String& comments) { m_comments = comments; }
  void SetEmail(const String& email) { m_email = email; }
  void SetReport(CrashReport* report) { m_pReport = report; }
  // How long connecting may take, and a transfer that moves less than a kilobyte.
  void SetTimeoutSeconds(int seconds) { m_iTimeoutSeconds = seconds; }
  int GetTimeoutSeconds() const override { return m_iTimeoutSeconds; }
  // How long the whole upload may take.
  void SetTimeLimitSeconds(int seconds) { m_iTimeLimitSeconds = seconds; }
  int GetTimeLimitSeconds() const override { return m_iTimeLimitSeconds; }

  // Why Start sent nothing, so that the user can be told.
  enum class StartFailure
  {
    None,
    NoReport,
    MinidumpMissing,
    MinidumpNotAFile,  // a folder, FIFO, device or socket: never read
    MinidumpIsTheReport, // the report's own file, under its name or another: it goes with the report
    MinidumpEmpty,
    MinidumpTooLarge,  // kMaxMinidumpBytes or more
    MinidumpUnreadable,
    ConnectionNotStarted,
    RunEnding // the observer refused to begin the Send: the run is ending, and nothing may be sent any more
  };

  // Builds the request and starts it. False, with nothing sent and no signal to come, when there is
  // no report or its minidump is missing, not a file, unreadable, empty, or kMaxMinidumpBytes or
  // larger; GetStartFailure then says which.
  bool Start();

  StartFailure GetStartFailure() const { return m_startFailure; }
  // The minidump Start looked for, and its size in bytes when it was a file.
  const Util::FilePath& GetMinidumpPath() const { return m_minidumpPath; }
  unsigned long long GetMinidumpSize() const { return m_uMinidumpSize; }

  // The outcome of an exchange, handed over directly (the transfer hands it over on the main thread):
  // the answer's bytes as they came, zero bytes included, or why it failed. Tells the observer, sets
  // m_crashID and emits the finished signal.
  void OnUploadFinished(const std::string& body) override;
  void OnUploadFailed(const String& message) override;
  void OnUploadTakenWithoutIdentifier(const String& words) override;

  // The identifier in an answer's body as it can be shown: from its "CrashID=" line, looked for in the
  // bytes (a zero byte neither hides it nor cuts it short), through Util::ShownText; null when there is
  // none, or when the line may go on past the kMaxAnswerBytes kept.
  static String CrashIDFrom(const std::string& body);
  // Whether an answer's bytes hold the identifier's line whole, up to its line feed: then the crash server
  // has taken the report, even when the rest of its answer never comes.
  static bool HoldsWholeIdentifier(const std::string& body);

  Signal<int, const String&> m_finished;
  String m_crashID;

private:
  StartFailure ReadMinidump(std::vector<unsigned char>& bytes);
  void Finish(int code, const String& crashID, const String& message);

  String m_comments;
  String m_email;
  CrashReport* m_pReport = nullptr;
  int m_iTimeoutSeconds = kDefaultTimeoutSeconds;
  int m_iTimeLimitSeconds = kDefaultTimeLimitSeconds;
  StartFailure m_startFailure = StartFailure::None;
  // The report names no crash server address: the transfer's failure is told as that.
  bool m_bNamesNoServer = false;
  Util::FilePath m_minidumpPath;
  unsigned long long m_uMinidumpSize = 0;
  std::shared_ptr<UploadTransfer> m_pTransfer;
};

} // namespace Crash
