#pragma once

#include "Util/NamedFile.h"
#include "Util/String.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// What the tests of the name removal share.
namespace hc::test {

inline String PathText(const std::string& bytes)
{
  return String(bytes.c_str());
}

inline Util::NamedFile OpenedAndRead(const std::string& path)
{
  Util::NamedFile file = Util::NamedFile::OpenToRead(PathText(path), 1 << 20);
  std::string bytes;
  EXPECT_TRUE(file.ReadRest(bytes)) << path;
  return file;
}

// The names in a folder, sorted, each followed by a space; names starting with one of the prefixes are
// shown as that prefix alone.
inline std::string Entries(const std::string& dir,
                           const std::vector<std::string>& prefixes = {"r.kept-", ".removing-"})
{
  std::vector<std::string> names;
  if (DIR* folder = opendir(dir.c_str()))
  {
    while (const dirent* entry = readdir(folder))
    {
      std::string name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      for (const std::string& prefix : prefixes)
        if (name.compare(0, prefix.size(), prefix) == 0)
          name = prefix;
      names.push_back(name);
    }
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& name : names)
    all += name + " ";
  return all;
}

// Waits, a minute at most, until the thread waits in the call of that number, as the kernel tells.
inline bool AwaitCall(const std::atomic<pid_t>& thread, long call)
{
  const std::string number = std::to_string(call) + " ";
  for (int round = 0; round < 6000; ++round)
  {
    if (thread.load() != 0 &&
        hc::test::ReadFileBytes("/proc/self/task/" + std::to_string(thread.load()) + "/syscall").rfind(number, 0) == 0)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

} // namespace hc::test
