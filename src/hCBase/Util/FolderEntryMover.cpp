#include "Util/FolderEntryMover.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Util {
namespace {

std::atomic<unsigned> g_uMoveCounter{0};

// A few names at most: each one is taken only by an item made under it since the last look.
const int kRounds = 8;

bool CannotRenameWithoutReplacing(int error)
{
  return error == EINVAL || error == ENOSYS;
}

} // namespace

std::string FolderEntryMover::UnforeseenLetters()
{
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Without the source (early in the boot) the letters are fixed; the counter still tells names apart.
  unsigned char random[8] = {};
  (void)::getrandom(random, sizeof(random), GRND_NONBLOCK);
  std::string letters;
  for (const unsigned char byte : random)
    letters += kLetters[byte % (sizeof(kLetters) - 1)];
  return letters;
}

int FolderEntryMover::MoveUnlessTaken(int folder, const std::string& from, const std::string& to, bool unforeseen)
{
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (!CannotRenameWithoutReplacing(errno))
    return errno;
  // A name others may know (the report's own, or one beside it) is reached by a link: it is made whole
  // or not at all, and never over an item that is there.
  if (!unforeseen)
  {
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0)
      return ::unlinkat(folder, from.c_str(), 0) == 0 ? 0 : errno;
    if (errno == EEXIST)
      return EEXIST;
  }
  // Found free, the name is taken by a plain rename. Only an item made under it between the look and
  // the rename would be replaced: a private name ends in letters no one can foresee, so no one makes
  // one there but by chance; a name others know comes here only where the file system makes no links.
  struct stat there;
  if (::fstatat(folder, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
    return EEXIST;
  if (errno != ENOENT)
    return errno;
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

std::string FolderEntryMover::CutToFit(int folder, const std::string& name, size_t added)
{
  const long longest = ::fpathconf(folder, _PC_NAME_MAX);
  const size_t room = longest > 0 ? static_cast<size_t>(longest) : NAME_MAX;
  const size_t most = std::min(name.size(), room > added ? room - added : 0);
  // Where a character starts, at most three bytes back: a name of bytes that start none (not UTF-8) is cut
  // where the room ends, so that it keeps a stem, and the name beside it is never a hidden one.
  size_t cut = most;
  while (cut > 0 && cut + 3 > most && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
    --cut;
  if (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
    cut = most;
  return name.substr(0, cut);
}

int FolderEntryMover::MoveAside(int folder, const std::string& name, std::string& aside,
                                const std::function<bool(const std::string&)>& naming)
{
  // In a folder others may write to (a shared /tmp), names planted ahead under the process's number
  // would otherwise stop the move.
  int error = EEXIST;
  for (int round = 0; round < kRounds && error == EEXIST; ++round)
  {
    aside = ".removing-" + std::to_string(::getpid()) + "-" + std::to_string(++g_uMoveCounter) + "-" +
            UnforeseenLetters();
    if (!naming(aside))
      return ECANCELED;
    error = MoveUnlessTaken(folder, name, aside, true);
  }
  return error;
}

int FolderEntryMover::PutBack(int folder, const std::string& aside, const std::string& name, std::string& landed,
                              const std::function<bool(const std::string&)>& naming)
{
  landed = aside;
  if (!naming(name))
    return ECANCELED;
  int error = MoveUnlessTaken(folder, aside, name, false);
  if (error == 0)
    landed = name;
  // Another item took the name meanwhile: it stays, and what was aside goes where it can be seen and
  // offered again, never under the private name, which nothing ever offers.
  const std::string kept = ".kept-";
  std::string stem = name;
  for (int round = 0; round < kRounds && error == EEXIST; ++round)
  {
    const std::string letters = UnforeseenLetters();
    const std::string beside = stem + kept + letters;
    if (!naming(beside))
      return ECANCELED;
    error = MoveUnlessTaken(folder, aside, beside, false);
    if (error == 0)
      landed = beside;
    // A name near the longest the folder takes has no room for the mark: it is cut, where a character
    // starts, so that what went aside still lands where it is seen, not under its private name.
    if (error == ENAMETOOLONG && stem == name)
    {
      stem = CutToFit(folder, name, kept.size() + letters.size());
      error = EEXIST;
    }
  }
  return error;
}

} // namespace Util
