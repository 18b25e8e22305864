#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace Util {

// Moves of one entry within a folder held open by a descriptor, so that the folder judged is the folder
// changed. None of them takes the place of another item: where the file system cannot rename without
// replacing (EINVAL from renameat2: a user-space file system without it, network file systems), a
// link, which never replaces, or a rename to a name just found free stands in. Each answers 0 or the
// system's reason.
class FolderEntryMover
{
public:
  // Moves name to a private name in the same folder (".removing-", the process's number, a count and
  // eight letters no one can foresee), set in aside. Each private name tried is given to naming right
  // before the move to it; when naming answers false, nothing is moved (ECANCELED).
  static int MoveAside(int folder, const std::string& name, std::string& aside,
                       const std::function<bool(const std::string&)>& naming);
  // Moves aside back to name or, when another item has taken name meanwhile, to a visible name beside
  // it that nothing else has (name, ".kept-" and eight letters); landed is set to the one it went to.
  // Each name tried is given to naming right before the move to it; when naming answers false, nothing
  // more is moved (ECANCELED) and landed stays aside.
  static int PutBack(int folder, const std::string& aside, const std::string& name, std::string& landed,
                     const std::function<bool(const std::string&)>& naming);
  // Eight letters from the system's random source, as mkstemp's names are made.
  static std::string UnforeseenLetters();

private:
  // name cut so that added bytes more still make a name the folder takes.
  static std::string CutToFit(int folder, const std::string& name, size_t added);
  static int MoveUnlessTaken(int folder, const std::string& from, const std::string& to, bool unforeseen);
};

} // namespace Util
