#pragma once

#include <string>

namespace hc::test {

class FaultPlan;

// A Unix socket at a path on which the fault plan takes its commands: one a line, each answered with one
// line ("ok", or "error: " and why) once it has taken effect. One client at a time; a line longer than
// 256 bytes is refused.
class ControlChannel
{
public:
  ControlChannel(const std::string& path, FaultPlan& plan);
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  // Empty once it listens; else why it cannot.
  const std::string& Problem() const { return m_sProblem; }

  // Serves clients on a thread of its own, until the process ends.
  void Start();

private:
  void Serve();
  void Talk(int client);

  FaultPlan& m_plan;
  int m_iListener = -1;
  std::string m_sProblem;
};

} // namespace hc::test
