#pragma once

#include "Util/String.h"

namespace Util {
namespace System {

// The release of the classic desktop system this code was first written for; every other system,
// this one included, is Unknown.
enum OSRelease
{
  OSReleaseUnknown = 0,
  OSRelease10_3 = 1,
  OSRelease10_4 = 2,
  OSRelease10_5 = 3,
  OSRelease10_6 = 4,
  OSRelease10_7 = 5,
  OSRelease10_8 = 6
};

// The processors online; at least 1.
int GetProcessorCount();

// The name of the running program's executable; null when it cannot be found.
String GetProcessName();

// The name the application gave itself (g_set_application_name), else the process name.
// User-interface thread.
String GetApplicationName();

// The version the application was built as; null when the build gave none.
String GetApplicationVersion();

int GetProcessID();

// True when the toolkit has a display to draw on. User-interface thread.
bool HasGraphicsContext();

OSRelease GetOSRelease();

// The kernel's version numbers (uname); false, with the outputs untouched, when they cannot be read.
bool GetOSVersion(int& major, int& minor, int& bugfix);

// The distribution's name from os-release and the kernel version: "Debian GNU/Linux 12 (bookworm),
// Linux 6.1.0"; null when the version cannot be read.
String GetOSVersionText();

} // namespace System
} // namespace Util
