#pragma once

#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Util {

class NamedFile;

// Removes a name only while it still holds the file a NamedFile opened, holding exactly the bytes read
// from it, or the regular file that was found there and then refused or found too large (what was looked
// at stays held, so that its inode passes to no other file). A name that is a symbolic link stands for the
// file it leads to: that file is removed by the name the link resolves to now, by the same rules, and then
// the link itself, unless it reaches the file only through a process's open descriptor (/dev/stdin,
// /dev/fd/N): that is no name of the file, and it stays (Failed, EPERM). A file with other names (hard
// links) loses the name given and stays under the others (NamedElsewhere).
//
// The bytes are judged first, read again through the held descriptor (times, permissions and links do
// not count), while the name is left as it is: a judging that a file system that hangs holds, and an end
// of the process meanwhile, touch nothing. Only then is the name moved to a private name in the same
// folder (never over another item), the entry found there compared with the file judged, and removed;
// an item that is not that file goes back under its name, or beside it when another item took the name
// meanwhile (LeftAt). Where the folder has no room for the private name (ENOSPC, EDQUOT), the name is
// looked at once more and unlinked. The folder is held through one descriptor, so the folder judged is
// the folder changed.
class NameRemoval : private noncopyable
{
public:
  enum class Result
  {
    Removed,
    Gone,     // nothing by that name any more
    Replaced, // the name holds another item now: left as it is
    Changed,  // the file is still open and holds other bytes than were read from it: left as it is
    Moved,    // the name no longer leads to the file held, which is still in a folder: it was renamed, its
              // folder moved, the name was another link to it, or a link given as the name leads elsewhere
              // now (NowAt says where it is, when the system tells)
    NamedElsewhere, // the name was removed, but the file has other names (hard links), under which it stays
    Failed    // the system would not remove it, or would not read it again to judge it; GetError tells why
  };

  // The file must outlive the removal.
  explicit NameRemoval(const NamedFile& file);
  ~NameRemoval();

  Result Remove(const String& name);
  // The system's reason (errno) when the last removal Failed.
  int GetError() const { return m_iError; }
  // Where the last removal left an item it moved aside and could not put back under its own name
  // (another item took it meanwhile, or the system refused the move); empty when it went back, or was
  // removed.
  const std::string& LeftAt() const { return m_sLeftAt; }
  // Where the symbolic link given as the name led, the name the removal then acted on; empty when the
  // name was no link.
  const std::string& ReachedAt() const { return m_sReachedAt; }
  // Where the file held is named now, once the last removal answered Moved: the name the system keeps
  // for the open file (through /proc); empty where it cannot tell.
  const std::string& NowAt() const { return m_sNowAt; }

  // Thread-safe, and without a system call, for a thread that gives up waiting for the removal: the path
  // of the private name while the removal may have moved the name there and not yet removed it or put
  // it back; empty before, and once the removal finished, unless it left the file there.
  std::string PathWhileAside() const;
  // Thread-safe, for an end of the process that gives up waiting for the removal: from now on the removal
  // moves no name (a move aside fails, ECANCELED, and leaves the name as it is; what is aside stays
  // there, Failed, ECANCELED); answers where the file may be left then, so that a line said right before
  // the process ends names every place: the private path while it is aside, and with it the name a move
  // back had begun towards (one move the stop cannot take back), or, while the move aside itself has not
  // come back, the private path and the name it moves from; nothing while the name holds it.
  std::vector<std::string> StopAtTheName();

private:
  // reached: text is what a link given as the name resolved to; a link found there now is another item.
  Result RemoveNamed(const std::string& text, bool reached);
  Result RemoveLinked(int folder, const std::string& text, const std::string& last, const struct stat& entry);
  // Removes the link itself once the file it led to went, only while its name still holds it.
  void RemoveLink(int folder, const std::string& last, const struct stat& entry);
  Result JudgeBytes();
  // Whether the file judged is still as it was when its judging began: its size, its modification time
  // and its first piece.
  bool StillAsJudged();
  Result RemoveEntry(int folder, const std::string& last, const struct stat& entry, std::string& landed);
  Result UnlinkUnchanged(int folder, const std::string& last, const struct stat& entry);
  // Says path (relative to the folder) right before the move to it, or nothing (empty); false, and
  // nothing said, once the removal was stopped at the name.
  bool Publish(const std::string& path);
  // The move aside came back done: from now on the file is under the private name alone.
  void Landed();
  // False once the removal was stopped.
  bool GoesOn();
  // Says the name a move back goes to right before it, or that it ended (empty); false, and nothing
  // said, once the removal was stopped.
  bool AnnounceMoveBack(const std::string& name);

  const NamedFile& m_file;
  int m_iError = 0;
  std::string m_sLeftAt;
  std::string m_sReachedAt;
  std::string m_sNowAt;
  // The held file as its judging began, and its first piece of bytes as the judging read them.
  struct stat m_judged = {};
  std::string m_sJudgedStart;
  // The folder of the name being removed as given, up to its last slash, and that name.
  std::string m_sFolderText;
  std::string m_sNameText;
  // Every private path published so far, kept while the removal lives, so that a reader holding one
  // never sees it freed; the one that is current, null while the name is not aside.
  std::vector<std::unique_ptr<const std::string>> m_published;
  std::atomic<const std::string*> m_pAside{nullptr};
  // Orders every move against a stop: whichever comes second sees the other. Under it, the name a move
  // back is going to (in the folder, as given), while it goes.
  std::mutex m_gate;
  bool m_bStopped = false;
  // A move aside has begun and not come back.
  bool m_bMovingAside = false;
  std::string m_sMovingBackTo;
};

} // namespace Util
