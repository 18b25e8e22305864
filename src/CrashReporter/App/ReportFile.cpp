#include "CrashReporter/App/ReportFile.h"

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

void RemoveReportFile(const Util::FilePath& path)
{
  if (!path.IsEmpty())
    unlink(path.GetString().c_str());
}

} // namespace UI
