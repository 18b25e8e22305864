#include "UI/Text/FontFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Util/NamedFile.h"

#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <tuple>

namespace UI {
namespace {

// The largest font file mapped: font collections with every script of a large family stay well
// below it.
const unsigned long long kMostFontBytes = 256ull * 1024 * 1024;

// A file as the system knows it: the same file under another name (a link) shares its mapping, and a
// file rewritten in place (same inode, new size or time) does not.
struct FileIdentity
{
  dev_t device;
  ino_t inode;
  off_t size;
  long long modifiedSeconds;
  long modifiedNanoseconds;

  explicit FileIdentity(const struct stat& status)
    : device(status.st_dev)
    , inode(status.st_ino)
    , size(status.st_size)
    , modifiedSeconds(status.st_mtim.tv_sec)
    , modifiedNanoseconds(status.st_mtim.tv_nsec)
  {
  }

  bool operator<(const FileIdentity& other) const
  {
    return std::tie(device, inode, size, modifiedSeconds, modifiedNanoseconds) <
           std::tie(other.device, other.inode, other.size, other.modifiedSeconds, other.modifiedNanoseconds);
  }
};

// The mappings alive in the process. Entries only observe: a mapping ends with its last holder, and an
// expired entry is dropped when the file is next opened.
struct Registry
{
  std::mutex lock;
  std::map<FileIdentity, std::weak_ptr<const FontFile>> files;
};

Registry& GetRegistry()
{
  // Never destroyed: faces closed by other static objects at exit still release their mappings.
  static Registry* registry = new Registry;
  return *registry;
}

// The stream FreeType reads a face from: the mapped bytes, and the mapping held until FreeType closes
// the stream, which it does last when the face is done (or at once when the face cannot be opened).
struct MappedStream
{
  FT_StreamRec stream{};
  std::shared_ptr<const FontFile> file;
};

void CloseMappedStream(FT_Stream stream)
{
  delete static_cast<MappedStream*>(stream->descriptor.pointer);
}

} // namespace

FontFile::FontFile(const unsigned char* data, size_t size)
  : m_pData(data)
  , m_uSize(size)
{
}

FontFile::~FontFile()
{
  ::munmap(const_cast<unsigned char*>(m_pData), m_uSize);
}

std::shared_ptr<const FontFile> FontFile::Open(const std::string& path)
{
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
    return nullptr;
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto known = registry.files.find(FileIdentity(status));
  if (known != registry.files.end())
  {
    if (std::shared_ptr<const FontFile> file = known->second.lock())
      return file;
    registry.files.erase(known);
  }

  Util::NamedFile opened = Util::NamedFile::OpenToRead(String(path.data(), static_cast<unsigned long>(path.size())), kMostFontBytes);
  if (!opened.IsOpen())
    return nullptr;
  // The identity of what was opened, in case the name was given to another file in between.
  status = opened.GetInfo();
  void* data = status.st_size > 0 ? ::mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                                           opened.GetDescriptor(), 0)
                                  : MAP_FAILED;
  if (data == MAP_FAILED)
    return nullptr;
  std::shared_ptr<const FontFile> file(
    new FontFile(static_cast<const unsigned char*>(data), static_cast<size_t>(status.st_size)));
  registry.files[FileIdentity(status)] = file;
  return file;
}

FT_Face FontFile::OpenFace(FT_Library library, const std::string& path, long faceIndex)
{
  if (library == nullptr)
    return nullptr;
  std::shared_ptr<const FontFile> file = Open(path);
  if (!file)
    return nullptr;
  MappedStream* mapped = new MappedStream;
  mapped->file = file;
  FT_Stream stream = &mapped->stream;
  stream->base = const_cast<unsigned char*>(file->GetData());
  stream->size = static_cast<unsigned long>(file->GetSize());
  stream->descriptor.pointer = mapped;
  stream->close = CloseMappedStream;

  FT_Open_Args arguments{};
  arguments.flags = FT_OPEN_STREAM;
  arguments.stream = stream;
  FT_Face face = nullptr;
  // FreeType closes the stream itself, also when it refuses the face.
  if (FT_Open_Face(library, &arguments, faceIndex, &face) != 0)
    return nullptr;
  return face;
}

} // namespace UI
