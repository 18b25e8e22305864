#include "Util/UserLock.h"

#include "ScopedEnv.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

// Held once among the user's processes: a second taker finds it held; let go, its file is gone, and it
// can be taken again.
TEST(UserLockTest, OneHolderAtATimeAndNoFileLeftBehind)
{
  const std::string runtime = hc::test::MakeTempSubdir("runtime");
  hc::test::ScopedEnv variable("XDG_RUNTIME_DIR", runtime.c_str());
  UserLock first("program", "report-1-2.lock");
  ASSERT_EQ(first.GetState(), UserLock::State::Held);
  EXPECT_EQ(LockFolderEntries(runtime + "/program"), "report-1-2.lock ");
  {
    UserLock second("program", "report-1-2.lock");
    EXPECT_EQ(second.GetState(), UserLock::State::HeldElsewhere);
    UserLock other("program", "report-1-3.lock");
    EXPECT_EQ(other.GetState(), UserLock::State::Held);
  }
  // The second taker, which never held it, took nothing away.
  EXPECT_EQ(LockFolderEntries(runtime + "/program"), "report-1-2.lock ");
  first.Release();
  EXPECT_EQ(LockFolderEntries(runtime + "/program"), "");
  UserLock again("program", "report-1-2.lock");
  EXPECT_EQ(again.GetState(), UserLock::State::Held);
}

// Only a folder of the user's own that nobody else may change holds the lock: the runtime folder, else
// the cache folder, checked alike; in the program's own folder there, which nobody else may even enter.
// A lock file name that another process made a link does not lead the lock elsewhere.
TEST(UserLockTest, OnlyAFolderOfTheUsersOwnHoldsTheLock)
{
  const std::string base = hc::test::TempDir();
  const std::string runtime = hc::test::MakeTempSubdir("runtime");
  const std::string cache = hc::test::MakeTempSubdir("usercache");
  const std::string target = base + "/target";
  struct Case
  {
    const char* m_what;
    mode_t m_runtimeMode;
    uid_t m_runtimeOwner; // 0: the test's own
    const char* m_runtime; // XDG_RUNTIME_DIR; nullptr: unset
    mode_t m_cacheMode;
    const char* m_expected; // where the lock is held: "runtime", "cache", or nullptr for nowhere
  };
  const Case cases[] = {
    {"the runtime folder", 0700, 0, "runtime", 0700, "runtime"},
    {"a runtime folder others may look into", 0755, 0, "runtime", 0700, "runtime"},
    {"a runtime folder others may write to", 0777, 0, "runtime", 0700, "cache"},
    {"a runtime folder the group may write to", 0770, 0, "runtime", 0700, "cache"},
    {"a runtime folder of another user", 0700, 65534, "runtime", 0700, "cache"},
    {"a relative runtime folder", 0700, 0, "relative", 0700, "cache"},
    {"no runtime folder", 0700, 0, nullptr, 0700, "cache"},
    {"neither folder usable", 0777, 0, "runtime", 0777, nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_what);
    ASSERT_EQ(chmod(runtime.c_str(), c.m_runtimeMode), 0);
    ASSERT_EQ(chown(runtime.c_str(), c.m_runtimeOwner == 0 ? geteuid() : c.m_runtimeOwner, -1), 0);
    ASSERT_EQ(chmod(cache.c_str(), c.m_cacheMode), 0);
    const std::string runtimeValue = c.m_runtime == nullptr                       ? std::string()
                                     : std::string(c.m_runtime) == "runtime" ? runtime
                                                                                  : std::string("runtime");
    hc::test::ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", c.m_runtime == nullptr ? nullptr : runtimeValue.c_str());
    hc::test::ScopedEnv cacheVariable("XDG_CACHE_HOME", cache.c_str());
    {
      UserLock lock("program", "report.lock");
      EXPECT_EQ(lock.GetState(), c.m_expected != nullptr ? UserLock::State::Held : UserLock::State::Unavailable);
      const std::string held = c.m_expected == nullptr ? std::string("-")
                               : std::string(c.m_expected) == "runtime" ? runtime
                                                                        : cache;
      if (c.m_expected != nullptr)
      {
        EXPECT_EQ(LockFolderEntries(held + "/program"), "report.lock ");
        struct stat info;
        ASSERT_EQ(stat((held + "/program").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
      }
    }
    ASSERT_EQ(chown(runtime.c_str(), geteuid(), -1), 0);
    for (const std::string& folder : {runtime, cache})
      rmdir((folder + "/program").c_str());
  }

  // The program's folder made open to others beforehand is not used.
  ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((runtime + "/program").c_str(), 0777), 0);
  ASSERT_EQ(chmod((runtime + "/program").c_str(), 0777), 0);
  {
    hc::test::ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", runtime.c_str());
    hc::test::ScopedEnv cacheVariable("XDG_CACHE_HOME", nullptr);
    hc::test::ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(UserLock("program", "report.lock").GetState(), UserLock::State::Unavailable);
  }
  ASSERT_EQ(chmod((runtime + "/program").c_str(), 0700), 0);

  // A link planted under the lock's name is neither followed nor taken for the lock.
  hc::test::WriteFileBytes(target, "kept");
  ASSERT_EQ(symlink(target.c_str(), (runtime + "/program/report.lock").c_str()), 0);
  {
    hc::test::ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", runtime.c_str());
    EXPECT_EQ(UserLock("program", "report.lock").GetState(), UserLock::State::Unavailable);
  }
  EXPECT_EQ(hc::test::ReadFileBytes(target), "kept");
}
