#pragma once

#include "Util/String.h"

namespace TestAutomation {

// Opens a library file that only root or the current user could have put there, so that loading it
// runs no one else's code: the file is regular, owned by root or the user and writable by no one else,
// and so is every folder above it, on the given path and on the path it resolves to (a root-owned
// sticky folder such as /tmp may stand above the library's own folder). The open descriptor is what
// gets loaded, so the file cannot be swapped between the test and the load.
class TrustedLibraryFile
{
public:
  explicit TrustedLibraryFile(const String& path);
  ~TrustedLibraryFile();

  TrustedLibraryFile(const TrustedLibraryFile&) = delete;
  TrustedLibraryFile& operator=(const TrustedLibraryFile&) = delete;

  // No file at the path: nothing to load and nothing to say.
  bool IsAbsent() const { return m_bAbsent; }
  bool IsTrusted() const { return m_fd >= 0; }
  // Why the file was refused.
  const String& GetError() const { return m_sError; }
  // The path through which the dynamic linker loads the open descriptor.
  String GetLoadPath() const;

private:
  bool CheckFolders(const String& path, bool resolved);

  int m_fd = -1;
  bool m_bAbsent = false;
  String m_sError;
};

} // namespace TestAutomation
