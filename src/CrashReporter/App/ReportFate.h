#pragma once

#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace UI {

class ReportFile;

// What becomes of the run's report, settled once by whoever comes first: the end of the run after the
// window, a lost display, a request to end, the window's thread that stopped coming back. Each of them
// holds it, and the report file with it, through a shared pointer: a thread given up on (a removal on
// a file system that hangs) keeps both alive until it returns, whatever the main thread has ended.
// Whoever settles holds the fate's lock; the one who comes second finds it settled.
class ReportFate : public std::enable_shared_from_this<ReportFate>, private noncopyable
{
public:
  explicit ReportFate(std::shared_ptr<ReportFile> file);
  ~ReportFate();

  // The window's Send, told by the window's thread: under way from its start until its answer came or
  // it failed; taken, once the crash server took the report (before the Send ends). Once the loop no
  // longer turns, no answer can come: a Send still under way then never ends.
  void NoteSendStarted();
  void NoteTaken();
  void NoteSendEnded();

  // The end of the run after the window: removes the report unless another end took it already.
  // Answers the line to print, empty when the report went as it should (or the other end said it);
  // kept is set when it stays.
  String SettleAfterWindow(bool& kept);
  // The report turned out unreadable or no report: answers the line that says what became of it.
  String SettleRefused();

  // Ends from outside that say their line first (a lost display, a stuck window's thread): one line
  // naming why, and, once the crash server took the report, its removal, waited for at most the
  // patience. Only calls on the descriptors the report file holds, nothing of the toolkit, whose display
  // may be gone.
  void SayEndFromOutside(const std::string& why, std::chrono::milliseconds patience);

  // What a request to end did with the report: the end of the line that names the signal, and the
  // removal's own line when it has one (the report could not be removed, or the name holds another file).
  struct Settled
  {
    std::string tail;
    String said;
  };
  // A request to end: waits for a Send under way to end (the window's loop turns meanwhile, so its
  // answer arrives as usual), then removes the report when the crash server took it. The whole is waited
  // for at most the patience, a file system that hangs or the fate's lock held by the main thread's own
  // removal included.
  Settled SettleAskedToEnd(std::chrono::seconds patience);

  // What the end of the run did with the report, for the line that says the end did not finish.
  const char* DescribeFateSoFar() const { return m_pFateSoFar.load(); }

private:
  // True once no Send is under way, waiting at most until deadline.
  bool WaitForSend(std::chrono::steady_clock::time_point deadline);
  bool IsSendUnderWay();
  // SettleAskedToEnd's work, on a thread of its own.
  Settled SettleAskedToEndAside(std::chrono::seconds patience, std::chrono::steady_clock::time_point deadline);
  // What the request's line says when its work did not finish in time.
  Settled DescribeUnsettled(std::chrono::seconds patience);

  const std::shared_ptr<ReportFile> m_pFile;
  // Held by whoever settles what becomes of the report.
  std::mutex m_fateLock;
  // Set once the end of the run (or the refusal) dealt with the report.
  std::atomic<bool> m_bDealtWith{false};
  // Taken by the one who removes the report.
  std::atomic<bool> m_bRemovalTaken{false};
  std::atomic<bool> m_bTaken{false};
  std::atomic<const char*> m_pFateSoFar{""};

  std::mutex m_sendLock;
  std::condition_variable m_sendEnded;
  bool m_bSendUnderWay = false;
};

} // namespace UI
