#pragma once

#include "CrashReporter/CrashReport.h"
#include "TestEnvironment.h"

#include <map>
#include <memory>
#include <string>

namespace hc::test {

// Writes a report file of the given records (key, length, value with its terminating zero byte) and
// reads it back, as the reporter does.
inline std::unique_ptr<CrashReport> MakeReport(const std::map<std::string, std::string>& records,
                                               const std::string& name = "fixture.report")
{
  std::string bytes;
  for (const auto& record : records)
  {
    const std::string value = record.second + std::string(1, '\0');
    bytes += record.first + "\n" + std::to_string(value.size()) + "\n" + value + "\n";
  }
  const std::string path = TempDir() + "/" + name;
  WriteFileBytes(path, bytes);
  std::unique_ptr<CrashReport> report(new CrashReport());
  if (!report->Read(Util::FilePath(String(path.c_str()))))
    return nullptr;
  return report;
}

} // namespace hc::test
