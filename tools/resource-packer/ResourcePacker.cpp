#include "ResourcePacker.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace ResourcePacker {
namespace {

void AppendUInt32LE(std::string& out, uint32_t value)
{
  for (int shift = 0; shift < 32; shift += 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

bool IsHidden(const fs::path& relative)
{
  for (const fs::path& part : relative)
  {
    const std::string text = part.string();
    if (!text.empty() && text[0] == '.' && text != "." && text != "..")
      return true;
  }
  return false;
}

std::string ReadWhole(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot open " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad())
    throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

} // namespace

std::string Pack(std::vector<Resource> resources)
{
  std::sort(resources.begin(), resources.end(),
            [](const Resource& a, const Resource& b) { return a.m_name < b.m_name; });

  unsigned long long indexSize = 1;
  unsigned long long total = 0;
  for (size_t i = 0; i < resources.size(); ++i)
  {
    const std::string& name = resources[i].m_name;
    if (name.empty())
      throw std::runtime_error("a resource has an empty name");
    if (name.find('\0') != std::string::npos)
      throw std::runtime_error("resource name holds a zero byte: " + name);
    if (i > 0 && name == resources[i - 1].m_name)
      throw std::runtime_error("resource given twice: " + name);
    indexSize += name.size() + 9;
    total += resources[i].m_bytes.size();
  }
  total += indexSize;
  if (total > kMaxContainerSize)
    throw std::runtime_error("the resources do not fit into one container (" + std::to_string(total) +
                             " bytes, at most " + std::to_string(kMaxContainerSize) + ")");

  std::string container;
  container.reserve(static_cast<size_t>(total));
  uint32_t offset = static_cast<uint32_t>(indexSize);
  for (const Resource& resource : resources)
  {
    container += resource.m_name;
    container += '\0';
    AppendUInt32LE(container, offset);
    AppendUInt32LE(container, static_cast<uint32_t>(resource.m_bytes.size()));
    offset += static_cast<uint32_t>(resource.m_bytes.size());
  }
  container += '\0';
  for (const Resource& resource : resources)
    container += resource.m_bytes;
  return container;
}

std::vector<Resource> CollectFolder(const std::string& folder)
{
  std::error_code error;
  if (!fs::is_directory(folder, error))
    throw std::runtime_error("not a folder: " + folder);

  std::vector<Resource> resources;
  fs::recursive_directory_iterator it(folder, error);
  if (error)
    throw std::runtime_error("cannot read " + folder + ": " + error.message());
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error))
  {
    if (error)
      throw std::runtime_error("cannot read " + folder + ": " + error.message());
    const fs::path relative = it->path().lexically_relative(folder);
    if (IsHidden(relative))
    {
      if (it->is_directory(error))
        it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(error))
      continue;
    resources.push_back(Resource{relative.generic_string(), ReadWhole(it->path())});
  }
  if (error)
    throw std::runtime_error("cannot read " + folder + ": " + error.message());
  return resources;
}

void WriteContainer(const std::string& path, const std::string& bytes)
{
  const fs::path target(path);
  if (target.has_parent_path())
    fs::create_directories(target.parent_path());
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
    {
      std::remove(temporary.c_str());
      throw std::runtime_error("cannot write " + temporary);
    }
  }
  std::error_code error;
  fs::rename(temporary, target, error);
  if (error)
  {
    std::remove(temporary.c_str());
    throw std::runtime_error("cannot replace " + path + ": " + error.message());
  }
}

} // namespace ResourcePacker
