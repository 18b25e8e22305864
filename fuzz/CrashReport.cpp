#include "CrashReporter/CrashReport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// A report file is whatever a crashing process left on disk: any bytes must read without harm, and
// a failed read must leave consistent tables.
namespace {

// The one scratch file of the run, removed at exit.
struct ScratchFile
{
  ScratchFile()
    : m_path(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/hcfuzz-report-XXXXXX")
  {
    const int fd = ::mkstemp(m_path.data());
    if (fd >= 0)
      ::close(fd);
  }
  ~ScratchFile() { std::remove(m_path.c_str()); }

  std::string m_path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const ScratchFile scratch;
  const std::string& path = scratch.m_path;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  CrashReport report;
  report.Read(Util::FilePath(path.c_str()));
  report.GetProductDisplayName();
  report.GetRefconID();
  for (const auto& parameter : report.GetServerParameters())
    (void)parameter.second.Length();
  return 0;
}
