#include "CrashReporter/App/MainWindowLayout.h"
#include "CrashReporter/App/RunCrashReporter.h"
#include "CrashReporter/App/RunEnds.h"
#include "CrashReporter/UploadTransfer.h"
#include "Platform/TrustedCertificates.h"
#include "Util/FolderPath.h"
#include "Util/Path.h"
#include "Updater/UpdaterThread.h"
#include "Util/ResourceManager.h"
#include "Util/ShownName.h"
#include "Util/UserLock.h"

#include <chrono>
#include <vector>

int main(int argc, char** argv)
{
  // First, before any thread of ours or of a library: from here on the signals that ask the process to
  // end reach one thread only, whatever the others wait on, and the environment is as the run needs it.
  if (!StartProcess())
    UI::EndTheRun(1, true);
  // The report's path is bytes, as the file system takes them: a folder name in another encoding than
  // UTF-8 must still name the report.
  std::vector<String> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.push_back(String(argv[i]));

  // The container sits in the bundle's Resources folder. Without it, or with one that does not lay out
  // the main window, the window would pile every control into one corner and show no pictures, so the
  // reporter refuses to start and leaves the report for a whole installation.
  const Util::FolderPath bundle(Util::Path::GetApplicationFolder(true));
  Util::ResourceManager& resources = Util::ResourceManager::Instance();
  String problem;
  if (!resources.Load(bundle))
    problem = resources.GetLoadProblem();
  else
    problem = UI::CheckMainWindowLayout(resources);
  if (!resources.IsLoaded() || !problem.IsEmpty())
  {
    // The program's folder may be named anything; the line stays one line.
    const String container = Util::ShownPath(resources.GetContainerPath());
    if (problem.IsEmpty())
      Util::SayLine("CrashReporter: cannot read its resources file %s", container.c_str());
    else
      Util::SayLine("CrashReporter: cannot read its resources file %s: %s", container.c_str(), problem.c_str());
    UI::EndTheRun(1, true);
  }

  const int exitCode = RunCrashReporter(arguments);
  Util::UserLock::LetGoOfAll(300); // the report's lock files, so that none outlives the run
  // The window is gone by now. An update check still cancelling its request (a name lookup may take
  // seconds), or trusted certificates still being parsed for an upload that was given up, must not run
  // into the libraries' exit-time cleanup, so after a short wait the program ends without that cleanup
  // instead of waiting for the network or the parse. Either way it ends here, in one place: by its code,
  // or by a request to end that came meanwhile.
  const bool released = Updater::UpdaterThread::WaitForReleased(300) && Crash::UploadTransfer::WaitForAllEnded(100) &&
                        Platform::TrustedCertificates::WaitForLoads(100);
  UI::EndTheRun(exitCode, released);
}
