#pragma once

namespace Platform {

// The connections that requests with a body go out on, as an end that gives up on them stops them. A
// socket closed with bytes still in it goes on sending them, and so does one the process leaves open as
// it ends: a request given up as not gone out whole would reach the server all the same, seconds later.
// Stopped here, a connection is reset at once, and what it had not sent never leaves.
//
// Each transfer (the owner) has one request going out at a time: a redirect's round replaces the one
// before, whose server answered it.
class OutgoingRequests
{
public:
  // The transfer's own thread: a round of its request sets out, its body of bodyBytes going out on
  // socket, or on a connection still to be made (-1).
  static void Track(const void* owner, int socket, unsigned long long bodyBytes);
  // The transfer's own thread: how much of the round's body libcurl has written into the socket so far.
  static void NoteWritten(const void* owner, unsigned long long written);
  // The transfer's own thread, before a socket closes: from then on nothing here touches it, so that a
  // descriptor that goes to another file is never stopped. A request that the server had not
  // acknowledged whole is reset as the socket closes, rather than left to go on sending.
  static void Remove(int socket);
  // The transfer's end.
  static void Untrack(const void* owner);

  // Any thread: stops every request still going out, one whose body the server has not acknowledged
  // whole. True when requests were known and each may have reached its server whole: its body was
  // written whole and its last byte had left this machine. Bytes already on their way (in flight, or in
  // a queue of the network) cannot be called back, and may still arrive; bytes the socket had not sent
  // never leave. Asked again, it answers as it did.
  static bool StopUnsent();
};

} // namespace Platform
