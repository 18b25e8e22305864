#pragma once

#include "Platform/RequestReach.h"

#include <mutex>

namespace Crash {

// How far a Send's request got, and to which server: the one record of it. The Send's exchange writes it,
// on its own thread: each redirect it follows, as the request goes out again, and its last word, once, as
// the exchange ends or is stopped (the connection's, Platform::LastWord). The last word is written before the
// exchange's end is told (SendObserver::NoteSendEnded; a report taken is told earlier, as soon as its
// answer's head shows it), and before a stop is answered (UploadTransfer::StopEverySend): whoever hears
// either reads it whole. Whoever keeps the report's fate reads it, on any thread, whenever it asks, and keeps
// no copy.
class SendWord
{
public:
  struct Seen
  {
    // The exchange told its last word: it ended, or was stopped. Until then the word holds only where the
    // request went (m_iHop), and says nothing of how far it got.
    bool m_bEnded = false;
    // Which server the request went to last: 0 the crash server; n the address the nth redirect sent it on
    // to.
    int m_iHop = 0;
    Platform::LastWord m_word;
  };
  Seen Get() const;

  // A redirect is followed: the request goes out again, to the address it names.
  void NoteRedirected();
  // The exchange's last word; the first one told holds.
  void NoteLastWord(const Platform::LastWord& word);

private:
  mutable std::mutex m_lock;
  Seen m_seen;
};

} // namespace Crash
