/*
 * Answers questions about the running process and its host from system calls, /proc, GLib and the
 * os-release files. Names are looked up in steps, each falling back to the next: the application's
 * own name, then the executable's, then the kernel's short process name. The kernel release is
 * parsed once per call into three numbers, from which both the release enum and the readable
 * version text are made. Nothing is cached.
 */
#include "Util/SystemInfo.h"

#include "Platform/Display.h"
#include "Util/NamedFile.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace Util {
namespace System {
namespace {

// The system's description is a few lines; a larger file is not one.
const unsigned long long kMostReleaseBytes = 64 * 1024;

// Reads the next decimal number at pos and the separator after it.
bool ReadNumber(const std::string& text, size_t& pos, int& out)
{
  size_t start = pos;
  long long value = 0;
  // Stops after nine digits, since 999999999 still fits an int. pos is left on the first character
  // not taken, and the caller checks for the dot itself.
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9)
    value = value * 10 + (text[pos++] - '0');
  if (pos == start)
    return false;
  out = static_cast<int>(value);
  return true;
}

// A value of an os-release line, with its shell quoting removed.
std::string Unquote(const std::string& value)
{
  // Quotes are removed only when the same quote character stands at both ends; other values are
  // returned as they are.
  if (value.size() < 2 || (value[0] != '"' && value[0] != '\'') || value.back() != value[0])
    return value;
  const char quote = value[0];
  std::string out;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    // Within double quotes a backslash is dropped and the next character kept, so "a\"b" gives
    // a"b. The bound keeps the closing quote from being taken as the escaped character.
    if (quote == '"' && value[i] == '\\' && i + 2 < value.size())
      ++i;
    out += value[i];
  }
  return out;
}

std::string ReadOSReleaseValue(const char* key)
{
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::string text;
    if (NamedFile::ReadWhole(String(path), kMostReleaseBytes, text) != NamedFile::State::Open)
      continue;
    std::istringstream in(text);
    // The '=' is part of the match, so that VERSION does not also find VERSION_ID.
    const std::string prefix = std::string(key) + "=";
    std::string line;
    while (std::getline(in, line))
      if (line.compare(0, prefix.size(), prefix) == 0)
        return Unquote(line.substr(prefix.size()));
    // The first file that could be read decides, even when it lacks the key.
    return std::string();
  }
  return std::string();
}

} // namespace

int GetProcessorCount()
{
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

String GetProcessName()
{
  char path[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string name;
  if (length > 0) {
    std::string exe(path, static_cast<size_t>(length));
    // Linux appends this to the link when the executable has been removed or replaced while
    // running: "/usr/bin/app (deleted)" gives "app".
    const char* deleted = " (deleted)";
    if (exe.size() > std::strlen(deleted) && exe.compare(exe.size() - std::strlen(deleted), std::string::npos, deleted) == 0)
      exe.resize(exe.size() - std::strlen(deleted));
    name = exe.substr(exe.rfind('/') + 1);
  }
  if (name.empty()) {
    std::ifstream comm("/proc/self/comm");
    std::getline(comm, name);
  }
  if (name.empty())
    return String();
  return String(name.c_str());
}

String GetApplicationName()
{
  const char* name = g_get_application_name();
  if (name != nullptr && name[0] != '\0')
    return String(name);
  return GetProcessName();
}

String GetApplicationVersion()
{
#ifdef HC_APP_VERSION
  const char* version = HC_APP_VERSION;
#else
  const char* version = "";
#endif
  if (version[0] == '\0')
    return String();
  return String(version);
}

int GetProcessID()
{
  return static_cast<int>(::getpid());
}

bool HasGraphicsContext()
{
  return Platform::HasDisplay();
}

OSRelease GetOSRelease()
{
  int major = 0, minor = 0, bugfix = 0;
  if (!GetOSVersion(major, minor, bugfix) || major != 10)
    return OSReleaseUnknown;
  if (minor < 3 || minor > 8)
    return OSReleaseUnknown;
  // Minor 3 to 8 maps onto enum values 1 to 6; 10.4 gives 2, OSRelease10_4.
  return static_cast<OSRelease>(minor - 2);
}

bool GetOSVersion(int& major, int& minor, int& bugfix)
{
  struct utsname names;
  if (::uname(&names) != 0)
    return false;
  const std::string release = names.release;
  // Collected here first, so a failure on a later number leaves the caller's outputs untouched.
  // "6.1.0-18-amd64" gives 6, 1 and 0, and the rest is ignored.
  int numbers[3];
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= release.size() || release[pos] != '.')
        return false;
      ++pos;
    }
    if (!ReadNumber(release, pos, numbers[i]))
      return false;
  }
  major = numbers[0];
  minor = numbers[1];
  bugfix = numbers[2];
  return true;
}

String GetOSVersionText()
{
  int major = 0, minor = 0, bugfix = 0;
  if (!GetOSVersion(major, minor, bugfix))
    return String();
  String kernel = String("Linux %1.%2.%3").Arg(major).Arg(minor).Arg(bugfix);
  std::string distribution = ReadOSReleaseValue("PRETTY_NAME");
  // The name comes from a file in unknown encoding; if it is not valid UTF-8, the kernel part
  // stands alone.
  if (distribution.empty() || !g_utf8_validate(distribution.c_str(), -1, nullptr))
    return kernel;
  return String(distribution.c_str()) + ", " + kernel;
}

} // namespace System
} // namespace Util
