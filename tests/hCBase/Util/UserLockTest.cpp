#include "Util/UserLock.h"

#include "FuseFixture.h"
#include "ScopedEnv.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Removals by this test program go through here: the next one first lets what a test put here happen,
// as another process would between a holder's look at its lock file and its removal of it.
namespace {
std::function<void()> g_beforeTheNextUnlink;
} // namespace

extern "C" __attribute__((visibility("default"))) int unlinkat(int folder, const char* name, int flags)
{
  if (g_beforeTheNextUnlink)
  {
    const std::function<void()> meanwhile = std::move(g_beforeTheNextUnlink);
    g_beforeTheNextUnlink = nullptr;
    meanwhile();
  }
  static const auto next = reinterpret_cast<int (*)(int, const char*, int)>(dlsym(RTLD_NEXT, "unlinkat"));
  return next(folder, name, flags);
}

namespace {

using Util::UserLock;

// The names in a folder, each followed by a space; "-" when there is no such folder.
std::string LockFolderEntries(const std::string& dir)
{
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr)
    return "-";
  std::string all;
  while (const dirent* entry = readdir(folder))
    if (entry->d_name[0] != '.')
      all += std::string(entry->d_name) + " ";
  closedir(folder);
  return all;
}

std::vector<UserLock::Base> Bases(std::initializer_list<std::string> paths)
{
  std::vector<UserLock::Base> bases;
  for (const std::string& path : paths)
    bases.push_back({path, false});
  return bases;
}

// Runs body on a thread of its own in a mount namespace of its own, so that what it mounts is seen by it
// alone and goes with it; why it could not, empty when it ran.
std::string WithMountsOfItsOwn(const std::function<void()>& body)
{
  if (geteuid() != 0)
    return "mounting takes root";
  std::string why;
  std::thread apart([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    {
      why = std::string("no mount namespace of its own: ") + std::strerror(errno);
      return;
    }
    body();
  });
  apart.join();
  return why;
}

// A tmpfs of a few inodes at path.
void MountSmallTmpfs(const std::string& path)
{
  ASSERT_EQ(mount("tmpfs", path.c_str(), "tmpfs", 0, "nr_inodes=8,mode=0700"), 0) << std::strerror(errno);
}

// Uses every inode left on the tmpfs at path: no file or folder more can be made there.
void Fill(const std::string& path)
{
  for (int i = 0;; ++i)
  {
    const int made = open((path + "/fill" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (made < 0)
    {
      ASSERT_EQ(errno, ENOSPC);
      ASSERT_GT(i, 1);
      break;
    }
    close(made);
  }
}

// Frees room that Fill took.
void FreeRoom(const std::string& path)
{
  ASSERT_EQ(unlink((path + "/fill0").c_str()), 0);
  ASSERT_EQ(unlink((path + "/fill1").c_str()), 0);
}

// The home /etc/passwd gives the user, read apart from the C library's lookup.
std::string HomeInPasswd(uid_t user)
{
  std::ifstream passwd("/etc/passwd");
  std::string line;
  while (std::getline(passwd, line))
  {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ':');)
      fields.push_back(field);
    if (fields.size() >= 6 && fields[2] == std::to_string(user))
      return fields[5];
  }
  return std::string();
}

} // namespace

// Held once among the user's processes, in each of its folders: a second taker finds it held through any
// one of them; let go, its files are gone, and it can be taken again.
TEST(UserLockTest, OneHolderAtATimeAndNoFileLeftBehind)
{
  const std::string runtime = hc::test::MakeTempSubdir("runtime");
  const std::string cache = hc::test::MakeTempSubdir("usercache");
  UserLock first(Bases({runtime, cache}), "program", "report-1-2.lock");
  ASSERT_EQ(first.GetState(), UserLock::State::Held);
  EXPECT_EQ(LockFolderEntries(runtime + "/program"), "report-1-2.lock ");
  EXPECT_EQ(LockFolderEntries(cache + "/program"), "report-1-2.lock ");
  for (const auto& bases : {Bases({runtime, cache}), Bases({runtime}), Bases({cache}), Bases({cache, runtime})})
  {
    UserLock second(bases, "program", "report-1-2.lock");
    EXPECT_EQ(second.GetState(), UserLock::State::HeldElsewhere);
    UserLock other(bases, "program", "report-1-3.lock");
    EXPECT_EQ(other.GetState(), UserLock::State::Held);
  }
  // The second takers, which never held it, took nothing away.
  EXPECT_EQ(LockFolderEntries(runtime + "/program"), "report-1-2.lock ");
  EXPECT_EQ(LockFolderEntries(cache + "/program"), "report-1-2.lock ");
  first.Release();
  EXPECT_EQ(LockFolderEntries(runtime + "/program"), "");
  EXPECT_EQ(LockFolderEntries(cache + "/program"), "");
  UserLock again(Bases({runtime, cache}), "program", "report-1-2.lock");
  EXPECT_EQ(again.GetState(), UserLock::State::Held);

  // A folder reached twice, through a link, is one place: the taker does not find its own lock there.
  const std::string link = hc::test::TempDir() + "/runtime-link";
  ASSERT_EQ(symlink(runtime.c_str(), link.c_str()), 0);
  UserLock twice(Bases({runtime, link}), "program", "report-1-4.lock");
  EXPECT_EQ(twice.GetState(), UserLock::State::Held);
}

// Only a folder of the user's own that nobody else may change holds the lock; in the program's own
// folder there, which nobody else may even enter. The cache folder is made when missing inside a folder
// of the user's own, the runtime folder never. A lock file name that another process made a link does not
// lead the lock elsewhere.
TEST(UserLockTest, OnlyAFolderOfTheUsersOwnHoldsTheLock)
{
  const std::string base = hc::test::TempDir();
  const std::string runtime = hc::test::MakeTempSubdir("runtime");
  const std::string home = hc::test::MakeTempSubdir("home");
  const std::string cache = home + "/.cache";
  const std::string target = base + "/target";
  struct Case
  {
    const char* m_what;
    mode_t m_runtimeMode; // 0: no runtime folder
    uid_t m_runtimeOwner; // 0: the test's own
    mode_t m_homeMode;
    mode_t m_cacheMode; // 0: no cache folder
    const char* m_expected; // the folders it is held in
  };
  ASSERT_EQ(rmdir(runtime.c_str()), 0);
  const Case cases[] = {
    {"both folders", 0700, 0, 0700, 0700, "runtime cache"},
    {"a runtime folder others may look into", 0755, 0, 0700, 0700, "runtime cache"},
    {"a runtime folder others may write to", 0777, 0, 0700, 0700, "cache"},
    {"a runtime folder the group may write to", 0770, 0, 0700, 0700, "cache"},
    {"a runtime folder of another user", 0700, 65534, 0700, 0700, "cache"},
    {"no runtime folder", 0, 0, 0700, 0700, "cache"},
    {"no runtime folder and a cache folder others may write to", 0, 0, 0700, 0777, ""},
    {"a cache folder made", 0700, 0, 0755, 0, "runtime cache"},
    {"a cache folder not made in a home others may write to", 0700, 0, 0777, 0, "runtime"},
    {"neither folder usable", 0777, 0, 0700, 0777, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_what);
    if (c.m_runtimeMode != 0)
    {
      ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
      ASSERT_EQ(chmod(runtime.c_str(), c.m_runtimeMode), 0);
      ASSERT_EQ(chown(runtime.c_str(), c.m_runtimeOwner == 0 ? geteuid() : c.m_runtimeOwner, -1), 0);
    }
    ASSERT_EQ(chmod(home.c_str(), c.m_homeMode), 0);
    if (c.m_cacheMode != 0)
    {
      ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
      ASSERT_EQ(chmod(cache.c_str(), c.m_cacheMode), 0);
    }
    {
      UserLock lock({{runtime, false}, {cache, true}}, "program", "report.lock");
      EXPECT_EQ(lock.GetState(), *c.m_expected != '\0' ? UserLock::State::Held : UserLock::State::Unavailable);
      std::string held;
      for (const auto& [name, folder] : {std::make_pair("runtime", runtime), std::make_pair("cache", cache)})
        if (LockFolderEntries(folder + "/program") == "report.lock ")
          held += held.empty() ? name : std::string(" ") + name;
      EXPECT_EQ(held, c.m_expected);
      struct stat info;
      for (const std::string& folder : {runtime, cache})
        if (LockFolderEntries(folder + "/program") == "report.lock ")
        {
          ASSERT_EQ(stat((folder + "/program").c_str(), &info), 0);
          EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
      if (c.m_cacheMode == 0 && *c.m_expected != '\0')
      {
        ASSERT_EQ(stat(cache.c_str(), &info) == 0, std::string(c.m_expected).find("cache") != std::string::npos);
      }
    }
    for (const std::string& folder : {runtime, cache})
    {
      rmdir((folder + "/program").c_str());
      rmdir(folder.c_str());
    }
  }

  // The program's folder made open to others beforehand is not used.
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((runtime + "/program").c_str(), 0777), 0);
  ASSERT_EQ(chmod((runtime + "/program").c_str(), 0777), 0);
  EXPECT_EQ(UserLock(Bases({runtime}), "program", "report.lock").GetState(), UserLock::State::Unavailable);
  ASSERT_EQ(chmod((runtime + "/program").c_str(), 0700), 0);

  // A link planted under the lock's name is neither followed nor taken for the lock.
  hc::test::WriteFileBytes(target, "kept");
  ASSERT_EQ(symlink(target.c_str(), (runtime + "/program/report.lock").c_str()), 0);
  EXPECT_EQ(UserLock(Bases({runtime}), "program", "report.lock").GetState(), UserLock::State::Unavailable);
  EXPECT_EQ(hc::test::ReadFileBytes(target), "kept");
}

// The user's folders come from the user's id alone: the runtime folder the system makes for it, then the
// cache folder under the home the password database gives.
TEST(UserLockTest, TheFoldersComeFromTheUsersId)
{
  struct Case
  {
    uid_t m_user;
    std::string m_home; // as /etc/passwd gives it; empty: no entry
  };
  // A user id far past any that an account is given has no entry.
  const uid_t unknown = 3999999999u;
  ASSERT_EQ(HomeInPasswd(unknown), "");
  const Case cases[] = {{0, HomeInPasswd(0)}, {geteuid(), HomeInPasswd(geteuid())}, {unknown, ""}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_user);
    std::string expected = "/run/user/" + std::to_string(c.m_user) + " kept";
    if (!c.m_home.empty())
      expected += " " + (c.m_home == "/" ? std::string() : c.m_home) + "/.cache made";
    std::string folders;
    for (const UserLock::Base& base : UserLock::FoldersOf(c.m_user))
      folders += std::string(folders.empty() ? "" : " ") + base.m_sPath + (base.m_bMadeWhenMissing ? " made" : " kept");
    EXPECT_EQ(folders, expected);
  }
}

// Two reporters of one user started from different shells (one without XDG_RUNTIME_DIR, one with another
// HOME and XDG_CACHE_HOME) take the same lock. Here the user's runtime folder and home are tmpfs of the
// test's own, in a mount namespace only the test sees.
TEST(UserLockTest, TakersInDifferentEnvironmentsAgree)
{
  const std::string elsewhere = hc::test::MakeTempSubdir("elsewhere");
  const std::string home = HomeInPasswd(geteuid());
  if (home.empty() || home == "/")
    GTEST_SKIP() << "the user has no home of its own in /etc/passwd";
  // The test's folders must stay in sight under the tmpfs put over the home and /run.
  for (const std::string& covered : {home + "/", std::string("/run/")})
    if (elsewhere.compare(0, covered.size(), covered) == 0)
      GTEST_SKIP() << "the test's folders are under " << covered;
  const std::string why = WithMountsOfItsOwn([&] {
    const std::string runtime = "/run/user/" + std::to_string(geteuid());
    ASSERT_EQ(mount("tmpfs", "/run", "tmpfs", 0, "mode=0755"), 0) << std::strerror(errno);
    ASSERT_EQ(mkdir("/run/user", 0755), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(mount("tmpfs", home.c_str(), "tmpfs", 0, "mode=0700"), 0) << std::strerror(errno);
    struct Environment
    {
      const char* m_what;
      const char* m_runtime;
      const char* m_home;
    };
    const Environment environments[] = {
      {"a desktop session", runtime.c_str(), home.c_str()},
      {"a login shell without a runtime folder", nullptr, home.c_str()},
      {"another runtime folder and home", elsewhere.c_str(), elsewhere.c_str()},
    };
    for (const Environment& first : environments)
      for (const Environment& second : environments)
      {
        SCOPED_TRACE(std::string(first.m_what) + ", then " + second.m_what);
        std::unique_ptr<UserLock> held;
        {
          hc::test::ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", first.m_runtime);
          hc::test::ScopedEnv homeVariable("HOME", first.m_home);
          hc::test::ScopedEnv cacheVariable("XDG_CACHE_HOME", first.m_home);
          held = std::make_unique<UserLock>("program", "report-5-6.lock");
        }
        ASSERT_EQ(held->GetState(), UserLock::State::Held);
        hc::test::ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", second.m_runtime);
        hc::test::ScopedEnv homeVariable("HOME", second.m_home);
        hc::test::ScopedEnv cacheVariable("XDG_CACHE_HOME", second.m_home);
        EXPECT_EQ(UserLock("program", "report-5-6.lock").GetState(), UserLock::State::HeldElsewhere);
        EXPECT_EQ(LockFolderEntries(runtime + "/program"), "report-5-6.lock ");
        EXPECT_EQ(LockFolderEntries(home + "/.cache/program"), "report-5-6.lock ");
        EXPECT_EQ(LockFolderEntries(elsewhere), "");
      }
  });
  if (!why.empty())
    GTEST_SKIP() << why;
}

// A runtime folder on a full tmpfs (no file more can be made there) still gives a lock, in the cache
// folder; and two takers that found the runtime folder full and not full still agree.
TEST(UserLockTest, AFullFolderStillGivesALockBothTakersAgreeOn)
{
  const std::string runtime = hc::test::MakeTempSubdir("fullruntime");
  const std::string cache = hc::test::MakeTempSubdir("fullcache");
  const auto bases = Bases({runtime, cache});
  const std::string why = WithMountsOfItsOwn([&] {
    struct Case
    {
      const char* m_what;
      bool m_bProgramFolderMade; // before the runtime folder fills
      bool m_bFullForTheFirst;
      bool m_bFullForTheSecond;
      const char* m_firstHolds; // the runtime folder's entries while the first holds it
    };
    const Case cases[] = {
      {"full with the program's folder there", true, true, true, ""},
      {"full without the program's folder", false, true, true, "-"},
      {"full for the first taker only", true, true, false, ""},
      {"full for the second taker only", true, false, true, "report-7-8.lock "},
    };
    for (const Case& c : cases)
    {
      SCOPED_TRACE(c.m_what);
      MountSmallTmpfs(runtime);
      if (c.m_bProgramFolderMade)
      {
        ASSERT_EQ(mkdir((runtime + "/program").c_str(), 0700), 0);
      }
      if (c.m_bFullForTheFirst)
        Fill(runtime);
      UserLock first(bases, "program", "report-7-8.lock");
      EXPECT_EQ(first.GetState(), UserLock::State::Held);
      EXPECT_EQ(LockFolderEntries(runtime + "/program"), c.m_firstHolds);
      EXPECT_EQ(LockFolderEntries(cache + "/program"), "report-7-8.lock ");
      if (c.m_bFullForTheFirst && !c.m_bFullForTheSecond)
        FreeRoom(runtime);
      if (!c.m_bFullForTheFirst && c.m_bFullForTheSecond)
        Fill(runtime);
      EXPECT_EQ(UserLock(bases, "program", "report-7-8.lock").GetState(), UserLock::State::HeldElsewhere);
      // The second taker's file in the runtime folder went with its refusal.
      EXPECT_EQ(LockFolderEntries(runtime + "/program"), c.m_firstHolds);
      first.Release();
      EXPECT_EQ(LockFolderEntries(cache + "/program"), "");
      ASSERT_EQ(umount2(runtime.c_str(), MNT_DETACH), 0);
    }
  });
  if (!why.empty())
    GTEST_SKIP() << why;
}

// The process's end lets go of every lock still held and waits, within its bound, for the releases started
// aside: a removal that a stopped file system holds is not waited for past the bound, and one that ends
// leaves no file behind.
TEST(UserLockTest, TheProcesssEndLetsGoOfEveryLock)
{
  const std::string runtime = hc::test::MakeTempSubdir("endruntime");
  const std::string cache = hc::test::MakeTempSubdir("endcache");
  {
    UserLock kept(Bases({runtime, cache}), "program", "report-9-8.lock");
    ASSERT_EQ(kept.GetState(), UserLock::State::Held);
    UserLock released(Bases({runtime, cache}), "program", "report-9-7.lock");
    released.ReleaseAside();
    EXPECT_TRUE(UserLock::LetGoOfAll(20000));
    EXPECT_EQ(LockFolderEntries(runtime + "/program"), "");
    EXPECT_EQ(LockFolderEntries(cache + "/program"), "");
    EXPECT_EQ(UserLock(Bases({runtime, cache}), "program", "report-9-8.lock").GetState(), UserLock::State::Held);
  }
  EXPECT_EQ(LockFolderEntries(runtime + "/program"), "");

  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  hc::test::FuseFixture fuse;
  ASSERT_EQ(fuse.Problem(), "");
  ASSERT_EQ(chmod(fuse.BackingPath().c_str(), 0700), 0);
  struct Case
  {
    const char* m_what;
    bool m_bReleasedAside; // before the end; otherwise still held at the end
  };
  for (const Case& c : {Case{"released aside", true}, Case{"still held", false}})
  {
    SCOPED_TRACE(c.m_what);
    UserLock lock(Bases({fuse.MountPath()}), "program", "report-9-9.lock");
    ASSERT_EQ(lock.GetState(), UserLock::State::Held);
    ASSERT_EQ(LockFolderEntries(fuse.BackingPath() + "/program"), "report-9-9.lock ");
    ASSERT_EQ("ok", fuse.Command("unlink-waits"));
    if (c.m_bReleasedAside)
      lock.ReleaseAside();
    EXPECT_FALSE(UserLock::LetGoOfAll(100));
    EXPECT_EQ(LockFolderEntries(fuse.BackingPath() + "/program"), "report-9-9.lock ");
    ASSERT_EQ("ok", fuse.Command("answer"));
    EXPECT_TRUE(UserLock::LetGoOfAll(20000));
    EXPECT_EQ(LockFolderEntries(fuse.BackingPath() + "/program"), "");
  }
}

// A cleaner (a timer that empties old files, a user's rm) may remove a lock file while its holder holds
// it; a second taker then makes its own under the name, and holds it. The first holder's letting go must
// leave that file, the second's lock, where it is: a third taker still finds the lock held. Without /proc
// the lock is taken all the same: the files are reached relative to the folder's descriptor.
TEST(UserLockTest, AHolderLetsGoOfItsOwnFileOnly)
{
  const std::string runtime = hc::test::MakeTempSubdir("cleanedruntime");
  const std::string cache = hc::test::MakeTempSubdir("cleanedcache");
  const auto bases = Bases({runtime, cache});
  const std::string name = "report-3-4.lock";
  auto first = std::make_unique<UserLock>(bases, "program", name);
  ASSERT_EQ(first->GetState(), UserLock::State::Held);
  for (const std::string& folder : {runtime, cache})
    ASSERT_EQ(unlink((folder + "/program/" + name).c_str()), 0);
  UserLock second(bases, "program", name);
  ASSERT_EQ(second.GetState(), UserLock::State::Held);
  first.reset();
  EXPECT_EQ(LockFolderEntries(runtime + "/program"), name + " ");
  EXPECT_EQ(LockFolderEntries(cache + "/program"), name + " ");
  EXPECT_EQ(UserLock(bases, "program", name).GetState(), UserLock::State::HeldElsewhere);
  second.Release();

  const std::string why = WithMountsOfItsOwn([&] {
    ASSERT_EQ(umount2("/proc", MNT_DETACH), 0) << std::strerror(errno);
    ASSERT_NE(access("/proc/self/fd", F_OK), 0);
    UserLock held(bases, "program", name);
    EXPECT_EQ(held.GetState(), UserLock::State::Held);
    EXPECT_EQ(LockFolderEntries(runtime + "/program"), name + " ");
    EXPECT_EQ(UserLock(bases, "program", name).GetState(), UserLock::State::HeldElsewhere);
    held.Release();
    EXPECT_EQ(LockFolderEntries(runtime + "/program"), "");
  });
  if (!why.empty())
    GTEST_SKIP() << why;
}

namespace {

// What the kernel says a thread of this process is in: the number of the call it waits in, or its wait
// channel.
std::string ThreadFile(pid_t thread, const char* what)
{
  return hc::test::ReadFileBytes("/proc/self/task/" + std::to_string(thread) + "/" + what);
}

} // namespace

// The holder's look at its name and its removal of it cannot straddle another taker's making of a file
// there: right before the holder's removal (its look done), a cleaner removes the file and a second taker
// comes; the second waits for its turn at the folder, and the holder's removal, once it goes on, finds
// nothing to take from it.
TEST(UserLockTest, AHoldersRemovalAndAnotherTakersMakingTakeTurns)
{
  const std::string runtime = hc::test::MakeTempSubdir("turnsruntime");
  const auto bases = Bases({runtime});
  const std::string name = "report-5-7.lock";
  UserLock first(bases, "program", name);
  ASSERT_EQ(first.GetState(), UserLock::State::Held);
  std::unique_ptr<UserLock> second;
  std::atomic<bool> taken{false};
  std::thread take;
  g_beforeTheNextUnlink = [&] {
    EXPECT_EQ(unlink((runtime + "/program/" + name).c_str()), 0);
    std::atomic<pid_t> taking{0};
    take = std::thread([&] {
      taking.store(gettid());
      second = std::make_unique<UserLock>(bases, "program", name);
      taken.store(true);
    });
    // The second taker has its lock, or waits for its turn at the folder.
    const std::string turn = std::to_string(SYS_flock) + " ";
    for (int round = 0; round < 2000 && !taken.load() &&
                        (taking.load() == 0 || ThreadFile(taking.load(), "syscall").rfind(turn, 0) != 0);
         ++round)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  first.Release();
  take.join();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->GetState(), UserLock::State::Held);
  EXPECT_EQ(LockFolderEntries(runtime + "/program"), name + " ");
  EXPECT_EQ(UserLock(bases, "program", name).GetState(), UserLock::State::HeldElsewhere);
}
