#include "Platform/RoundFailureRules.h"

#include <algorithm>
#include <iterator>

namespace Platform {
namespace {

// What a rule for libcurl's code may ask of the round that ended.
enum class When
{
  Always,
  Connected,        // a connection stood (see HasConnected)
  HeadCut,          // a connection stood, and no answer's head had come whole
  HeadEnded,        // a connection stood, and the final answer's head had come whole
  ThroughProxy,     // the round went to a proxy
  ProxyAnswering,   // a proxy that answers for an http server was reached, and no answer's head came whole
  ProxyAnsweringConnected, // the same, and a connection stood
  ChunkWords,       // libcurl's words tell of a chunk of the body's coding
  OwnTlsFailure     // on a secure connection that stood, this end's TLS ended it
};

bool Holds(When when, const RoundFacts& round)
{
  switch (when)
  {
    case When::Always:
      return true;
    case When::Connected:
      return round.m_bConnected;
    case When::HeadCut:
      return round.m_bConnected && !round.m_bHeadJudged;
    case When::HeadEnded:
      return round.m_bConnected && round.m_bHeadJudged;
    case When::ThroughProxy:
      return round.m_bThroughProxy;
    case When::ProxyAnswering:
      return round.m_bProxyAnswering;
    case When::ProxyAnsweringConnected:
      return round.m_bProxyAnswering && round.m_bConnected;
    case When::ChunkWords:
      return round.m_message.find("chunk") != std::string::npos;
    case When::OwnTlsFailure:
      return round.m_bConnected && round.m_bOwnTlsFailure;
  }
  return false;
}

using Then = RoundVerdict::Then;

// What libcurl's code for a round's end is, once the proxy's part and the TLS layer have had their say:
// the first rule for the code whose condition holds. A code without one is a TLS failure or another.
struct CodeRule
{
  CURLcode m_code;
  When m_when;
  Then m_then;
  UrlFailure m_failure;
};

const CodeRule kCodeRules[] = {
  // An http round through an http proxy is the proxy's own request, which it answers for the server, with
  // a status of its own (502, 504) when the server behind it fails. Until an answer's head has come whole,
  // a connection it closes or breaks, or an answer that is no HTTP, is the proxy's doing.
  {CURLE_WEIRD_SERVER_REPLY, When::ProxyAnswering, Then::RefuseByProxy, UrlFailure::ProxyFailed},
  {CURLE_GOT_NOTHING, When::ProxyAnswering, Then::RefuseByProxy, UrlFailure::ProxyFailed},
  {CURLE_RECV_ERROR, When::ProxyAnswering, Then::RefuseByProxy, UrlFailure::ProxyFailed},
  {CURLE_SEND_ERROR, When::ProxyAnswering, Then::RefuseByProxy, UrlFailure::ProxyFailed},
  {CURLE_UNSUPPORTED_PROTOCOL, When::ProxyAnsweringConnected, Then::RefuseByProxy, UrlFailure::ProxyFailed},
  {CURLE_URL_MALFORMAT, When::Always, Then::Refuse, UrlFailure::BadAddress},
  // Before a connection, the address named another protocol; after it, the answer was no HTTP (no status
  // line, or a status of other than three digits).
  {CURLE_UNSUPPORTED_PROTOCOL, When::Connected, Then::Refuse, UrlFailure::NotHttp},
  {CURLE_UNSUPPORTED_PROTOCOL, When::Always, Then::Refuse, UrlFailure::BadAddress},
  {CURLE_WEIRD_SERVER_REPLY, When::Always, Then::Refuse, UrlFailure::NotHttp},
  // libcurl refuses a header line longer than its own bound this way.
  {CURLE_OUT_OF_MEMORY, When::HeadCut, Then::Refuse, UrlFailure::AnswerTooLarge},
  {CURLE_OUT_OF_MEMORY, When::Always, Then::Refuse, UrlFailure::Other},
  // The idle rule and the time limit are this object's own; libcurl's time-outs are the connection's and
  // the time limit's backstop. A connection counts as made once it is ready for the request: taken by
  // the server (or the proxy) and, for https, secured.
  {CURLE_OPERATION_TIMEDOUT, When::Connected, Then::Refuse, UrlFailure::TimeLimit},
  {CURLE_OPERATION_TIMEDOUT, When::Always, Then::RefuseUnconnected, UrlFailure::Unreachable},
  {CURLE_COULDNT_RESOLVE_PROXY, When::Always, Then::RefuseByProxy, UrlFailure::ProxyUnreachable},
  {CURLE_COULDNT_RESOLVE_HOST, When::Always, Then::Refuse, UrlFailure::Unreachable},
  // Through a proxy, the connection libcurl makes is the proxy's.
  {CURLE_COULDNT_CONNECT, When::ThroughProxy, Then::RefuseByProxy, UrlFailure::ProxyUnreachable},
  {CURLE_COULDNT_CONNECT, When::Always, Then::Refuse, UrlFailure::Unreachable},
  {CURLE_PROXY, When::Always, Then::RefuseByProxy, UrlFailure::ProxyFailed},
  // libcurl undoes the chunked coding as the body arrives and tells a frame it cannot read only in its
  // words: such an answer is malformed, however whole the connection that carried it.
  {CURLE_RECV_ERROR, When::ChunkWords, Then::Refuse, UrlFailure::NotHttp},
  {CURLE_BAD_CONTENT_ENCODING, When::ChunkWords, Then::Refuse, UrlFailure::NotHttp},
  // A record the TLS library could not read (damaged, or no TLS at all) on a secure connection once made:
  // the TLS layer failed, not the connection under it, and said so with its alert.
  {CURLE_RECV_ERROR, When::OwnTlsFailure, Then::Refuse, UrlFailure::SecureConnectionFailed},
  // A head that ended is the answer, told by its status, whoever gave it (a proxy's own too): only its body
  // broke off.
  {CURLE_RECV_ERROR, When::HeadEnded, Then::Refuse, UrlFailure::AnswerBrokenOff},
  {CURLE_PARTIAL_FILE, When::HeadEnded, Then::Refuse, UrlFailure::AnswerBrokenOff},
  {CURLE_RECV_ERROR, When::Always, Then::Refuse, UrlFailure::ConnectionLost},
  {CURLE_BAD_CONTENT_ENCODING, When::Always, Then::Refuse, UrlFailure::Other},
  {CURLE_GOT_NOTHING, When::Always, Then::Refuse, UrlFailure::ConnectionLost},
  {CURLE_SEND_ERROR, When::Always, Then::Refuse, UrlFailure::ConnectionLost},
  {CURLE_PARTIAL_FILE, When::Always, Then::Refuse, UrlFailure::ConnectionLost},
};

} // namespace

bool JudgeRound(CURLcode result, const RoundFacts& round, RoundVerdict& verdict)
{
  const CodeRule* rule =
    std::find_if(std::begin(kCodeRules), std::end(kCodeRules),
                 [result, &round](const CodeRule& each) { return each.m_code == result && Holds(each.m_when, round); });
  if (rule == std::end(kCodeRules))
    return false;
  verdict = RoundVerdict{rule->m_then, rule->m_failure};
  return true;
}

} // namespace Platform
