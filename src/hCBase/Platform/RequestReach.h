#pragma once

namespace Platform {

// How far a request, its body included, is known to have gone toward the server: the one answer of a
// request's count (RequestCount), from which every word on it is chosen: whether an answer answers it,
// which sentence a failure gets, and whether an end says the server may have it.
enum class RequestReach
{
  // It cannot be at the server whole: libcurl never handed it whole to the connection, or bytes of it were
  // unsent when the connection ended for good (a count read in the kernel's CLOSE: the other end's reset,
  // or the kernel's own abort), which nothing leaves after.
  Short,
  // The server's TLS refused it, whatever had gone out: it refused the connection before it ended its
  // handshake, or ended it with a fatal alert before its system had acknowledged the whole request. No
  // server's HTTP read it whole.
  Refused,
  // Handed whole to the connection, but the latest look found bytes of it unsent, and no count after it
  // was final. As a round's last word: the upload stopped with the request not gone out whole, and what lay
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

} // namespace Platform
