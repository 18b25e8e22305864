#include "Util/Library.h"

#include "Util/Exception.h"
#include "Util/File.h"
#include "Util/NamedFile.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Util {
namespace {

// The base library's image must never be unloaded while the process runs (objects and callbacks of
// it outlive any one user), so it pins itself when it is loaded.
struct PinOwnImage
{
  PinOwnImage()
  {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&PinOwnImage::Anchor), &info) != 0 && info.dli_fname != nullptr)
      dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  }
  static void Anchor() {}
};
const PinOwnImage g_pinOwnImage;

uint32_t SwapBytes(uint32_t v)
{
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

uint32_t FromBigEndian(uint32_t v)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return SwapBytes(v);
#else
  return v;
#endif
}

struct CpuPair
{
  uint32_t type;
  uint32_t subtype;
  Library::Architecture architecture;
};

// The (CPU type, subtype) pair of each architecture name as the loader's tables give it.
const CpuPair kKnownPairs[] = {
  {7, 3, Library::I386},
  {0x1000007, 3, Library::X86_64},
  {18, 0, Library::PPC},
  {0x1000012, 0, Library::PPC64},
};

void AddArchitecture(std::vector<Library::Architecture>& out, uint32_t type, uint32_t subtype)
{
  for (const CpuPair& pair : kKnownPairs)
    if (pair.type == type && pair.subtype == subtype)
      out.push_back(pair.architecture);
}

const uint32_t kFatMagic = 0xCAFEBABE;
const uint32_t kFatCigam = 0xBEBAFECA;
const uint32_t kMachMagic = 0xFEEDFACE;
const uint32_t kMachCigam = 0xCEFAEDFE;
const uint32_t kMachMagic64 = 0xFEEDFACF;
const uint32_t kMachCigam64 = 0xCFFAEDFE;
const uint32_t kMaxFatArchitectures = 20;
const uint32_t kFatRecordSize = 20;

bool IsFolder(const String& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Loads the shared object at path through the descriptor that was judged a regular file: the loader
// is handed the descriptor's entry under /proc, so a FIFO or a device named as a library is never
// opened, and a name swapped after the judging cannot put another file in its place. The loader
// knows the object by that entry's name and would take a later object given the same name for it, so
// the descriptor, and with it the number in the name, stays held while the object is loaded.
void* Library::LoadJudged(const String& path)
{
  NamedFile file = NamedFile::OpenToRead(path, NamedFile::kNoBound);
  if (!file.IsOpen())
    return nullptr;
  // The loader opens the entry again, blocking, and reads from it: a file whose read would wait for
  // more to come (the kernel's log) would hold it for good. What the loader reads first is seen here,
  // without waiting; what does not start as an object file is no library anyway.
  char head[SELFMAG];
  if (::pread(file.GetDescriptor(), head, SELFMAG, 0) != SELFMAG || std::memcmp(head, ELFMAG, SELFMAG) != 0)
    return nullptr;
  void* handle = dlopen(String("/proc/self/fd/%1").Arg(file.GetDescriptor()).c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle != nullptr)
    m_iDescriptor = file.Release();
  return handle;
}

Library::Library(const String& path)
  : m_path(path)
  , m_bBundle(false)
  , m_pBundle(nullptr)
  , m_pHandle(nullptr)
  , m_bKeepLoaded(false)
{
}

Library::Library(const char* path)
  : Library(String(path))
{
}

Library::Library(const FilePath& path)
  : Library(path.GetStoredString())
{
}

Library::Library(const FolderPath& bundlePath)
  : m_path(bundlePath.GetStoredString())
  , m_bBundle(true)
  , m_pBundle(nullptr)
  , m_pHandle(nullptr)
  , m_bKeepLoaded(false)
{
}

Library::~Library()
{
  Unload();
}

bool Library::IsLoaded() const
{
  return m_bBundle ? m_pBundle != nullptr : m_pHandle != nullptr;
}

String Library::BundleExecutable() const
{
  String folder = m_path;
  while (folder.Length() > 1 && folder.EndsWith("/"))
    folder.Truncate(folder.Length() - 1);
  String name = folder;
  checked_value<unsigned int> slash = folder.ReverseFind('/');
  if (slash.IsValid())
    name = folder.Mid(slash.GetValue() + 1);
  checked_value<unsigned int> dot = name.ReverseFind('.');
  if (dot.IsValid() && dot.GetValue() > 0)
    name = name.Left(dot.GetValue());
  return folder + "/" + name + ".so";
}

bool Library::Load()
{
  if (IsLoaded())
    return true;
  if (m_path.IsEmpty())
    return false;
  if (!m_bBundle) {
    m_pHandle = LoadJudged(m_path);
    return m_pHandle != nullptr;
  }
  if (!IsFolder(m_path))
    return false;
  m_pBundle = LoadJudged(BundleExecutable());
  return m_pBundle != nullptr;
}

void* Library::GetFunction(const String& name) const
{
  void* handle = m_bBundle ? m_pBundle : m_pHandle;
  if (handle == nullptr || name.IsEmpty())
    return nullptr;
  return dlsym(handle, name.c_str());
}

void Library::Unload()
{
  if (!IsLoaded() || m_bKeepLoaded)
    return;
  void*& handle = m_bBundle ? m_pBundle : m_pHandle;
  // A library that refuses to close stays mapped; this object lets go of it all the same.
  dlclose(handle);
  handle = nullptr;
  if (m_iDescriptor < 0)
    return;
  // Still loaded (held elsewhere, or never unloaded), the object keeps its name: the descriptor stays
  // open for good, so that no other file is ever loaded under the same number.
  if (void* still = dlopen(String("/proc/self/fd/%1").Arg(m_iDescriptor).c_str(), RTLD_LAZY | RTLD_NOLOAD))
    dlclose(still);
  else
    ::close(m_iDescriptor);
  m_iDescriptor = -1;
}

String Library::GetInfoValue(const String&) const
{
  return String();
}

std::vector<Library::Architecture> Library::GetArchitectures() const
{
  if (!m_bBundle)
    return ReadArchitectures(m_path);
  if (!IsLoaded())
    return {};
  return ReadArchitectures(BundleExecutable());
}

std::vector<Library::Architecture> Library::ReadArchitectures(const String& path)
{
  std::vector<Architecture> result;
  try {
    File file{FilePath(path)};
    file.Open(File::OpenFlags::Read);
    const unsigned long long size = file.GetSize().GetValueOr(0);
    if (size < 4)
      return result;
    uint32_t magic = 0;
    file.Read(&magic, sizeof(magic));
    file.Seek(0);

    if (magic == kFatMagic || magic == kFatCigam) {
      if (size < 8)
        return result;
      uint32_t header[2];
      file.Read(header, sizeof(header));
      const uint32_t fatMagic = FromBigEndian(header[0]);
      const uint32_t count = FromBigEndian(header[1]);
      if (fatMagic != kFatMagic || count >= kMaxFatArchitectures)
        return result;
      if (size < 8ull + kFatRecordSize * count)
        return result;
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t record[5];
        file.Read(record, sizeof(record));
        AddArchitecture(result, FromBigEndian(record[0]), FromBigEndian(record[1]));
      }
    } else if (magic == kMachMagic || magic == kMachCigam || magic == kMachMagic64 || magic == kMachCigam64) {
      const bool is64 = magic == kMachMagic64 || magic == kMachCigam64;
      uint32_t header[8];
      file.Read(header, is64 ? 32 : 28);
      uint32_t type = header[1];
      uint32_t subtype = header[2];
      if (magic == kMachCigam || magic == kMachCigam64) {
        type = SwapBytes(type);
        subtype = SwapBytes(subtype);
      }
      AddArchitecture(result, type, subtype);
    }
  } catch (const Exception::FileIO&) {
    result.clear();
  }
  return result;
}

} // namespace Util
