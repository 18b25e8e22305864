#pragma once

#include "CrashReporter/SendWord.h"

#include <memory>

namespace Crash {

// Whoever owns what becomes of the report hears of each Send directly, on whichever thread knows first:
// the window's as the Send starts, the transfer's own as its answer comes, whatever the window's thread
// does meanwhile. Handed down once, by shared pointer: the transfer's thread holds it for as long as it may
// tell it.
class SendObserver
{
public:
  virtual ~SendObserver() = default;
  // Asked by the Send's transfer once it can be stopped (an end that gives up on the Send from now on
  // finds it), right before anything goes out: false (the run is ending) sends nothing, and the transfer
  // never starts. word: the Send's record of how far its request got, and to which server, which its
  // exchange writes: the observer asks it whenever it needs to know.
  virtual bool BeginSend(std::shared_ptr<const SendWord> word) = 0;
  // Asked by the Send's transfer, on its thread, right before a redirect's round would send the request out
  // again, to the address it names: false (the run is ending) keeps it from going out, and the Send ends
  // as a failure, nothing sent there.
  virtual bool MaySendOnward() = 0;
  // The Send ended, or its answer already shows how: taken once the crash server took the report. Told
  // again as the exchange ends, its last word written by then: a success whose body then was no HTTP took
  // nothing after all. A Send stopped or cancelled first keeps the word its answer had given.
  virtual void NoteSendEnded(bool taken) = 0;
};

} // namespace Crash
