#pragma once

#include "Platform/UrlFailure.h"

#include <curl/curl.h>

#include <string>

namespace Platform {

// What a round that ended with a libcurl code was, once the proxy's part and the TLS layer have had
// their say: a table of rules, the first for the code whose condition holds.
struct RoundFacts
{
  bool m_bConnected;      // a connection stood (taken by the other end, and for https secured)
  bool m_bHeadJudged;     // an answer's head came whole
  bool m_bThroughProxy;   // the round went to a proxy
  bool m_bProxyAnswering; // a proxy that answers for an http server was reached, and no answer's head came whole
  bool m_bOwnTlsFailure;  // on a secure connection, this end's TLS ended it (a record it could not read)
  const std::string& m_message; // libcurl's words
};

struct RoundVerdict
{
  enum class Then
  {
    Refuse,
    RefuseByProxy,
    RefuseUnconnected // who was reached and who was not, when the time ran out before a connection stood
  };
  Then m_then;
  UrlFailure m_failure;
};

// False when no rule holds: a TLS failure (TlsRule::IsTlsFailure), or another.
bool JudgeRound(CURLcode result, const RoundFacts& round, RoundVerdict& verdict);

} // namespace Platform
