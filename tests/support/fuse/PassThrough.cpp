#include "PassThrough.h"

#include "FaultPlan.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace hc::test {
namespace {

PassThrough& Self()
{
  return *static_cast<PassThrough*>(fuse_get_context()->private_data);
}

// Every request waits here for the plan to let it be answered.
PassThrough& Admitted()
{
  PassThrough& self = Self();
  self.Plan().Admit();
  return self;
}

std::string Backing(const char* path)
{
  return Admitted().Backing(path);
}

int Result(int returned)
{
  return returned < 0 ? -errno : 0;
}

// What a user other than root makes becomes that user's, as on a local file system.
void GiveToCaller(const std::string& path)
{
  const fuse_context* context = fuse_get_context();
  if (context->uid != 0 || context->gid != 0)
    (void)::lchown(path.c_str(), context->uid, context->gid);
}

void* Init(fuse_conn_info*, fuse_config* config)
{
  config->entry_timeout = 0;
  config->negative_timeout = 0;
  config->attr_timeout = 0;
  config->direct_io = 1;
  config->kernel_cache = 0;
  config->hard_remove = 1;
  config->use_ino = 1;
  config->readdir_ino = 1;
  config->nullpath_ok = 1;
  return fuse_get_context()->private_data;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info* file)
{
  if (file != nullptr)
  {
    Admitted();
    return Result(::fstat(static_cast<int>(file->fh), info));
  }
  return Result(::lstat(Backing(path).c_str(), info));
}

int ReadLink(const char* path, char* buffer, size_t size)
{
  const ssize_t length = ::readlink(Backing(path).c_str(), buffer, size - 1);
  if (length < 0)
    return -errno;
  buffer[length] = '\0';
  return 0;
}

int MakeNode(const char* path, mode_t mode, dev_t device)
{
  const std::string name = Backing(path);
  if (::mknod(name.c_str(), mode, device) != 0)
    return -errno;
  GiveToCaller(name);
  return 0;
}

int MakeFolder(const char* path, mode_t mode)
{
  const std::string name = Backing(path);
  if (::mkdir(name.c_str(), mode) != 0)
    return -errno;
  GiveToCaller(name);
  return 0;
}

int Unlink(const char* path)
{
  return Result(::unlink(Backing(path).c_str()));
}

int RemoveFolder(const char* path)
{
  return Result(::rmdir(Backing(path).c_str()));
}

int SymbolicLink(const char* target, const char* path)
{
  const std::string name = Backing(path);
  if (::symlink(target, name.c_str()) != 0)
    return -errno;
  GiveToCaller(name);
  return 0;
}

int Rename(const char* from, const char* to, unsigned int flags)
{
  PassThrough& self = Admitted();
  if (const int error = self.Plan().JudgeRename(from, to, flags); error != 0)
    return -error;
  return Result(::renameat2(AT_FDCWD, self.Backing(from).c_str(), AT_FDCWD, self.Backing(to).c_str(), flags));
}

int Link(const char* from, const char* to)
{
  PassThrough& self = Admitted();
  return Result(::link(self.Backing(from).c_str(), self.Backing(to).c_str()));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* file)
{
  if (file != nullptr)
  {
    Admitted();
    return Result(::fchmod(static_cast<int>(file->fh), mode));
  }
  return Result(::chmod(Backing(path).c_str(), mode));
}

int ChangeOwner(const char* path, uid_t user, gid_t group, fuse_file_info* file)
{
  if (file != nullptr)
  {
    Admitted();
    return Result(::fchown(static_cast<int>(file->fh), user, group));
  }
  return Result(::lchown(Backing(path).c_str(), user, group));
}

int Truncate(const char* path, off_t size, fuse_file_info* file)
{
  if (file != nullptr)
  {
    Admitted();
    return Result(::ftruncate(static_cast<int>(file->fh), size));
  }
  return Result(::truncate(Backing(path).c_str(), size));
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info* file)
{
  if (file != nullptr)
  {
    Admitted();
    return Result(::futimens(static_cast<int>(file->fh), times));
  }
  return Result(::utimensat(AT_FDCWD, Backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

// The backing file is opened with the caller's flags but O_NONBLOCK, which the plan judges at each read.
int Open(const char* path, fuse_file_info* file)
{
  const int descriptor = ::open(Backing(path).c_str(), (file->flags & ~O_NONBLOCK) | O_CLOEXEC);
  if (descriptor < 0)
    return -errno;
  file->fh = static_cast<uint64_t>(descriptor);
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* file)
{
  const std::string name = Backing(path);
  const int descriptor = ::open(name.c_str(), (file->flags & ~O_NONBLOCK) | O_CREAT | O_CLOEXEC, mode);
  if (descriptor < 0)
    return -errno;
  GiveToCaller(name);
  file->fh = static_cast<uint64_t>(descriptor);
  return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
  PassThrough& self = Admitted();
  if (const int error = self.Plan().JudgeRead((file->flags & O_NONBLOCK) != 0, offset, size); error != 0)
    return -error;
  const ssize_t count = ::pread(static_cast<int>(file->fh), buffer, size, offset);
  return count < 0 ? -errno : static_cast<int>(count);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
  Admitted();
  const ssize_t count = ::pwrite(static_cast<int>(file->fh), buffer, size, offset);
  return count < 0 ? -errno : static_cast<int>(count);
}

int StatFs(const char* path, struct statvfs* info)
{
  return Result(::statvfs(Backing(path).c_str(), info));
}

// A close waits for its flush, as it does on a network file system.
int Flush(const char*, fuse_file_info*)
{
  Admitted();
  return 0;
}

int Release(const char*, fuse_file_info* file)
{
  Admitted();
  ::close(static_cast<int>(file->fh));
  return 0;
}

int Sync(const char*, int dataOnly, fuse_file_info* file)
{
  Admitted();
  const int descriptor = static_cast<int>(file->fh);
  return Result(dataOnly != 0 ? ::fdatasync(descriptor) : ::fsync(descriptor));
}

int SetAttribute(const char* path, const char* name, const char* value, size_t size, int flags)
{
  return Result(::lsetxattr(Backing(path).c_str(), name, value, size, flags));
}

int GetAttribute(const char* path, const char* name, char* value, size_t size)
{
  const ssize_t length = ::lgetxattr(Backing(path).c_str(), name, value, size);
  return length < 0 ? -errno : static_cast<int>(length);
}

int ListAttributes(const char* path, char* list, size_t size)
{
  const ssize_t length = ::llistxattr(Backing(path).c_str(), list, size);
  return length < 0 ? -errno : static_cast<int>(length);
}

int RemoveAttribute(const char* path, const char* name)
{
  return Result(::lremovexattr(Backing(path).c_str(), name));
}

int OpenFolder(const char* path, fuse_file_info* file)
{
  DIR* folder = ::opendir(Backing(path).c_str());
  if (folder == nullptr)
    return -errno;
  file->fh = reinterpret_cast<uintptr_t>(folder);
  return 0;
}

// The whole listing at once: the library keeps it for the reads that follow.
int ReadFolder(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* file, fuse_readdir_flags)
{
  Admitted();
  DIR* folder = reinterpret_cast<DIR*>(static_cast<uintptr_t>(file->fh));
  ::rewinddir(folder);
  while (const dirent* entry = ::readdir(folder))
  {
    struct stat info{};
    info.st_ino = entry->d_ino;
    info.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    if (fill(buffer, entry->d_name, &info, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
      break;
  }
  return 0;
}

int ReleaseFolder(const char*, fuse_file_info* file)
{
  Admitted();
  ::closedir(reinterpret_cast<DIR*>(static_cast<uintptr_t>(file->fh)));
  return 0;
}

int Lock(const char*, fuse_file_info* file, int operation)
{
  Admitted();
  return Result(::flock(static_cast<int>(file->fh), operation));
}

fuse_operations MakeOperations()
{
  fuse_operations operations{};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readlink = ReadLink;
  operations.mknod = MakeNode;
  operations.mkdir = MakeFolder;
  operations.unlink = Unlink;
  operations.rmdir = RemoveFolder;
  operations.symlink = SymbolicLink;
  operations.rename = Rename;
  operations.link = Link;
  operations.chmod = ChangeMode;
  operations.chown = ChangeOwner;
  operations.truncate = Truncate;
  operations.utimens = SetTimes;
  operations.open = Open;
  operations.create = Create;
  operations.read = Read;
  operations.write = Write;
  operations.statfs = StatFs;
  operations.flush = Flush;
  operations.release = Release;
  operations.fsync = Sync;
  operations.setxattr = SetAttribute;
  operations.getxattr = GetAttribute;
  operations.listxattr = ListAttributes;
  operations.removexattr = RemoveAttribute;
  operations.opendir = OpenFolder;
  operations.readdir = ReadFolder;
  operations.releasedir = ReleaseFolder;
  operations.flock = Lock;
  return operations;
}

} // namespace

PassThrough::PassThrough(std::string backing, FaultPlan& plan)
  : m_sBacking(std::move(backing))
  , m_plan(plan)
{
}

const fuse_operations& PassThrough::Operations()
{
  static const fuse_operations operations = MakeOperations();
  return operations;
}

std::string PassThrough::Backing(const char* path) const
{
  return m_sBacking + path;
}

} // namespace hc::test
