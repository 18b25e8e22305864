#pragma once

#include <cstddef>

namespace Platform {

// What one exchange with a server may cost, enforced inside the transfer as its bytes arrive, so that
// no answer is held or decoded whole before it is judged.
struct TransferBounds
{
  // Fewer bytes than this moved, in either direction (the answer's head included), within the idle
  // window end a transfer: a server that trickles or bursts keeps no one waiting.
  static constexpr long kMinProgressBytes = 1024;

  // Name lookup and connection together.
  int m_iConnectMs = 10000;
  // Less than kMinProgressBytes in any stretch of this length, once connected, fails the transfer.
  int m_iIdleMs = 10000;
  // No exchange lasts longer, redirects included, however steadily it moves.
  int m_iTimeLimitMs = 300000;
  // The heads of all the answers to one request (interim answers such as "100 Continue" included).
  size_t m_uMaxHeadBytes = 64 * 1024;
  // The answer's body is kept up to this many bytes.
  size_t m_uMaxBodyBytes = 64 * 1024;
  // Past m_uMaxBodyBytes the transfer ends: true, and what was kept is the answer; false, and the
  // answer is refused as too large.
  bool m_bLongerBodyIsCut = true;
};

} // namespace Platform
