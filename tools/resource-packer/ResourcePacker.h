#pragma once

#include <string>
#include <vector>

// Builds "resources.resembed" containers: an index of entries (name, a zero byte, offset and size as
// unsigned 32-bit little-endian numbers, offsets counted from the first byte of the file) ended by a
// zero byte, followed by the resource bytes as they are.
namespace ResourcePacker {

struct Resource
{
  std::string m_name;
  std::string m_bytes;
};

// The largest container the application loads.
constexpr unsigned long long kMaxContainerSize = 100000000;

// The container holding the resources, in ascending byte order of their names. Throws
// std::runtime_error for an empty name, a name holding a zero byte, a name given twice, or a
// container larger than kMaxContainerSize.
std::string Pack(std::vector<Resource> resources);

// Every regular file below folder, named by its path relative to folder with "/" separators. Hidden
// files and folders (names starting with ".") are left out. Throws std::runtime_error when the folder
// cannot be read.
std::vector<Resource> CollectFolder(const std::string& folder);

// Writes the bytes to path through a temporary file beside it, so that a reader never sees a partly
// written container. Throws std::runtime_error on failure.
void WriteContainer(const std::string& path, const std::string& bytes);

} // namespace ResourcePacker
