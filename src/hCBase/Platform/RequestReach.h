#pragma once

namespace Platform {

// How far a request, its body included, is known to have gone toward the server. While a round runs it is
// what the request's count (RequestCount) shows, which never answers Refused; as the round ends, its final
// reach (FinalReachOf) adds what the server's TLS said. Every word on the request is chosen from it: whether
// an answer answers it, which sentence a failure gets, and whether an end says the server may have it.
enum class RequestReach
{
  // It cannot be at the server whole: libcurl never handed it whole to the connection, or bytes of it were
  // unsent when the connection ended for good (a count read in the kernel's CLOSE: the other end's reset,
  // or the kernel's own abort), which nothing leaves after.
  Short,
  // The server's TLS refused it, whatever had gone out: it refused the connection's handshake for certain,
  // or ended the connection with any other fatal alert before its system had acknowledged the whole request
  // (ServerAlert). No server's HTTP read it whole.
  Refused,
  // Handed whole to the connection, but the latest look found bytes of it unsent, and no count after it
  // was final. As a round's final reach: the upload stopped with the request not gone out whole, and what lay
  // unsent may still have left, as far as the server's window let it, in the moment before this end's reset.
  Unsent,
  // Handed whole to a connection whose count could not be read (no TCP socket, such as a proxy's on a Unix
  // socket, where what is written lies with the other end at once).
  Uncounted,
  // The kernel counted the request's last byte sent: the server may have it.
  Sent,
  // The other end's system acknowledged the request's last byte, on the round's connection.
  Arrived
};

// The request went out whole: its last byte was sent, or a connection that counts nothing took it whole.
inline bool IsSentWhole(RequestReach reach)
{
  return reach == RequestReach::Sent || reach == RequestReach::Arrived || reach == RequestReach::Uncounted;
}

// An answer that comes now answers the whole request: nothing shows it short of the other end.
inline bool IsAnswerable(RequestReach reach)
{
  return reach == RequestReach::Arrived || reach == RequestReach::Uncounted;
}

// The server may have the whole request, now or in the moment before this end's reset.
inline bool MayHaveArrived(RequestReach reach)
{
  return reach != RequestReach::Short && reach != RequestReach::Refused;
}

// What the server's alert, if one ended the round's connection, shows of the request (TransferTls::JudgeAlert):
// nothing (no alert, or one at warning level, which no server that keeps TLS's rules sends to end a
// connection); a fatal alert, after which the server's TLS reads nothing; or one that refused the
// connection's handshake for certain. An https proxy's alert is none of these: it is the proxy's.
enum class ServerAlert
{
  None,
  Alert,
  RefusedHandshake
};

// A round's final reach: how far its count shows the request got, but for what the server's alert shows.
// A refused handshake reached no server's HTTP, whatever had left this machine. After any other fatal alert
// the server's TLS reads nothing more, and the alert's own segment acknowledged all its system had received:
// a request its system had not acknowledged whole by then did not arrive (the count, read once the alert
// had come, can only have grown since, never the other way). Where no count could be read, the alert shows
// nothing either way.
inline RequestReach FinalReachOf(RequestReach counted, ServerAlert alert)
{
  switch (alert)
  {
  case ServerAlert::None:
    return counted;
  case ServerAlert::RefusedHandshake:
    return RequestReach::Refused;
  case ServerAlert::Alert:
    break;
  }
  return IsAnswerable(counted) ? counted : RequestReach::Refused;
}

// What a transfer's owner hears as it ends, or as it is stopped: the final reach of its latest round, whether
// any byte of that round's answer had come, whether its request went to a proxy that answers for the server,
// and whether the round ended with that proxy's own 407. Which address
// the words are of is the owner's to count: one more for each redirect it was told was taken
// (UrlConnectionDelegate::OnRedirectTaken).
struct LastWord
{
  RequestReach m_reach = RequestReach::Short;
  bool m_bAnswerBegun = false;
  // The proxy that answers the round's request for the server (an http address) answered it for itself,
  // asking for credentials (HTTP status 407): it passes nothing on, so no server has the request, however far
  // it got to the proxy.
  bool m_bKeptByProxy = false;
  // The round's request went to a proxy that answers it for the server (an http address through an http or
  // https proxy): its reach is the proxy's, and a silence is the proxy's.
  bool m_bByProxy = false;
};

// The server may have the whole request, now or in the moment before this end's reset: what an end says of a
// report it keeps.
inline bool MayHaveArrived(const LastWord& word)
{
  return !word.m_bKeptByProxy && MayHaveArrived(word.m_reach);
}

} // namespace Platform
