/*
 * Gives each test a temporary folder of its own and points the XDG variables into it. A GoogleTest
 * listener makes the folder before a test and removes it afterwards, and g_tempDir holds its path
 * in between. An empty g_tempDir means there is no folder, and TempDir() then makes one.
 */
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <ftw.h>

namespace hc::test {
namespace {

std::string g_tempDir;

// Returning 0 keeps nftw walking even when an entry could not be removed.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
  ::remove(path);
  return 0;
}

void RemoveTree(const std::string& path)
{
  // FTW_DEPTH reaches a folder after its contents, as remove() takes only empty folders; FTW_PHYS
  // removes links without following them.
  if (!path.empty())
    ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void MakeTestFolders()
{
  std::string base = ::getenv("TMPDIR") ? ::getenv("TMPDIR") : "/tmp";
  std::string pattern = base + "/hctest-XXXXXX";
  // mkdtemp writes the final name over the X's in place, so pattern holds the real path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr)
    std::abort();
  g_tempDir = pattern;
  for (const char* sub : {"config", "data", "cache"})
    ::mkdir((g_tempDir + "/" + sub).c_str(), 0700);
  ::setenv("XDG_CONFIG_HOME", (g_tempDir + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (g_tempDir + "/data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (g_tempDir + "/cache").c_str(), 1);
}

class PerTestFolders : public ::testing::EmptyTestEventListener
{
  void OnTestStart(const ::testing::TestInfo&) override { MakeTestFolders(); }

  void OnTestEnd(const ::testing::TestInfo&) override
  {
    if (::getenv("HC_KEEP_TEST_FILES") == nullptr)
      RemoveTree(g_tempDir);
    g_tempDir.clear();
  }
};

} // namespace

const std::string& TempDir()
{
  // The child of a death test hears no test events, so it makes its folders when first asked: its
  // files must never land at the root.
  if (g_tempDir.empty())
    MakeTestFolders();
  return g_tempDir;
}

std::string MakeTempSubdir(const std::string& name)
{
  std::string path = TempDir() + "/" + name;
  ::mkdir(path.c_str(), 0700);
  return path;
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed ASSERT leaves only this function; the caller runs on.
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadFileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void InstallPerTestFolders()
{
  ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestFolders);
}

} // namespace hc::test
