#pragma once

#include <functional>
#include <string>

namespace Platform {

// Hands addresses and files to the desktop: the user's default application for a URI, the file
// manager for showing a file. Nothing goes through a shell.
class Launcher
{
public:
  // Opens the URI with the default application for its scheme or document type; true on success.
  // The caller waits at most 2 seconds for the desktop; past that it gets false, and a line on
  // standard error says so.
  static bool OpenURI(const std::string& uri);

  // Shows the file, selected, in the file manager (over D-Bus); where no file manager is there, opens
  // the folder that holds it. The caller waits at most 2 seconds, as for OpenURI.
  static void RevealFile(const std::string& path);

  // Programs the desktop starts for OpenURI get the process's environment without this variable. A
  // program that sets a variable for itself only (before its threads start, as the environment may
  // change only then) keeps it so from the programs it starts.
  static void LeaveOutOfStartedPrograms(const std::string& variable);

  // Tests replace what reaches the desktop. An open hook receives every URI that would be opened; a
  // reveal hook receives the file's URI instead of the file manager and answers whether it showed it.
  // An empty function puts the desktop back.
  using OpenHook = std::function<bool(const std::string& uri)>;
  using RevealHook = std::function<bool(const std::string& fileUri)>;
  static void SetOpenHook(OpenHook hook);
  static void SetRevealHook(RevealHook hook);
};

} // namespace Platform
