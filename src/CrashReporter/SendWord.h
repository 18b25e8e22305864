#pragma once

#include "Platform/RequestReach.h"

#include <mutex>

namespace Crash {

// How far a Send's request got, and which server the words are of: the one record of it. The Send's exchange
// writes it, on its own thread: each redirect it takes, whose address the words are of from then on, whether
// or not a request went there, and its last word, once, as the exchange ends or is stopped (the
// connection's, Platform::LastWord). The last word is written before the exchange's end is told
// (SendObserver::NoteSendEnded; a report taken is told earlier, as soon as its answer's head shows it), and
// before a stop is answered (UploadTransfer::StopEverySend): whoever hears either reads it whole. Whoever
// keeps the report's fate reads it, on any thread, whenever it asks, and keeps no copy.
class SendWord
{
public:
  struct Seen
  {
    // The exchange told its last word: it ended, or was stopped. Until then the word holds only which
    // server the words are of (m_iHop), and says nothing of how far the request got.
    bool m_bEnded = false;
    // Which server the words are of: 0 the crash server; n the address the nth redirect taken sent the upload
    // on to, which its round's request may not have reached.
    int m_iHop = 0;
    Platform::LastWord m_word;
  };
  Seen Get() const;

  // A redirect was taken: the words are of the address it names from now on.
  void NoteRedirected();
  // The exchange's last word; the first one told holds.
  void NoteLastWord(const Platform::LastWord& word);

private:
  mutable std::mutex m_lock;
  Seen m_seen;
};

} // namespace Crash
