#pragma once

#include <cstddef>
#include <string>

namespace CrashServer {

// How the server misbehaves, for the fault tests and the demo.
enum class Mode
{
  Normal,   // answers every request properly
  Stall,    // reads the request and never answers
  Reset,    // reads the request head, then resets the connection
  Error500, // reads the request and answers 500 (with a body that would otherwise look valid)
  Redirect, // answers every request outside "/redirected" with a redirect
  Trickle,  // reads requests and writes replies slowly, in small pieces
  IdThenStall, // stores an upload, answers 200 with a longer length, sends the whole "CrashID=" line, then
               // nothing more
  HeadThenStall, // stores an upload, sends the head of a 200 with a length, then nothing of its body
  NoId         // stores an upload and answers 200 "OK" without a "CrashID=" line
};

struct ServerConfig
{
  std::string m_host = "127.0.0.1";
  int m_iPort = 0;
  std::string m_storeDir;
  std::string m_versionsFile;
  std::string m_rawLogDir;
  Mode m_mode = Mode::Normal;
  std::string m_redirectTo;
  int m_iRedirectStatus = 307;
  bool m_bTls = false;
  // In HTTPS mode, where to write the certificate (PEM), for a client that is to trust it.
  std::string m_certificateOut;
  // In HTTPS mode, when set: TLS 1.2 at most with only these cipher suites, or only these key-exchange
  // groups (OpenSSL's list syntax), for the key-exchange tests.
  std::string m_tlsCiphers;
  std::string m_tlsGroups;
  int m_iTrickleDelayMs = 10;
  std::size_t m_uTrickleBytes = 4096;
  // How long an upload waits, stored, before it is answered.
  int m_iAnswerDelayMs = 0;
};

// Parses the command line; on an error writes the usage to stderr and returns false.
bool ParseCommandLine(int argc, char** argv, ServerConfig& config);

} // namespace CrashServer
