#include "CrashReporter/App/ReportFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace UI {

ReportFileKind InspectReportFile(const Util::FilePath& path)
{
  if (path.IsEmpty())
    return ReportFileKind::Missing;
  struct stat info;
  if (stat(path.GetString().c_str(), &info) != 0)
    return ReportFileKind::Missing;
  return S_ISREG(info.st_mode) ? ReportFileKind::Regular : ReportFileKind::Other;
}

String DescribeReportFileProblem(const Util::FilePath& path)
{
  if (path.IsEmpty())
    return "no path given";
  struct stat info;
  if (stat(path.GetString().c_str(), &info) != 0)
    return std::strerror(errno);
  if (S_ISDIR(info.st_mode))
    return "is a folder, not a crash report file";
  if (S_ISFIFO(info.st_mode))
    return "is a FIFO, not a crash report file";
  if (!S_ISREG(info.st_mode))
    return "is a device or socket, not a crash report file";
  return "is not a crash report file";
}

void RemoveReportFile(const Util::FilePath& path)
{
  if (!path.IsEmpty())
    unlink(path.GetString().c_str());
}

} // namespace UI
