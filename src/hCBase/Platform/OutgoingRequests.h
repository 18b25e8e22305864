#pragma once

namespace Platform {

// The connections that requests with a body go out on, as an end that gives up on them stops them. A
// socket closed with bytes still in it goes on sending them, and so does one the process leaves open as
// it ends: a request given up as not gone out whole would reach the server all the same, seconds later.
// Stopped here, a connection is reset at once, and what it held never leaves.
class OutgoingRequests
{
public:
  // The transfer's own thread: the socket its request's body goes out on, and the body's size.
  static void Add(int socket, unsigned long long bodyBytes);
  // The transfer's own thread: how much of the body libcurl has written into the socket so far.
  static void NoteWritten(int socket, unsigned long long written);
  // The transfer's own thread, before the socket closes: from then on nothing here touches it, so that a
  // descriptor that goes to another file is never stopped. A request that had not gone out whole is reset
  // as the socket closes, rather than left to go on sending.
  static void Remove(int socket);

  // Any thread: stops every request still going out, one whose body was not written whole or that the
  // server has not acknowledged whole. True when requests were known and each of them had gone out whole.
  static bool StopUnsent();
};

} // namespace Platform
