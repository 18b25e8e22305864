#pragma once

#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <vector>

namespace Util {

// A loadable library from which functions are looked up by name: a plain shared object, or a bundle
// (a folder "Name.ext/" whose code is the shared object "Name.so" inside it). Nothing is loaded
// until Load. Used by one owner on one thread.
class Library : private noncopyable
{
public:
  enum Architecture
  {
    I386 = 0,
    X86_64 = 1,
    PPC = 3,
    PPC64 = 4
  };

  explicit Library(const String& path);
  // A plain library; spares callers the choice between the String and FilePath forms.
  explicit Library(const char* path);
  // The path's stored text, as given: a backslash in it is a letter of a name.
  explicit Library(const FilePath& path);
  explicit Library(const FolderPath& bundlePath);
  ~Library();

  bool IsLoaded() const;
  bool Load();
  // Null when not loaded or when the library has no such symbol.
  void* GetFunction(const String& name) const;
  // Does nothing while the library is kept loaded.
  void Unload();

  // Bundles on this platform carry no information dictionary: always null.
  String GetInfoValue(const String& key) const;

  // The processor architectures a Mach-O executable (plain or universal) holds; empty for anything
  // else, for a file that cannot be read, and for a bundle that is not loaded.
  std::vector<Architecture> GetArchitectures() const;

private:
  String BundleExecutable() const;
  void* LoadJudged(const String& path);
  static std::vector<Architecture> ReadArchitectures(const String& path);

  String m_path;
  bool m_bBundle;
  void* m_pBundle;
  void* m_pHandle;
  bool m_bKeepLoaded;
  // The descriptor the loaded object came through, held while it is loaded.
  int m_iDescriptor = -1;
};

} // namespace Util
