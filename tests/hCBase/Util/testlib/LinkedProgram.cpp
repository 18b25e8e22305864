// A program that links the base library and uses it as any program does, and makes its process-wide
// choices only when told to (--start). Its exit code says what the process holds at its end, one bit
// for each choice: 1 standard input is open, 2 SIGPIPE is handled, 4 SIGXFSZ is handled.
#include "Util/NamedFile.h"
#include "Util/ProcessStart.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool Handled(int signal)
{
  struct sigaction now = {};
  return ::sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::strcmp(argv[1], "--start") == 0)
    Util::PrepareProcessStart();
  const String folder(argc > 2 ? argv[2] : "/tmp");
  Util::NamedFile::OpenToRead("/proc/self/stat", 1 << 20);
  Util::NamedFile::OpenToWrite(folder + "/written", Util::NamedFile::Writing::Replace, 0600);
  String name = folder + "/uniqueXXXXXX";
  Util::NamedFile::CreateUnique(name, 0600);
  return (::fcntl(STDIN_FILENO, F_GETFD) >= 0 ? 1 : 0) | (Handled(SIGPIPE) ? 2 : 0) | (Handled(SIGXFSZ) ? 4 : 0);
}
