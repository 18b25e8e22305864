#pragma once

#include "LoopbackListener.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>

namespace hc::test {

// What a ScriptedHttpServer answers to every request: the start at once, then the rest in pieces of
// m_uPieceBytes with a pause before each, all of it m_uRounds times.
struct AnswerScript
{
  std::string m_start; // the status line and headers (blank line included), and maybe a body's start
  std::string m_rest;
  size_t m_uPieceBytes = 65536;
  int m_iPauseMs = 0;
  size_t m_uRounds = 1;
  // The end of the script resets the connection instead of closing it.
  bool m_bReset = false;
};

// A script of one answer, sent at once.
inline AnswerScript AnswerOf(std::string start)
{
  AnswerScript script;
  script.m_start = std::move(start);
  return script;
}

// A loopback HTTP server of a test's own, for answers the crash server does not give (an endless body,
// a trickle, bytes of any kind). It reads each request whole (head and Content-Length body), one
// connection at a time, then plays the script until it ends or the client goes, and closes.
class ScriptedHttpServer
{
public:
  explicit ScriptedHttpServer(AnswerScript script);
  // Stops at once, also in the middle of a pause.
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  // "http://127.0.0.1:PORT", without a trailing slash.
  std::string GetBaseURL() const;
  int GetPort() const { return m_listener.GetPort(); }
  int GetRequestCount() const { return m_iRequests.load(); }
  // Bytes of answers written so far.
  size_t GetBytesWritten() const { return m_uWritten.load(); }
  // The latest request whole, head and body (its first 4 MiB).
  std::string GetLastRequest() const;

private:
  void Answer(int connection);
  bool ReadRequest(int connection);
  bool Write(int connection, const std::string& bytes);
  // False when the server is being stopped.
  bool Pause(int milliseconds);

  AnswerScript m_script;
  std::atomic<int> m_iRequests{0};
  std::atomic<size_t> m_uWritten{0};
  mutable std::mutex m_requestMutex;
  std::string m_lastRequest;
  LoopbackListener m_listener;
};

} // namespace hc::test
