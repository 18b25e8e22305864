#pragma once

#include "Platform/RequestReach.h"

#include <cstdint>
#include <vector>

namespace Platform {

// What the kernel counted of a request's way out of this machine, for one transfer's rounds, told as one
// answer (GetReach).
//
// The count is the kernel's own (TCP_INFO, read whole in one call): the data bytes the socket has sent at
// least once, those it holds unsent, and those the other end's system acknowledged. When libcurl has handed
// the request's last byte to the socket, the bytes sent and unsent add up to where the request ends in the
// socket's stream; the request has left this machine whole once the bytes sent reach that point. This end's
// later writes (a TLS alert, its close) come after that point, so they cannot make a request look sent that
// was not. What was sent may have reached the server's system without an acknowledgement coming back (one it
// delays, then overtaken by its own reset): for whether the server may have the request, sent, not
// acknowledged, is what counts. For whether an answer answers it, only what its system acknowledged counts:
// every segment the server sends acknowledges what its system received by then, and this end's system takes
// the acknowledgement in before the data it carries, so an answer given after the server read the whole
// request always finds it acknowledged whole.
//
// The other end is whoever ends the TCP connection: through a proxy (one that answers an http request for
// the server, a CONNECT tunnel, a SOCKS proxy), the proxy's system. Its acknowledgement says what the proxy
// took, never what it passed on: no client sees past a system that ends TCP.
//
// A look that finds bytes unsent is no last word while the connection stands: the last look comes as
// libcurl closes the socket, before the close resets it, and what the socket held then may still leave as
// far as the other end's window lets it. Only a count read in the kernel's CLOSE (the other end's reset, or
// the kernel's own abort) is final: nothing the socket held leaves after it. Where no count could be read (a
// connection that is no TCP socket, such as a proxy's on a Unix socket; a kernel whose record lacks the
// counts), what libcurl handed over is all that is known.
//
// The sockets are libcurl's, each told as it is made and, mostly, as it closes; one libcurl closed without
// telling may have its number taken by another file, which its cookie (SO_COOKIE) tells apart. The round's
// connection is the latest socket made for it that was connected at some time (the other end acknowledged
// its SYN), or the connection of the round before when it made none; once that one is gone while another
// connected socket of the round stands (two addresses connected at once, and libcurl kept the other; a new
// connection for the round), the other is. Its counts start from nothing, but a request that one connection
// of the round sent whole stays sent. Only the transfer's own thread calls in.
class RequestCount
{
public:
  void NoteMade(int socket);
  // As libcurl closes the socket, after the caller's last look at it: it is forgotten.
  void Forget(int socket);

  // A new round: what was counted for the round before is forgotten; the sockets stay (a round may go
  // over the connection of the one before).
  void StartRound();
  // Looks at the round's connection, moving on to another should it have gone. handedOver: libcurl has
  // handed the request's last byte to the socket. laterWrites: this end's TLS has written into the
  // connection since the request ended (or may have): where the request ends in the stream is then taken as
  // no more than sure, and bytes found unsent no longer show the request short.
  void Look(bool handedOver, bool laterWrites);

  // How far the request got, as the latest look found it (Short until libcurl handed it over; Arrived
  // only of the round's connection as it stands).
  RequestReach GetReach() const;
  // What the socket held unsent at the latest look (for the idle rule: bytes written are not moved yet).
  uint64_t GetUnsent() const { return m_uUnsent; }
  // The round's connection, once it was made and while it is libcurl's; -1 without one.
  int GetConnection() const;

private:
  struct Made
  {
    int iSocket;
    uint64_t uCookie;
    unsigned int uRound;
  };
  bool IsStill(const Made& made) const;
  // The round's connection as chosen, while it stands; null otherwise.
  const Made* FindConnection() const;
  // The round's connection, chosen once it was made, and chosen anew, its counts started again, should it
  // go while another stands; null while there is none.
  const Made* FollowConnection();
  // The latest socket of the round that is connected, or the round before's connection when the round made
  // none.
  const Made* Choose() const;
  // What was counted on the round's connection: a new one starts from nothing.
  void ForgetConnectionCounts();

  std::vector<Made> m_made;
  // The cookie of the round's connection; 0 until it is seen made. A round that makes no socket goes over
  // the connection of the round before.
  uint64_t m_uConnection = 0;
  uint64_t m_uPrevious = 0;
  unsigned int m_uRound = 0;
  // A connection of the round counted the request's last byte sent.
  bool m_bSentOnce = false;

  // The round's connection: libcurl has handed the request over, and a count was read since.
  bool m_bHandedOver = false;
  bool m_bEndKnown = false;
  // Where the request ends in the socket's stream, and whether this end's later writes may lie before it.
  uint64_t m_uEnd = 0;
  bool m_bEndMayHoldLater = false;
  uint64_t m_uSent = 0;
  uint64_t m_uUnsent = 0;
  // Data bytes the other end acknowledged.
  uint64_t m_uAcked = 0;
  // The latest look found the connection in the kernel's CLOSE: nothing it held leaves any more.
  bool m_bFinal = false;
};

} // namespace Platform
