#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace hc::test {

// Holds a read of a file, by any process, until the test has done what it does meanwhile: the moment
// between a removal's moving the report aside and its judging it, where another program's write lands.
// Made through fanotify's permission events, which take root. The system asks for them only on
// descriptors opened while the file was watched, so the file is watched before the report is opened,
// and the reads before Arm (the report's own reading) pass at once, answered by a thread of the gate.
// Where fanotify cannot be had (not root, a kernel without it), Problem says why and the test skips.
class ReadGate
{
public:
  explicit ReadGate(const std::string& path);
  ~ReadGate();
  ReadGate(const ReadGate&) = delete;
  ReadGate& operator=(const ReadGate&) = delete;

  const std::string& Problem() const { return m_sProblem; }

  // From now on, the next read is held, once passing reads went by.
  void Arm(unsigned passing = 0);

  // Waits for the held read (a minute at most, lest a removal that never reads hold the test), runs
  // meanwhile while it is held, then lets it and every later read go. False when no read came.
  bool Hold(const std::function<void()>& meanwhile);

private:
  void Serve();

  int m_iGroup;
  int m_iStop;
  std::string m_sProblem;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bArmed = false;
  unsigned m_uPassing = 0;
  bool m_bHeld = false;
  bool m_bReleased = false;
  std::thread m_server;
};

} // namespace hc::test
