#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace hc::test {

// An X server of the test's own (Xvfb, without a window manager), started and held by
// tests/support/private-display.py, as the end-to-end harness holds its displays. The display ends with
// this object, and with the test's process should that die first: the holder's standard input is a pipe
// whose writing end only this process keeps.
class PrivateDisplay
{
public:
  // One screen per entry, each WIDTHxHEIGHTxDEPTH.
  explicit PrivateDisplay(const std::vector<std::string>& screens = {"1280x1024x24"});
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // -1 when there is no display; WhyNone() then says why.
  int Number() const { return m_iNumber; }
  // ":NUMBER", as DISPLAY names it.
  std::string Name() const { return ":" + std::to_string(m_iNumber); }
  const std::string& WhyNone() const { return m_whyNone; }

private:
  void Start(const std::vector<std::string>& screens);

  pid_t m_pid = -1;
  int m_holdFd = -1;
  int m_iNumber = -1;
  std::string m_whyNone;
};

} // namespace hc::test
