/*
 * Guards one Send's progress with a mutex, so a reader on another thread gets hop and word
 * together.
 */
#include "CrashReporter/SendWord.h"

namespace Crash {

SendWord::Seen SendWord::Get() const
{
  std::lock_guard<std::mutex> guard(m_lock);
  return m_seen;
}

void SendWord::NoteRedirected()
{
  std::lock_guard<std::mutex> guard(m_lock);
  // Once the last word is in, the hop stays at the server it describes.
  if (!m_seen.m_bEnded)
    ++m_seen.m_iHop;
}

void SendWord::NoteLastWord(const Platform::LastWord& word)
{
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_seen.m_bEnded)
    return;
  m_seen.m_bEnded = true;
  m_seen.m_word = word;
}

} // namespace Crash
