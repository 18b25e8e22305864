#include "Util/ProcessStart.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace hc::test {
void InstallPerTestFolders();
}

int main(int argc, char** argv)
{
  // The code under test runs as in the program: with its process-wide choices made first.
  Util::PrepareProcessStart();
  // The suite must behave the same whatever the caller's environment holds.
  ::setenv("LANG", "C.UTF-8", 1);
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("GDK_SCALE", "1", 0);
  ::setenv("NO_AT_BRIDGE", "1", 0);
  // The certificates trusted are the system's unless a test names its own, here and in the curl a test
  // compares with.
  ::unsetenv("SSL_CERT_FILE");
  ::unsetenv("SSL_CERT_DIR");
  ::unsetenv("CURL_CA_BUNDLE");
  std::setlocale(LC_ALL, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  hc::test::InstallPerTestFolders();
  return RUN_ALL_TESTS();
}
