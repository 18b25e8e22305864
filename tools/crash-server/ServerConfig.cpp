/*
 * Fills a ServerConfig from the command line in one pass over the arguments. Text values are
 * stored as given, while numbers and the mode name are checked first. An option left out keeps the
 * default from the struct, and one given twice takes its last value. The first error ends the pass
 * with a message and the usage text, and what was read before it stays in the config, so a caller
 * must not rely on the config after false.
 */
#include "ServerConfig.h"

#include <cstdlib>
#include <iostream>

namespace CrashServer {
namespace {

const char* const kUsage =
  "usage: crash-server [--host ADDR] [--port N] [--store DIR] [--versions FILE] [--raw-log DIR]\n"
  "                    [--mode normal|stall|reset|500|redirect|trickle|id-then-stall|head-then-stall|no-id]\n"
  "                    [--redirect-to URL] [--redirect-status N] [--tls] [--certificate-out FILE]\n"
  "                    [--trickle-delay-ms N] [--trickle-bytes N] [--tls-ciphers LIST] [--tls-groups LIST]\n"
  "                    [--answer-delay-ms N]\n"
  "  --certificate-out: with --tls, the server's certificate is written there (PEM) for clients to trust.\n"
  "  --tls-ciphers: with --tls, TLS 1.2 at most with only these cipher suites; --tls-groups: only these\n"
  "                 key-exchange groups.\n"
  "  --port 0 picks a free port; the port is printed as \"listening on PORT\".\n"
  "  trickle: requests are read 4096 bytes per period, replies written --trickle-bytes per period.\n"
  "  --answer-delay-ms: an upload is stored at once and answered that much later.\n";

// Matches the whole name, case included, and writes the mode only on a match.
bool ParseMode(const std::string& text, Mode& mode)
{
  struct Entry { const char* name; Mode mode; };
  static const Entry kModes[] = {
    {"normal", Mode::Normal}, {"stall", Mode::Stall}, {"reset", Mode::Reset},
    {"500", Mode::Error500}, {"redirect", Mode::Redirect}, {"trickle", Mode::Trickle},
    {"id-then-stall", Mode::IdThenStall}, {"head-then-stall", Mode::HeadThenStall}, {"no-id", Mode::NoId}};
  for (const Entry& entry : kModes)
  {
    if (text == entry.name)
    {
      mode = entry.mode;
      return true;
    }
  }
  return false;
}

// The end pointer must reach the terminator, so "80x" fails, and the empty string, which strtol
// would read as 0, is refused separately. A number too large for long is clamped by strtol and
// then fails the callers' far smaller maximum. The value is written even when the result is false.
bool ParseNumber(const std::string& text, long minimum, long maximum, long& value)
{
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && value >= minimum && value <= maximum;
}

} // namespace

bool ParseCommandLine(int argc, char** argv, ServerConfig& config)
{
  for (int i = 1; i < argc; ++i)
  {
    const std::string option = argv[i];
    // Handled before the check for a following value, since this option takes none and may come
    // last.
    if (option == "--tls")
    {
      config.m_bTls = true;
      continue;
    }
    if (i + 1 >= argc)
    {
      std::cerr << "missing value for " << option << "\n" << kUsage;
      return false;
    }
    // Moves past the value too, so the loop does not read it as the next option.
    const std::string value = argv[++i];
    // Number options store this only once the range check has passed. The comma expression then
    // yields true whatever was stored: with "--port 0" the assignment alone would give 0 and count
    // as a failure.
    long number = 0;
    bool ok = true;
    if (option == "--host")
      config.m_host = value;
    else if (option == "--port")
      ok = ParseNumber(value, 0, 65535, number) && (config.m_iPort = int(number), true);
    else if (option == "--store")
      config.m_storeDir = value;
    else if (option == "--versions")
      config.m_versionsFile = value;
    else if (option == "--raw-log")
      config.m_rawLogDir = value;
    else if (option == "--mode")
      ok = ParseMode(value, config.m_mode);
    else if (option == "--certificate-out")
      config.m_certificateOut = value;
    else if (option == "--tls-ciphers")
      config.m_tlsCiphers = value;
    else if (option == "--tls-groups")
      config.m_tlsGroups = value;
    else if (option == "--redirect-to")
      config.m_redirectTo = value;
    else if (option == "--redirect-status")
      ok = ParseNumber(value, 300, 399, number) && (config.m_iRedirectStatus = int(number), true);
    else if (option == "--trickle-delay-ms")
      ok = ParseNumber(value, 0, 60000, number) && (config.m_iTrickleDelayMs = int(number), true);
    else if (option == "--answer-delay-ms")
      ok = ParseNumber(value, 0, 60000, number) && (config.m_iAnswerDelayMs = int(number), true);
    else if (option == "--trickle-bytes")
      ok = ParseNumber(value, 1, 1 << 20, number) && (config.m_uTrickleBytes = std::size_t(number), true);
    else
      ok = false;
    // An unknown option followed by another argument ends here as well; as the last argument it is
    // reported above as missing its value.
    if (!ok)
    {
      std::cerr << "bad option " << option << " " << value << "\n" << kUsage;
      return false;
    }
  }
  return true;
}

} // namespace CrashServer
