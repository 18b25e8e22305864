#include "CrashReporter/App/ReportFile.h"

#include "CrashReporter/CrashReport.h"
#include "CrashReporter/RegularFile.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace UI {

ReportFile::ReportFile(const String& path)
  : m_sPath(path)
  , m_pFile(new Crash::RegularFile(path))
{
  switch (m_pFile->GetState())
  {
  case Crash::RegularFile::State::Open:
    m_kind = ReportFileKind::Regular;
    break;
  case Crash::RegularFile::State::NotAFile:
    m_kind = ReportFileKind::Other;
    break;
  case Crash::RegularFile::State::Missing:
  case Crash::RegularFile::State::Unreadable:
    m_kind = S_ISREG(m_pFile->GetType()) ? ReportFileKind::Regular : ReportFileKind::Missing;
    break;
  }
}

ReportFile::~ReportFile() = default;

String ReportFile::DescribeProblem() const
{
  if (m_sPath.IsEmpty())
    return "no path given";
  const mode_t type = m_pFile->GetType();
  if (m_kind == ReportFileKind::Missing)
    return std::strerror(m_pFile->GetError());
  if (S_ISDIR(type))
    return "is a folder, not a crash report file";
  if (S_ISFIFO(type))
    return "is a FIFO, not a crash report file";
  if (!S_ISREG(type))
    return "is a device or socket, not a crash report file";
  return "is not a crash report file";
}

bool ReportFile::Read(CrashReport& report)
{
  const bool read = report.Read(*m_pFile);
  m_pFile->Close();
  return read;
}

void ReportFile::Remove()
{
  if (!m_sPath.IsEmpty())
    ::unlink(m_sPath.c_str());
}

} // namespace UI
