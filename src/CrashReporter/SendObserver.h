#pragma once

#include "Platform/RequestReach.h"

namespace Crash {

// Whoever owns what becomes of the report hears of each Send directly, on whichever thread knows first:
// the window's as the Send starts, the transfer's own as its request goes out and its answer comes,
// whatever the window's thread does meanwhile. Handed down once, by shared pointer: the transfer's thread
// holds it for as long as it may tell it.
class SendObserver
{
public:
  virtual ~SendObserver() = default;
  // Asked by the Send's transfer once it can be stopped (an end that gives up on the Send from now on
  // finds it), right before anything goes out: false (the run is ending) sends nothing, and the transfer
  // never starts.
  virtual bool BeginSend() = 0;
  // The request, its body included, has gone out whole: from now on the crash server may have the
  // report, whatever becomes of its answer.
  virtual void NoteRequestGoneWhole() = 0;
  // A redirect sends the request out again, to a server that has none of it yet: the one that answered
  // with the redirect did not take it.
  virtual void NoteRequestSentAgain() = 0;
  // The exchange's last word on how far the request got, right before its end is told (NoteSendEnded):
  // after "gone whole" too, where the server's TLS then refused it (Refused), and where it never went whole
  // but may have reached the server in the moment before this end's reset (Unsent). An observer that keeps
  // nothing of where the request went hears it as nothing.
  virtual void NoteRequestEnded(Platform::RequestReach reach) { (void)reach; }
  // The Send ended, or its answer already shows how: taken once the crash server took the report. Told
  // again as the exchange ends, with its last word: a success whose body then was no HTTP took nothing
  // after all. A Send stopped or cancelled first keeps the word its answer had given.
  virtual void NoteSendEnded(bool taken) = 0;
};

} // namespace Crash
