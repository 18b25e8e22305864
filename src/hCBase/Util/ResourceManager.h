#pragma once

#include "Util/CheckedValue.h"
#include "Util/FolderPath.h"
#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Util {

// A resource's bytes and their count, as GetResource hands them out.
struct ResourceData
{
  const char* m_pData = nullptr;
  unsigned long long m_uSize = 0;
};

// The process-wide store of the resources that the build packs into "resources.resembed": layouts,
// translations and images. The container is read whole, once, and lookups hand out pointers into it
// that stay valid until the process ends. An optional override folder can serve the same names from
// loose files instead.
//
// Container format: an index of entries (name bytes, a zero byte, then offset and size as unsigned
// 32-bit little-endian numbers, the offset counted from the first byte of the file), ended by one zero
// byte; the resource bytes follow as they are. A container is accepted only when every entry and every
// resource lies inside the file.
class ResourceManager : private noncopyable
{
public:
  struct Entry
  {
    uint32_t m_uOffset = 0;
    uint32_t m_uSize = 0;
  };
  typedef std::map<String, Entry> Index;

  struct Override
  {
    FolderPath m_folder;
    bool m_bEnabled = false;
    // Every version of an override file ever read, by name and modification time; kept until the
    // process ends because callers hold pointers into them.
    std::map<String, std::map<int32_t, std::vector<char>>> m_cache;
  };

  static constexpr unsigned long long kMaxContainerSize = 100000000;
  static constexpr const char* kDefaultFileName = "resources.resembed";

  // The process uses this one instance; separate instances exist for tests.
  static ResourceManager& Instance();

  ResourceManager();
  ~ResourceManager();

  // Reads the container from base + "Contents/Resources/" + fileName or base + "Resources/" +
  // fileName (the latter wins when both exist). Once loaded, later calls answer true and read
  // nothing. False, with nothing loaded, when no container is there, it is not a regular file (a
  // FIFO or a device is never opened), larger than kMaxContainerSize, cannot be read or is
  // inconsistent.
  bool Load(const FolderPath& base, checked_value<String> fileName = checked_value<String>());
  bool Load(const FolderPath& base, const char* fileName);
  bool IsLoaded() const { return m_pData != nullptr; }
  // The container Load read, or the one it stopped at; the last one it looked for when none was there.
  const String& GetContainerPath() const { return m_containerPath; }
  // Why the last Load answered false, as the end of a sentence that starts with the container's name
  // ("is a FIFO, not a file"); empty when no container was there at all, or once one is loaded.
  const String& GetLoadProblem() const { return m_loadProblem; }

  // The resource's bytes, from the override folder when it is enabled, else from the container; null
  // and 0 when there is none. The bytes are not zero-terminated. A loose file of the override folder
  // is read only when it is a regular file of at most kMaxContainerSize bytes; otherwise the
  // container's resource is served.
  void Get(const String& name, const char*& data, uint32_t& size);
  // The container alone.
  void GetEmbedded(const String& name, const char*& data, uint32_t& size) const;
  ResourceData GetResource(const String& name);
  // Every name of the index, in ascending byte order.
  std::vector<String> GetResourceNames() const;

  // Takes the folder over from settings (leaving its folder null) and copies its enabled switch.
  void SetOverride(Override& settings);
  Override& GetOverride() { return *m_pOverride; }

  // Reads a container's index into index; false when the bytes are not a consistent container (an
  // empty file, a name without its terminator, an entry cut short, a resource reaching past the end,
  // no end marker).
  static bool ParseIndex(const char* data, size_t size, Index& index);

private:
  void LookUp(const String& name, const char*& data, uint32_t& size) const;
  void GetFromOverride(const String& name, const char*& data, uint32_t& size);
  // Reads the containers Load looks for under base into bytes, the last one found winning; found tells
  // whether there was one. False when one was there but could not be read.
  bool ReadContainer(const FolderPath& base, const String& name, std::string& bytes, bool& found);

  const char* m_pData = nullptr;
  std::string m_bytes;
  String m_containerPath;
  String m_loadProblem;
  Index m_index;
  std::unique_ptr<Override> m_pOverride;
};

} // namespace Util
