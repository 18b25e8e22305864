/*
 * Answers each FUSE request by making the matching system call on a backing folder, once the fault
 * plan allows it. The operation table points at Admitted wrappers, which fetch the PassThrough
 * object from the FUSE context, wait for the plan and only then run the plain function. Open and
 * Create leave a descriptor in the handle's fh, and OpenFolder leaves a directory stream; later
 * requests on that handle take it from there until the release functions close it. Failures go
 * back as negated errno values, as FUSE expects.
 */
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

// fuse_interrupted speaks of the request the calling thread is serving, so the plan has to call
// this on that same thread.
bool GivenUp()
{
  return fuse_interrupted() != 0;
}

// Every request waits for the plan to let it be answered, then runs its body; a caller that gave it up
// meanwhile (a signal) hears EINTR.
template <auto body>
struct Admitted;

// Arguments are deduced from the body's own signature without its leading PassThrough&, so Call
// gets the type the operation table wants: Unlink(PassThrough&, const char*) yields int Call(const
// char*).
template <typename... Arguments, int (*body)(PassThrough&, Arguments...)>
struct Admitted<body>
{
  static int Call(Arguments... arguments)
  {
    // private_data is what Init returned, hence the cast back to PassThrough.
    PassThrough& self = *static_cast<PassThrough*>(fuse_get_context()->private_data);
    if (!self.Plan().Admit(GivenUp))
      return -EINTR;
    return body(self, arguments...);
  }
};

// For calls that return 0 or -1 only: a positive count would come out as 0, so reads, writes and
// attribute lengths are converted where they are made.
int Result(int returned)
{
  return returned < 0 ? -errno : 0;
}

int Descriptor(const fuse_file_info* file)
{
  return static_cast<int>(file->fh);
}

// Undoes the cast in OpenFolder. A handle from Open or Create holds a descriptor instead and must
// go through Descriptor.
DIR* Folder(const fuse_file_info* file)
{
  return reinterpret_cast<DIR*>(static_cast<uintptr_t>(file->fh));
}

// What a user other than root makes becomes that user's, as on a local file system.
void GiveToCaller(const std::string& path)
{
  // The server makes the file under its own identity, so ownership is handed over afterwards.
  // lchown changes a new symbolic link itself, not what it points to.
  const fuse_context* context = fuse_get_context();
  if (context->uid != 0 || context->gid != 0)
    (void)::lchown(path.c_str(), context->uid, context->gid);
}

void* Init(fuse_conn_info*, fuse_config* config)
{
  // With zero timeouts the kernel asks again for names, missing names and attributes instead of
  // answering from memory.
  config->entry_timeout = 0;
  config->negative_timeout = 0;
  config->attr_timeout = 0;
  // Direct I/O also hands a short read to the program as it is, which a read cut before a bad
  // offset relies on.
  config->direct_io = 1;
  config->kernel_cache = 0;
  // Without this the library would rename an open file to a hidden name on unlink, and the removal
  // would come later.
  config->hard_remove = 1;
  config->use_ino = 1;
  config->readdir_ino = 1;
  // The path may be null in requests that carry a handle, for instance after the file was
  // unlinked. Functions given a handle must therefore use it before they touch the path.
  config->nullpath_ok = 1;
  static_cast<PassThrough*>(fuse_get_context()->private_data)->Plan().Started();
  // The library makes this return value the private_data of later requests; returning anything
  // else would break Admitted::Call.
  return fuse_get_context()->private_data;
}

int GetAttr(PassThrough& self, const char* path, struct stat* info, fuse_file_info* file)
{
  // The handle comes first: it still works when the file has lost its name, and the path may then
  // be null. ChangeMode, ChangeOwner, Truncate and SetTimes follow the same order.
  if (file != nullptr)
    return Result(::fstat(Descriptor(file), info));
  return Result(::lstat(self.Backing(path).c_str(), info));
}

int ReadLink(PassThrough& self, const char* path, char* buffer, size_t size)
{
  // readlink adds no terminator, so one byte is kept for it. With size 5 and the target "abcdef",
  // 4 bytes are read and the caller gets "abcd".
  const ssize_t length = ::readlink(self.Backing(path).c_str(), buffer, size - 1);
  if (length < 0)
    return -errno;
  buffer[length] = '\0';
  return 0;
}

int MakeNode(PassThrough& self, const char* path, mode_t mode, dev_t device)
{
  const std::string name = self.Backing(path);
  if (::mknod(name.c_str(), mode, device) != 0)
    return -errno;
  GiveToCaller(name);
  return 0;
}

int MakeFolder(PassThrough& self, const char* path, mode_t mode)
{
  const std::string name = self.Backing(path);
  if (::mkdir(name.c_str(), mode) != 0)
    return -errno;
  GiveToCaller(name);
  return 0;
}

int Unlink(PassThrough& self, const char* path)
{
  // A second wait after Admit, for faults that concern unlinks alone; nothing has been removed yet
  // if the caller gives up here.
  if (const int error = self.Plan().JudgeUnlink(GivenUp); error != 0)
    return -error;
  return Result(::unlink(self.Backing(path).c_str()));
}

int RemoveFolder(PassThrough& self, const char* path)
{
  return Result(::rmdir(self.Backing(path).c_str()));
}

int SymbolicLink(PassThrough& self, const char* target, const char* path)
{
  const std::string name = self.Backing(path);
  // The target is stored as given, without the backing folder in front: whoever follows the link
  // resolves it in their own tree.
  if (::symlink(target, name.c_str()) != 0)
    return -errno;
  GiveToCaller(name);
  return 0;
}

int Rename(PassThrough& self, const char* from, const char* to, unsigned int flags)
{
  if (const int error = self.Plan().JudgeRename(from, to, flags, GivenUp); error != 0)
    return -error;
  // renameat2 rather than rename, so that flags such as RENAME_NOREPLACE reach the backing file
  // system.
  return Result(::renameat2(AT_FDCWD, self.Backing(from).c_str(), AT_FDCWD, self.Backing(to).c_str(), flags));
}

int Link(PassThrough& self, const char* from, const char* to)
{
  if (const int error = self.Plan().JudgeLink(); error != 0)
    return -error;
  return Result(::link(self.Backing(from).c_str(), self.Backing(to).c_str()));
}

int ChangeMode(PassThrough& self, const char* path, mode_t mode, fuse_file_info* file)
{
  if (file != nullptr)
    return Result(::fchmod(Descriptor(file), mode));
  return Result(::chmod(self.Backing(path).c_str(), mode));
}

int ChangeOwner(PassThrough& self, const char* path, uid_t user, gid_t group, fuse_file_info* file)
{
  if (file != nullptr)
    return Result(::fchown(Descriptor(file), user, group));
  return Result(::lchown(self.Backing(path).c_str(), user, group));
}

int Truncate(PassThrough& self, const char* path, off_t size, fuse_file_info* file)
{
  if (file != nullptr)
    return Result(::ftruncate(Descriptor(file), size));
  return Result(::truncate(self.Backing(path).c_str(), size));
}

int SetTimes(PassThrough& self, const char* path, const timespec* times, fuse_file_info* file)
{
  if (file != nullptr)
    return Result(::futimens(Descriptor(file), times));
  return Result(::utimensat(AT_FDCWD, self.Backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

// The backing file is opened with the caller's flags but O_NONBLOCK, which the plan judges at each read.
int Open(PassThrough& self, const char* path, fuse_file_info* file)
{
  if (const int error = self.Plan().JudgeOpen(); error != 0)
    return -error;
  // Only the copy passed to open loses O_NONBLOCK; file->flags keeps it for Read to look at.
  const int descriptor = ::open(self.Backing(path).c_str(), (file->flags & ~O_NONBLOCK) | O_CLOEXEC);
  if (descriptor < 0)
    return -errno;
  file->fh = static_cast<uint64_t>(descriptor);
  return 0;
}

int Create(PassThrough& self, const char* path, mode_t mode, fuse_file_info* file)
{
  // JudgeOpen is not asked here, so open-fails leaves the creation of files alone.
  const std::string name = self.Backing(path);
  const int descriptor = ::open(name.c_str(), (file->flags & ~O_NONBLOCK) | O_CREAT | O_CLOEXEC, mode);
  if (descriptor < 0)
    return -errno;
  GiveToCaller(name);
  file->fh = static_cast<uint64_t>(descriptor);
  return 0;
}

int Read(PassThrough& self, const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
  // JudgeRead may lower size through its reference. With a failure set at offset 4096, a read of
  // 4096 bytes at 2048 shrinks to 2048 bytes, and the next one, at 4096, gets the error.
  if (const int error = self.Plan().JudgeRead((file->flags & O_NONBLOCK) != 0, offset, size, GivenUp); error != 0)
    return -error;
  const ssize_t count = ::pread(Descriptor(file), buffer, size, offset);
  return count < 0 ? -errno : static_cast<int>(count);
}

int Write(PassThrough&, const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
  // On a descriptor opened with O_APPEND, Linux appends the data whatever offset says.
  const ssize_t count = ::pwrite(Descriptor(file), buffer, size, offset);
  return count < 0 ? -errno : static_cast<int>(count);
}

int StatFs(PassThrough& self, const char* path, struct statvfs* info)
{
  return Result(::statvfs(self.Backing(path).c_str(), info));
}

// A close waits for its flush, as it does on a network file system.
int Flush(PassThrough&, const char*, fuse_file_info*)
{
  // Write has already passed the data on, so nothing is left to do. The handler exists so that the
  // close sends a request the plan can hold.
  return 0;
}

int Release(PassThrough&, const char*, fuse_file_info* file)
{
  ::close(Descriptor(file));
  return 0;
}

int Sync(PassThrough&, const char*, int dataOnly, fuse_file_info* file)
{
  return Result(dataOnly != 0 ? ::fdatasync(Descriptor(file)) : ::fsync(Descriptor(file)));
}

int SetAttribute(PassThrough& self, const char* path, const char* name, const char* value, size_t size, int flags)
{
  return Result(::lsetxattr(self.Backing(path).c_str(), name, value, size, flags));
}

int GetAttribute(PassThrough& self, const char* path, const char* name, char* value, size_t size)
{
  // With size 0 the call returns the length needed, which goes back unchanged as the answer to a
  // caller sizing its buffer; ListAttributes works alike.
  const ssize_t length = ::lgetxattr(self.Backing(path).c_str(), name, value, size);
  return length < 0 ? -errno : static_cast<int>(length);
}

int ListAttributes(PassThrough& self, const char* path, char* list, size_t size)
{
  const ssize_t length = ::llistxattr(self.Backing(path).c_str(), list, size);
  return length < 0 ? -errno : static_cast<int>(length);
}

int RemoveAttribute(PassThrough& self, const char* path, const char* name)
{
  return Result(::lremovexattr(self.Backing(path).c_str(), name));
}

int OpenFolder(PassThrough& self, const char* path, fuse_file_info* file)
{
  DIR* folder = ::opendir(self.Backing(path).c_str());
  if (folder == nullptr)
    return -errno;
  file->fh = reinterpret_cast<uintptr_t>(folder);
  return 0;
}

// The whole listing at once: the library keeps it for the reads that follow.
int ReadFolder(PassThrough&, const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* file,
               fuse_readdir_flags)
{
  // The stream stays open between listings, so each one starts again from the first entry.
  DIR* folder = Folder(file);
  ::rewinddir(folder);
  while (const dirent* entry = ::readdir(folder))
  {
    struct stat info{};
    info.st_ino = entry->d_ino;
    // Only the file type is known here, not the permissions: DTTOIF turns DT_DIR (4) into S_IFDIR
    // (octal 040000).
    info.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    // Offset 0 tells the library to collect all entries itself; a nonzero answer means it can take
    // no more.
    if (fill(buffer, entry->d_name, &info, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
      break;
  }
  return 0;
}

int ReleaseFolder(PassThrough&, const char*, fuse_file_info* file)
{
  ::closedir(Folder(file));
  return 0;
}

int Lock(PassThrough&, const char*, fuse_file_info* file, int operation)
{
  // The lock sits on the backing descriptor, so two separate opens through the mount exclude each
  // other. Without LOCK_NB the call waits here and keeps its thread.
  return Result(::flock(Descriptor(file), operation));
}

fuse_operations MakeOperations()
{
  fuse_operations operations{};
  // Not wrapped in Admitted: a stall already in effect would otherwise hold the first request and
  // the mount would never start.
  operations.init = Init;
  operations.getattr = &Admitted<GetAttr>::Call;
  operations.readlink = &Admitted<ReadLink>::Call;
  operations.mknod = &Admitted<MakeNode>::Call;
  operations.mkdir = &Admitted<MakeFolder>::Call;
  operations.unlink = &Admitted<Unlink>::Call;
  operations.rmdir = &Admitted<RemoveFolder>::Call;
  operations.symlink = &Admitted<SymbolicLink>::Call;
  operations.rename = &Admitted<Rename>::Call;
  operations.link = &Admitted<Link>::Call;
  operations.chmod = &Admitted<ChangeMode>::Call;
  operations.chown = &Admitted<ChangeOwner>::Call;
  operations.truncate = &Admitted<Truncate>::Call;
  operations.utimens = &Admitted<SetTimes>::Call;
  operations.open = &Admitted<Open>::Call;
  operations.create = &Admitted<Create>::Call;
  operations.read = &Admitted<Read>::Call;
  operations.write = &Admitted<Write>::Call;
  operations.statfs = &Admitted<StatFs>::Call;
  operations.flush = &Admitted<Flush>::Call;
  operations.release = &Admitted<Release>::Call;
  operations.fsync = &Admitted<Sync>::Call;
  operations.setxattr = &Admitted<SetAttribute>::Call;
  operations.getxattr = &Admitted<GetAttribute>::Call;
  operations.listxattr = &Admitted<ListAttributes>::Call;
  operations.removexattr = &Admitted<RemoveAttribute>::Call;
  operations.opendir = &Admitted<OpenFolder>::Call;
  operations.readdir = &Admitted<ReadFolder>::Call;
  operations.releasedir = &Admitted<ReleaseFolder>::Call;
  operations.flock = &Admitted<Lock>::Call;
  return operations;
}

} // namespace

// The plan is kept by reference and must outlive this object.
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
  // Paths from FUSE begin with "/", so none is added: "/srv/data" and "/a/b" give "/srv/data/a/b".
  // A null path must not get here.
  return m_sBacking + path;
}

} // namespace hc::test
