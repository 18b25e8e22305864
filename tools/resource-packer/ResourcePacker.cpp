#include "ResourcePacker.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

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

std::runtime_error Failure(const std::string& what, const std::string& path, int error)
{
  return std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

// The packer runs in the build before the framework's libraries exist and links none of them, so it
// opens its inputs the way the framework's one primitive does, on its own: the name is looked at
// without being opened (O_PATH), anything but a regular file is refused there (a FIFO in the resource
// folder never blocks the build), and the file judged is reopened through its descriptor and read to
// at most what a container holds.
std::string ReadWhole(const fs::path& path)
{
  const std::string name = path.string();
  const int judged = ::open(name.c_str(), O_PATH | O_CLOEXEC);
  if (judged < 0)
    throw Failure("cannot open", name, errno);
  struct stat info;
  if (::fstat(judged, &info) != 0 || !S_ISREG(info.st_mode))
  {
    ::close(judged);
    throw std::runtime_error("not a regular file: " + name);
  }
  const std::string link = "/proc/self/fd/" + std::to_string(judged);
  const int descriptor = ::open(link.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const int error = errno;
  ::close(judged);
  if (descriptor < 0)
    throw Failure("cannot open", name, error);
  struct stat opened;
  if (::fstat(descriptor, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)
  {
    ::close(descriptor);
    throw std::runtime_error("changed while it was opened: " + name);
  }
  std::string bytes;
  char chunk[64 * 1024];
  for (;;)
  {
    const ssize_t arrived = ::read(descriptor, chunk, sizeof(chunk));
    if (arrived < 0 && errno == EINTR)
      continue;
    if (arrived < 0)
    {
      const int readError = errno;
      ::close(descriptor);
      throw Failure("cannot read", name, readError);
    }
    if (arrived == 0)
      break;
    if (bytes.size() + static_cast<size_t>(arrived) > kMaxContainerSize)
    {
      ::close(descriptor);
      throw std::runtime_error("larger than a container holds: " + name);
    }
    bytes.append(chunk, static_cast<size_t>(arrived));
  }
  ::close(descriptor);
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
  // Only a regular file (or nothing) is replaced; a FIFO or a device by that name is left as it is.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    throw std::runtime_error("not a regular file: " + path);
  // A new file of its own beside the target (mkstemp makes it with O_EXCL: never one that is there).
  std::string temporary = path + ".XXXXXX";
  const int descriptor = ::mkostemp(&temporary[0], O_CLOEXEC);
  if (descriptor < 0)
    throw Failure("cannot create a file beside", path, errno);
  int error = 0;
  for (size_t done = 0; error == 0 && done < bytes.size();)
  {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      error = written < 0 ? errno : EIO;
    else
      done += static_cast<size_t>(written);
  }
  // The container is read by the user's programs, not kept private as a temporary file is.
  if (error == 0 && ::fchmod(descriptor, 0644) != 0)
    error = errno;
  if (::close(descriptor) != 0 && error == 0)
    error = errno;
  if (error != 0)
  {
    ::unlink(temporary.c_str());
    throw Failure("cannot write", temporary, error);
  }
  std::error_code renameError;
  fs::rename(temporary, target, renameError);
  if (renameError)
  {
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot replace " + path + ": " + renameError.message());
  }
}

} // namespace ResourcePacker
