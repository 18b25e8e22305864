#pragma once

#include <string>

namespace hc::test {

// The private folder of the running test. Every test gets a fresh one, and XDG_CONFIG_HOME,
// XDG_DATA_HOME and XDG_CACHE_HOME point into it while the test runs, so no test sees the preferences
// or files of another (or of the user running the suite).
const std::string& TempDir();

// Makes a fresh sub-folder of TempDir() and returns its path (without a trailing "/").
std::string MakeTempSubdir(const std::string& name);

// Writes bytes to a file, creating or replacing it; fails the current test when it cannot.
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Reads a whole file; an empty string when it cannot be read.
std::string ReadFileBytes(const std::string& path);

} // namespace hc::test
