#include "CrashReporter/App/RunCrashReporter.h"
#include "Util/FolderPath.h"
#include "Util/Path.h"
#include "Util/ResourceManager.h"

#include <vector>

int main(int argc, char** argv)
{
  // The report's path is bytes, as the file system takes them: a folder name in another encoding than
  // UTF-8 must still name the report.
  std::vector<String> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.push_back(String(argv[i]));

  // The container sits in the bundle's Resources folder; without it the reporter still runs, only
  // without its pictures and layouts.
  Util::ResourceManager::Instance().Load(Util::FolderPath(Util::Path::GetApplicationFolder(true)));

  return RunCrashReporter(arguments);
}
