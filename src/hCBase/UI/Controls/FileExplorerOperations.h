#pragma once

#include "Util/String.h"

#include <string>

namespace UI {

// The disk side of the file explorer's commands, without a window. It holds the folder the explorer
// shows, the only place its commands may change, and acts on exactly the item a path text names, byte
// for byte as the folder listed it. Only "/" separates: a backslash, a "%", a trailing blank are
// ordinary characters of a name here, and names differing only in case are different items. The
// canonical text of Util's paths reads a backslash as a separator, so a listed "a\b.xml" would become
// the path of another file, "a/b.xml"; nothing here goes through that form.
class FileExplorerOperations
{
public:
  enum class Outcome
  {
    Done,
    // Something is at the target and replacing was not agreed: nothing changed.
    TargetTaken,
    // The system refused (the item is gone, a folder into itself, no permission): nothing changed.
    Failed
  };

  // The shown folder's text, as the explorer keeps it.
  explicit FileExplorerOperations(const String& rootFolder);

  // The text of the folder holding the item, ending in "/"; empty when the text holds no "/".
  static String GetParentText(const String& path);
  // The item's own name: the text after the last "/" (trailing ones ignored).
  static String GetName(const String& path);
  // The folder's text ending in "/", to join names to. A folder path's text cannot serve: it counts a
  // trailing backslash as the separator, so "d\" would join "New Folder" as a sibling, "d\New Folder".
  static String GetFolderText(const String& folder);
  // The name up to its last ".", and the text from that "." on (empty when the name has no ".").
  static String GetExtensionWithDot(const String& name);
  // A typed name that stays one item of the folder it is typed in and that every path of the system
  // reads as one name: no "/", no "\" (which the canonical paths would split at), not "." or "..".
  static bool IsUsableName(const String& name);

  // Whether anything (a link itself included) is at the path.
  static bool Exists(const String& path);
  // Whether a folder (or a link to one) is at the path.
  static bool FolderExists(const String& path);
  // Whether the two texts name one item: the same text, or the same file on the same device.
  static bool IsSameItem(const String& a, const String& b);

  // Whether a command may act on the item: its name is a real name and its folder, links and ".."
  // resolved, lies inside the shown folder. The item itself (a link, say) is not resolved.
  bool MayActOn(const String& path) const;

  // Renames or moves the item to the target path. With replace an item at the target is replaced in one
  // step; without it an item there (also one that appeared since it was checked) stops the move.
  static Outcome Move(const String& from, const String& to, bool replace);
  // Makes the folder at the path, its parent not included; false when anything is there already.
  static bool CreateFolder(const String& path);
  // Moves the item (a link itself) to the user's Trash; false when it could not go there and stayed.
  // The item is the one MayActOn judges, its folder resolved by the system, never by folding the text.
  static bool MoveToTrash(const String& path);

private:
  // The item's path with its folder resolved (links and ".." as the system follows them) and its own
  // name as listed; empty when the name is not a real name or the folder cannot be resolved.
  static std::string GetJudgedItem(const String& path, std::string* realParent);

  String m_rootFolder;
};

} // namespace UI
