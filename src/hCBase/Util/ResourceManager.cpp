/*
 * Reads one packed container into memory and answers lookups by name with pointers into it, or
 * into cached copies of loose files while the override is on. Load runs ReadContainer and
 * ParseIndex on local variables before it fills the members, so a non-null m_pData also marks the
 * manager as loaded. Get chooses between LookUp and GetFromOverride, which falls back on LookUp
 * when it cannot read a loose file. Until Load has succeeded, LookUp gives null and 0.
 */
#include "Util/ResourceManager.h"

#include "Util/Dir.h"
#include "Util/NamedFile.h"
#include "Util/Path.h"

#include <cstring>

namespace Util {
namespace {

// Reads through unsigned char so that a byte from 0x80 on is not sign-extended, and shifts the
// bytes together, so neither alignment nor the host's byte order matters: 10 01 00 00 (hex) gives
// 0x110, or 272. The caller checks first that four bytes are there.
uint32_t ReadUInt32LE(const char* p)
{
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

} // namespace

ResourceManager& ResourceManager::Instance()
{
  static ResourceManager instance;
  return instance;
}

ResourceManager::ResourceManager() : m_pOverride(new Override())
{
}

ResourceManager::~ResourceManager() = default;

bool ResourceManager::Load(const FolderPath& base, checked_value<String> fileName)
{
  if (m_pData != nullptr)
    return true;
  const String name = fileName.m_bValid ? fileName.m_val : String(kDefaultFileName);
  // Stays empty when neither folder holds a container, which tells that case from a container that
  // failed.
  m_loadProblem = String();

  // Data and index are committed together, and only once the whole container was read and found
  // consistent: a failed load leaves the manager as it was.
  std::string bytes;
  bool found = false;
  if (!ReadContainer(base, name, bytes, found) || !found)
    return false;
  Index index;
  if (!ParseIndex(bytes.data(), bytes.size(), index))
  {
    m_loadProblem = "is not a consistent resources file";
    return false;
  }
  m_bytes.swap(bytes);
  m_index.swap(index);
  // Taken from m_bytes after the swap, since a short string may keep its characters inside the
  // object itself. The entries hold offsets, not pointers, so they stay right wherever the bytes
  // lie.
  m_pData = m_bytes.data();
  return true;
}

bool ResourceManager::ReadContainer(const FolderPath& base, const String& name, std::string& bytes, bool& found)
{
  for (const char* prefix : {"Contents/Resources/", "Resources/"})
  {
    const String path = Path::GetSystemText(base) + prefix + name;
    if (!found)
      m_containerPath = path;
    // Opened only when it is a regular file of at most the bound: a FIFO or a device would keep the
    // reader waiting, or feeding it, for ever.
    NamedFile file = NamedFile::OpenToRead(path, kMaxContainerSize);
    if (file.GetState() == NamedFile::State::Missing)
      continue;
    m_containerPath = path;
    std::string candidate;
    // A container that is there but cannot be read fails the load, even when the first folder
    // already gave one.
    if (!file.IsOpen() || !file.ReadRest(candidate))
    {
      m_loadProblem = file.DescribeProblem();
      return false;
    }
    bytes.swap(candidate);
    found = true;
  }
  return true;
}

bool ResourceManager::Load(const FolderPath& base, const char* fileName)
{
  return Load(base, fileName != nullptr ? checked_value<String>(String(fileName)) : checked_value<String>());
}

bool ResourceManager::ParseIndex(const char* data, size_t size, Index& index)
{
  index.clear();
  if (data == nullptr || size == 0)
    return false;
  const uint64_t total = size;
  uint64_t position = 0;
  for (;;)
  {
    if (position >= total)
      return false;
    const char* nameStart = data + position;
    // A zero byte where a name would start is the end marker, so no entry can have an empty name.
    if (*nameStart == '\0')
      return true;
    const void* terminator = std::memchr(nameStart, '\0', static_cast<size_t>(total - position));
    if (terminator == nullptr)
      return false;
    const uint64_t nameLength = static_cast<uint64_t>(static_cast<const char*>(terminator) - nameStart);
    // With the name "ab" at position 0, nameLength is 2 and fields is 3: the offset is in bytes 3
    // to 6, the size in 7 to 10, and the next entry starts at 11.
    const uint64_t fields = position + nameLength + 1;
    if (fields + 8 > total)
      return false;
    Entry entry;
    entry.m_uOffset = ReadUInt32LE(data + fields);
    entry.m_uSize = ReadUInt32LE(data + fields + 4);
    // Added in 64 bits, because a 32-bit sum could wrap to a small number and pass. An entry of
    // size 0 may start right at the end.
    if (static_cast<uint64_t>(entry.m_uOffset) + entry.m_uSize > total)
      return false;
    // A name that comes twice keeps its last entry.
    index[String(nameStart, static_cast<uint32_t>(nameLength))] = entry;
    position = fields + 8;
  }
}

void ResourceManager::LookUp(const String& name, const char*& data, uint32_t& size) const
{
  data = nullptr;
  size = 0;
  if (m_pData == nullptr)
    return;
  const Index::const_iterator found = m_index.find(name);
  if (found == m_index.end())
    return;
  data = m_pData + found->second.m_uOffset;
  size = found->second.m_uSize;
}

void ResourceManager::GetEmbedded(const String& name, const char*& data, uint32_t& size) const
{
  LookUp(name, data, size);
}

void ResourceManager::Get(const String& name, const char*& data, uint32_t& size)
{
  if (!m_pOverride->m_bEnabled)
    LookUp(name, data, size);
  else
    GetFromOverride(name, data, size);
}

ResourceData ResourceManager::GetResource(const String& name)
{
  const char* data = nullptr;
  uint32_t size = 0;
  Get(name, data, size);
  ResourceData result;
  result.m_pData = data;
  result.m_uSize = data != nullptr ? size : 0;
  return result;
}

std::vector<String> ResourceManager::GetResourceNames() const
{
  std::vector<String> names;
  names.reserve(m_index.size());
  for (const Index::value_type& entry : m_index)
    names.push_back(entry.first);
  return names;
}

void ResourceManager::SetOverride(Override& settings)
{
  m_pOverride->m_folder = settings.m_folder;
  settings.m_folder.Clear();
  m_pOverride->m_bEnabled = settings.m_bEnabled;
}

void ResourceManager::GetFromOverride(const String& name, const char*& data, uint32_t& size)
{
  data = nullptr;
  size = 0;
  Override& settings = *m_pOverride;
  if (!settings.m_bEnabled || !Dir::Exists(settings.m_folder))
  {
    LookUp(name, data, size);
    return;
  }

  // Each version is known by the modification time the opened file had; a file that cannot be read
  // leaves the container's resource in its place.
  NamedFile file = NamedFile::OpenToRead(Path::GetSystemText(settings.m_folder) + name, kMaxContainerSize);
  if (!file.IsOpen())
  {
    LookUp(name, data, size);
    return;
  }
  const int32_t modified = static_cast<int32_t>(file.GetInfo().st_mtime);
  const std::vector<char>* bytes = nullptr;
  auto cached = settings.m_cache.find(name);
  if (cached != settings.m_cache.end())
  {
    auto version = cached->second.find(modified);
    if (version != cached->second.end())
      bytes = &version->second;
  }
  if (bytes == nullptr)
  {
    std::string read;
    if (!file.ReadRest(read))
    {
      LookUp(name, data, size);
      return;
    }
    // Map nodes do not move when others are added, so pointers handed out earlier stay good as
    // more names and versions are read.
    bytes = &settings.m_cache[name].emplace(modified, std::vector<char>(read.begin(), read.end())).first->second;
  }
  size = static_cast<uint32_t>(bytes->size());
  data = bytes->empty() ? nullptr : bytes->data();
}

} // namespace Util
